// The client library's C API used directly, the baseline several benchmarks measure against: an
// attachment of its own with a read-only transaction, and a statement whose rows are fetched
// into buffers described once, each value turned to text only when asked.
#pragma once

#include "CodePages.h"
#include "IBDatabase.h"

#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ibase.h>
#include <vector>

// Aborts the whole process on any error: a status vector has 1 in its first slot, and a nonzero
// second slot holds the error code. The message is read back through IBStatusMessage and tagged
// with What.
inline void rawCheck(const ISC_STATUS* St, const char* What) {
    if (St[0] == 1 && St[1]) {
        std::fprintf(stderr, "%s: %s\n", What, qPrintable(IBStatusMessage(St)));
        std::abort();
    }
}

// An attachment in WIN1251, the application's own character set, with one read-committed
// transaction that lives as long as it does: read-only, or read-write as the application's own.
struct TRawConnection {
    // A zero handle means not attached and no transaction. detach relies on this to skip what was
    // never opened.
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;

    // Builds the parameter block as a version byte followed by records of tag, length and bytes.
    // Each value's length is written in a single byte.
    void attach(const QString& Path, const char* User, const char* Password, bool ReadOnly = true) {
        QByteArray dpb;
        dpb += char(isc_dpb_version1);
        auto add = [&](char Tag, const QByteArray& V) {
            dpb += Tag;
            dpb += char(V.size());
            dpb += V;
        };
        add(isc_dpb_user_name, User);
        add(isc_dpb_password, Password);
        add(isc_dpb_lc_ctype, "WIN1251");
        const QByteArray file = QFile::encodeName(Path);
        ISC_STATUS_ARRAY st;
        isc_attach_database(st, short(file.size()), file.constData(), &db, short(dpb.size()),
                            dpb.constData());
        rawCheck(st, "attach");
        // The transaction reads committed record versions, fails at once instead of waiting on a
        // lock, and is read-only or read-write according to ReadOnly.
        char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait,
                      ReadOnly ? char(isc_tpb_read) : char(isc_tpb_write)};
        // Starts one transaction over the single attachment held in db.
        isc_start_transaction(st, &tr, 1, &db, short(sizeof tpb), tpb);
        rawCheck(st, "start");
    }
    // The transaction is committed, not rolled back. The handles are then zeroed, so the second
    // call made by the destructor does nothing.
    void detach() {
        ISC_STATUS_ARRAY st;
        if (tr) isc_commit_transaction(st, &tr);
        if (db) isc_detach_database(st, &db);
        tr = 0;
        db = 0;
    }
    ~TRawConnection() { detach(); }
};

// Text of a date as dd.mm.yyyy.
inline QString rawDateText(const ISC_DATE& D) {
    struct tm t;
    isc_decode_sql_date(&D, &t);
    // struct tm counts months from 0 and years from 1900. A decoded 5 March 2024 therefore becomes
    // day 5, month 3, year 2024, printed as "05.03.2024".
    int day = t.tm_mday, month = t.tm_mon + 1, year = t.tm_year + 1900;
    QString s(10, Qt::Uninitialized);
    QChar* p = s.data();
    p[0] = QChar(u'0' + day / 10);
    p[1] = QChar(u'0' + day % 10);
    p[2] = u'.';
    p[3] = QChar(u'0' + month / 10);
    p[4] = QChar(u'0' + month % 10);
    p[5] = u'.';
    p[6] = QChar(u'0' + year / 1000 % 10);
    p[7] = QChar(u'0' + year / 100 % 10);
    p[8] = QChar(u'0' + year / 10 % 10);
    p[9] = QChar(u'0' + year % 10);
    return s;
}

// Text of a scaled integer with a decimal comma and no trailing zeros after it.
inline QString rawScaledText(int64_t V, int Scale) {
    // Scale is the number of decimal digits. For V = -1234 and Scale 2, the fraction "34" is
    // written, then the comma, then "12", then the sign, giving "-12,34". For V = 1230 the
    // fraction trims to "12,3", and for V = 1400 no comma remains, giving "14".
    if (Scale == 0) return QString::number(qlonglong(V));
    bool neg = V < 0;
    // The magnitude is taken in unsigned arithmetic, so even the most negative int64_t negates
    // without overflow.
    uint64_t a = neg ? uint64_t(0) - uint64_t(V) : uint64_t(V);
    char buf[48];
    char* end = buf + sizeof buf;
    char* p = end;
    for (int i = 0; i < Scale; ++i, a /= 10)
        *--p = char('0' + a % 10);
    char* fracEnd = end;
    while (fracEnd > p && fracEnd[-1] == '0')
        --fracEnd;
    bool frac = fracEnd > p;
    if (frac) *--p = ',';
    do {
        *--p = char('0' + a % 10);
        a /= 10;
    } while (a);
    if (neg) *--p = '-';
    // the digits, the comma and the fraction up to its last non-zero digit
    return QString::fromLatin1(p, int((frac ? fracEnd : end - Scale) - p));
}

