// Errors, dates and parameter blocks of the Firebird client library.
#include "IB.h"

#include "CodePages.h"
#include "CpuState.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace {

bool validUtf8(const QByteArray& b) {
    int i = 0;
    const int n = int(b.size());
    while (i < n) {
        auto c = uchar(b[i]);
        // Reads the number of continuation bytes from the lead byte: 110xxxxx needs 1, 1110xxxx
        // needs 2, 11110xxx needs 3, and any other byte of 0x80 or above fails. For example, D0 96
        // passes because D0>>5 is 6 and 96>>6 is 2. A lone 0xC6 followed by a space fails.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0) return false;
        for (int k = 1; k <= extra; ++k)
            if (i + k >= n || (uchar(b[i + k]) >> 6) != 2) return false;
        i += extra + 1;
    }
    return true;
}

// Server texts are UTF-8 (metadata names); older ones may carry WIN1251 bytes.
QString serverText(const QByteArray& b) {
    // Bytes that are not valid UTF-8 are decoded as code page 1251.
    return validUtf8(b) ? QString::fromUtf8(b) : FromCodePage(b, 1251);
}

} // namespace

QString IBServerText(const QByteArray& Bytes) {
    return serverText(Bytes);
}

namespace {

// Trims, lowercases and removes the prefix once, so " ISC_DPB_User_Name" becomes "user_name".
QString stripPrefix(QString name, const char* prefix) {
    name = name.trimmed().toLower();
    if (name.startsWith(QLatin1String(prefix))) name = name.mid(int(std::strlen(prefix)));
    return name;
}

// Writes the tag, a single length byte, then the value. Values longer than 255 bytes are cut to
// 255 so the length fits in that byte.
void addString(QByteArray& pb, char tag, const QByteArray& value) {
    pb.append(tag);
    pb.append(char(std::min<qsizetype>(value.size(), 255)));
    pb.append(value.left(255));
}

// Writes the tag, length 4, then the value low byte first. For example, 8192 becomes 00 20 00 00.
void addInt(QByteArray& pb, char tag, int32_t value) {
    pb.append(tag);
    pb.append(char(4));
    for (int k = 0; k < 4; ++k)
        pb.append(char((uint32_t(value) >> (8 * k)) & 0xFF));
}

} // namespace

QString IBStatusMessage(const ISC_STATUS* Status) {
    QStringList lines;
    const ISC_STATUS* p = Status;
    char buf[1024];
    for (;;) {
        // Each fb_interpret call writes one message line into buf and moves p forward. The loop
        // ends when no text is returned.
        ISC_LONG len = fb_interpret(buf, sizeof buf, &p);
        if (len <= 0) break;
        lines << serverText(QByteArray(buf, int(std::strlen(buf))));
    }
    QString msg = lines.join(QStringLiteral("\r\n"));
    // The lines are joined with CRLF, and one trailing period is dropped from the whole message.
    if (msg.endsWith(u'.')) msg.chop(1);
    return msg;
}

bool IBConnectionLost(const ISC_STATUS* Status) {
    static const ISC_STATUS lost[] = {isc_network_error,      isc_net_read_err, isc_net_write_err,
                                      isc_lost_db_connection, isc_att_shutdown, isc_conn_lost};
    // The vector: (argument kind, value) pairs up to isc_arg_end; codes are isc_arg_gds.
    for (const ISC_STATUS* p = Status; *p != isc_arg_end;) {
        const ISC_STATUS kind = p[0];
        if (kind == isc_arg_gds &&
            std::find(std::begin(lost), std::end(lost), p[1]) != std::end(lost))
            return true;
        // A cstring argument takes three slots (kind, length, pointer); every other kind takes
        // two.
        p += kind == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

void IBDataBaseError(const ISC_STATUS* Status) {
    int sqlCode = int(isc_sqlcode(Status));
    // Status[1] is the value of the vector's first pair.
    EIBInterBaseError e(sqlCode, int64_t(Status[1]), IBStatusMessage(Status));
    e.ConnectionLost = IBConnectionLost(Status);
    throw e;
}

// ---- watched calls --------------------------------------------------------------------------

namespace {

// One thread for the process, started by the first watched call: it sleeps until the
// earliest deadline and cuts the connection of each call past its own.
class TCallWatchdog {
public:
    // Starts the thread on the first Add, under the lock. Ids begin at 1. The notify makes run
    // recompute the earliest deadline.
    uint64_t Add(isc_db_handle Db, int TimeoutMs) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!thread.joinable()) thread = std::thread([this] { run(); });
        const uint64_t id = nextId++;
        calls.push_back({id, Db, Clock::now() + std::chrono::milliseconds(TimeoutMs)});
        wake.notify_all();
        return id;
    }
    // Removing an id that is not in the list does nothing.
    void Remove(uint64_t Id) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.erase(
            std::remove_if(calls.begin(), calls.end(), [Id](const Call& c) { return c.Id == Id; }),
            calls.end());
    }
    // stopping is set under the lock, so run sees it when it wakes from the notify. The thread is
    // then joined.
    ~TCallWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Call {
        uint64_t Id;
        isc_db_handle Db;
        Clock::time_point Deadline;
    };
    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            if (calls.empty()) {
                // With nothing to watch, the thread sleeps until an Add or the destructor wakes
                // it.
                wake.wait(lock);
                continue;
            }
            auto first =
                std::min_element(calls.begin(), calls.end(), [](const Call& a, const Call& b) {
                    return a.Deadline < b.Deadline;
                });
            // Any wake before the deadline, such as an Add, a Remove, a stop or a spurious wake,
            // restarts the loop, which finds the earliest deadline again.
            if (wake.wait_until(lock, first->Deadline) != std::cv_status::timeout) continue;
            const auto now = Clock::now();
            for (Call& c : calls) {
                if (c.Deadline > now) continue;
                // The call is still running (its watch removes it under this lock): the
                // client library ends it with a network error.
                ISC_STATUS_ARRAY st;
                // The handle is copied because fb_cancel_operation takes a pointer. The status it
                // returns is not read.
                isc_db_handle h = c.Db;
                fb_cancel_operation(st, &h, fb_cancel_abort);
                // Setting the deadline to max stops a cancelled call from being cancelled again or
                // from being picked as the earliest. It stays in the list until its watch removes
                // it.
                c.Deadline = Clock::time_point::max();
            }
        }
    }
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Call> calls;
    std::thread thread;
    uint64_t nextId = 1;
    bool stopping = false;
};

TCallWatchdog& watchdog() {
    // A function-local static, built on first use and destroyed at exit, when its destructor joins
    // the thread.
    static TCallWatchdog w;
    return w;
}

} // namespace

TIBCallWatch::TIBCallWatch(isc_db_handle Db, int TimeoutMs) {
    // the engine's code runs at its full speed only with the vector registers' upper halves clear
    ClearWideVectorState();
    // A call is watched only when it has a handle and a positive timeout.
    if (Db && TimeoutMs > 0) id = watchdog().Add(Db, TimeoutMs);
}

TIBCallWatch::~TIBCallWatch() {
    // Removing the entry when the call returns means the watchdog cannot cut a connection whose
    // call has already finished.
    if (id) watchdog().Remove(id);
}

void IBClientError(const QString& Message) {
    throw EIBClientError(Message);
}

// ---- dates ----------------------------------------------------------------------------------

namespace {
constexpr int DateDelta = 15018; // 30.12.1899 in Firebird's day count
// ISC_TIME counts in 1/10000 of a second: 86400 * 10000 = 864,000,000 per day.
constexpr double TicksPerDay = 864000000.0;

TDateTime compose(int days, double fraction) {
    // For negative days the fraction is subtracted. For example, -1 and 0.25 give -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}
} // namespace

TDateTime IBDateToDateTime(ISC_DATE Date) {
    // For example, ISC_DATE 15019 becomes 1.0.
    return double(Date - DateDelta);
}

TDateTime IBTimeToDateTime(ISC_TIME Time) {
    return double(Time) / TicksPerDay;
}

TDateTime IBTimeStampToDateTime(const ISC_TIMESTAMP& Stamp) {
    return compose(Stamp.timestamp_date - DateDelta, IBTimeToDateTime(Stamp.timestamp_time));
}

ISC_DATE DateTimeToIBDate(TDateTime Value) {
    // std::trunc rounds toward zero, so -1.25 gives -1 + 15018 = 15017.
    return ISC_DATE(std::trunc(Value)) + DateDelta;
}

ISC_TIME DateTimeToIBTime(TDateTime Value) {
    // Taking the absolute value keeps the time positive for negative values. For example, -1.25
    // gives 0.25, which is 21,600,000 ms or 216,000,000 ticks.
    double frac = std::fabs(Value - std::trunc(Value));
    // Whole milliseconds, as TDateTime carries them.
    auto ms = int64_t(std::llround(frac * 86400000.0));
    // A fraction that rounds up to a full day is held at the day's last millisecond.
    if (ms >= 86400000) ms = 86400000 - 1;
    return ISC_TIME(ms * 10);
}

ISC_TIMESTAMP DateTimeToIBTimeStamp(TDateTime Value) {
    ISC_TIMESTAMP s;
    s.timestamp_date = DateTimeToIBDate(Value);
    s.timestamp_time = DateTimeToIBTime(Value);
    return s;
}

// ---- parameter blocks -------------------------------------------------------------------------

QByteArray BuildDPB(const QStringList& Lines) {
    struct Item {
        const char* name;
        int tag;
        bool numeric;
    };
    // "user" is an alias for the same tag as "user_name". Entries marked numeric are written as
    // 4-byte integers.
    static const Item items[] = {
        {"user_name", isc_dpb_user_name, false},
        {"user", isc_dpb_user_name, false},
        {"password", isc_dpb_password, false},
        {"lc_ctype", isc_dpb_lc_ctype, false},
        {"sql_role_name", isc_dpb_sql_role_name, false},
        {"num_buffers", isc_dpb_num_buffers, true},
        {"page_size", isc_dpb_page_size, true},
        {"sql_dialect", isc_dpb_sql_dialect, true},
        {"force_write", isc_dpb_force_write, true},
        {"connect_timeout", isc_dpb_connect_timeout, true},
        {"dummy_packet_interval", isc_dpb_dummy_packet_interval, true},
        {"sweep_interval", isc_dpb_sweep_interval, true},
        {"no_reserve", isc_dpb_no_reserve, true},
        {"no_garbage_collect", isc_dpb_no_garbage_collect, true},
        {"set_db_readonly", isc_dpb_set_db_readonly, true},
        {"set_db_sql_dialect", isc_dpb_set_db_sql_dialect, true},
    };
    QByteArray pb;
    // The version byte must come first in the block.
    pb.append(char(isc_dpb_version1));
    for (const QString& line : Lines) {
        if (line.trimmed().isEmpty()) continue;
        int eq = int(line.indexOf(u'='));
        QString name = stripPrefix(eq < 0 ? line : line.left(eq), "isc_dpb_");
        // A line without "=" gets an empty value.
        QString value = eq < 0 ? QString() : line.mid(eq + 1);
        const Item* found = nullptr;
        for (const Item& it : items)
            if (name == QLatin1String(it.name)) found = &it;
        // An unknown name throws, with the whole line put in place of %s.
        if (!found)
            IBClientError(QString::fromUtf8(SIBUnknownParam).replace(QStringLiteral("%s"), line));
        if (found->numeric)
            addInt(pb, char(found->tag), value.trimmed().toInt());
        else
            addString(pb, char(found->tag), value.toUtf8());
    }
    return pb;
}

QByteArray BuildTPB(const QStringList& Lines) {
    struct Item {
        const char* name;
        int tag;
    };
    static const Item items[] = {
        {"consistency", isc_tpb_consistency},
        {"concurrency", isc_tpb_concurrency},
        {"shared", isc_tpb_shared},
        {"protected", isc_tpb_protected},
        {"exclusive", isc_tpb_exclusive},
        {"wait", isc_tpb_wait},
        {"nowait", isc_tpb_nowait},
        {"read", isc_tpb_read},
        {"write", isc_tpb_write},
        {"lock_read", isc_tpb_lock_read},
        {"lock_write", isc_tpb_lock_write},
        {"verb_time", isc_tpb_verb_time},
        {"commit_time", isc_tpb_commit_time},
        {"ignore_limbo", isc_tpb_ignore_limbo},
        {"read_committed", isc_tpb_read_committed},
        {"autocommit", isc_tpb_autocommit},
        {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version},
        {"restart_requests", isc_tpb_restart_requests},
        {"no_auto_undo", isc_tpb_no_auto_undo},
    };
    QByteArray pb;
    pb.append(char(isc_tpb_version3));
    for (const QString& line : Lines) {
        if (line.trimmed().isEmpty()) continue;
        // Each line is a bare flag name. The whole line is matched, so "wait=1" is an unknown
        // name.
        QString name = stripPrefix(line, "isc_tpb_");
        const Item* found = nullptr;
        for (const Item& it : items)
            if (name == QLatin1String(it.name)) found = &it;
        if (!found)
            IBClientError(QString::fromUtf8(SIBUnknownParam).replace(QStringLiteral("%s"), line));
        pb.append(char(found->tag));
    }
    return pb;
}

QByteArray BuildSPBAttach(const QStringList& Lines) {
    QByteArray pb;
    pb.append(char(isc_spb_version));
    // The block starts with the two version bytes. Only user name and password are accepted after
    // them.
    pb.append(char(isc_spb_current_version));
    for (const QString& line : Lines) {
        if (line.trimmed().isEmpty()) continue;
        int eq = int(line.indexOf(u'='));
        QString name = stripPrefix(eq < 0 ? line : line.left(eq), "isc_spb_");
        QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (name == QLatin1String("user_name") || name == QLatin1String("user"))
            addString(pb, char(isc_spb_user_name), value.toUtf8());
        else if (name == QLatin1String("password"))
            addString(pb, char(isc_spb_password), value.toUtf8());
        else
            IBClientError(QString::fromUtf8(SIBUnknownParam).replace(QStringLiteral("%s"), line));
    }
    return pb;
}