// Holds one statement prepared on the connection's transaction. Its result columns are described
// once into out, and each column is bound to a buffer in data and an indicator in ind.
struct RawStatement {
    TRawConnection& conn;
    isc_stmt_handle stmt = 0;
    XSQLDA* out = nullptr;
    std::vector<std::vector<char>> data;
    std::vector<short> ind;

    RawStatement(TRawConnection& Conn, const char* Sql) : conn(Conn) {
        ISC_STATUS_ARRAY st;
        isc_dsql_allocate_statement(st, &conn.db, &stmt);
        rawCheck(st, "allocate");
        // The descriptor starts with one slot. When prepare reports more columns in sqld, it is
        // reallocated to that size and described again.
        out = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(1)));
        out->version = SQLDA_VERSION1;
        out->sqln = 1;
        // Dialect 3 is used, and a length of 0 means Sql is read up to its terminating zero.
        isc_dsql_prepare(st, &conn.tr, &stmt, 0, Sql, 3, out);
        rawCheck(st, "prepare");
        if (out->sqld > out->sqln) {
            int n = out->sqld;
            std::free(out);
            out = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
            out->version = SQLDA_VERSION1;
            out->sqln = short(n);
            isc_dsql_describe(st, &stmt, 3, out);
            rawCheck(st, "describe");
        }
        data.resize(size_t(out->sqld));
        ind.resize(size_t(out->sqld));
        for (int i = 0; i < out->sqld; ++i) {
            XSQLVAR& v = out->sqlvar[i];
            // A VARCHAR buffer needs 2 extra bytes for its length prefix. Every buffer gets at
            // least 8 bytes.
            int size = v.sqllen + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0);
            data[size_t(i)].resize(size_t(std::max(size, 8)));
            v.sqldata = data[size_t(i)].data();
            v.sqlind = &ind[size_t(i)];
            // Marking every column nullable makes the server fill each indicator, which isNull
            // reads.
            v.sqltype |= 1;
        }
    }
    ~RawStatement() {
        ISC_STATUS_ARRAY st;
        isc_dsql_free_statement(st, &stmt, DSQL_drop);
        std::free(out);
    }
    // A copy would free out and drop the statement a second time.
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;
    void execute() {
        ISC_STATUS_ARRAY st;
        isc_dsql_execute(st, &conn.tr, &stmt, 3, nullptr);
        rawCheck(st, "execute");
    }
    bool fetch() {
        ISC_STATUS_ARRAY st;
        ISC_STATUS r = isc_dsql_fetch(st, &stmt, 3, out);
        // Status 100 means the cursor has no more rows. Any other status is checked as an error.
        if (r == 100) return false;
        rawCheck(st, "fetch");
        return true;
    }
    void close() {
        ISC_STATUS_ARRAY st;
        // DSQL_close closes only the cursor and keeps the statement prepared, so execute can be
        // called again.
        isc_dsql_free_statement(st, &stmt, DSQL_close);
    }
    bool isNull(int I) const { return ind[size_t(I)] < 0; }
    QString text(int I) const {
        if (isNull(I)) return QString();
        const XSQLVAR& v = out->sqlvar[I];
        const char* p = v.sqldata;
        switch (v.sqltype & ~1) {
        // A VARCHAR value is stored as a 2-byte length followed by the bytes, which are decoded
        // from code page 1251.
        case SQL_VARYING: {
            unsigned short len;
            std::memcpy(&len, p, 2);
            return FromCodePage(p + 2, len, 1251);
        }
        case SQL_TEXT: {
            // CHAR values come padded with blanks to sqllen, and the trailing blanks are stripped
            // here.
            int len = v.sqllen;
            while (len > 0 && p[len - 1] == ' ')
                --len;
            return FromCodePage(p, len, 1251);
        }
        case SQL_SHORT: {
            int16_t x;
            std::memcpy(&x, p, 2);
            // sqlscale is negative for decimals, so -2 becomes 2 digits after the comma.
            return rawScaledText(x, -v.sqlscale);
        }
        case SQL_LONG: {
            int32_t x;
            std::memcpy(&x, p, 4);
            return rawScaledText(x, -v.sqlscale);
        }
        case SQL_INT64: {
            int64_t x;
            std::memcpy(&x, p, 8);
            return rawScaledText(x, -v.sqlscale);
        }
        case SQL_TYPE_DATE: {
            ISC_DATE d;
            std::memcpy(&d, p, sizeof d);
            return rawDateText(d);
        }
        // Any other column type, such as timestamps or blobs, prints as "?".
        default:
            return QStringLiteral("?");
        }
    }
};
