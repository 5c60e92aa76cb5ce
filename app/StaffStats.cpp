/*
 * Counts staff for the statistical reports. StaffPass runs the list's statement once with a date
 * filter. TStaffReader turns each row into TStaffFacts, and one of the Tally functions adds that
 * person to cells of a TCountMatrix. The Build helpers write fixed-width blocks of counters at a
 * start cell S, and each report's tables of start cells place those blocks. Values then names the
 * cells 1..N as "MyArr_Arr_<n>" for the report. The matrix is cleared before a pass and read after
 * it, and a Tally must only be used with the matrix layout its report expects.
 */
#include "StaffStats.h"

#include "SqlText.h"

#include "Age.h"
#include "CodePages.h"
#include "DMUnit.h"
#include "IB.h"
#include "IBSQL.h"

namespace {

// Compared exactly, with no trimming or case folding. categoryIndex numbers them 1..5, and the row
// tables and the 1+10*k blocks of the tallies depend on that order.
const QString Manager = QStringLiteral("Керівник");
const QString Professional = QStringLiteral("Професіонал");
const QString Specialist = QStringLiteral("Фахівець");
const QString Clerk = QStringLiteral("Тех.службовець");
const QString Worker = QStringLiteral("Робітник");

// The five categories in their order: 1..5, 0 for any other text.
int categoryIndex(const QString& Kat) {
    if (Kat == Manager) return 1;
    if (Kat == Professional) return 2;
    if (Kat == Specialist) return 3;
    if (Kat == Clerk) return 4;
    if (Kat == Worker) return 5;
    return 0;
}

// Exact comparisons of EDUC, so a person counts in at most one of the two higher-education cells.
bool fullHigher(const TStaffFacts& F) {
    return F.Educ == QStringLiteral("Повна вища");
}
bool partHigher(const TStaffFacts& F) {
    return F.Educ == QStringLiteral("Неповна вища") || F.Educ == QStringLiteral("Базова вища");
}

// The line of work of the two tables that split by it: the index of the first matching line,
// the last index for any other text.
int lineOfWork(const QString& Napr, bool Marketing) {
    // Example: "фінанси" and "економіка" both give 1. "марк. та прод.послуг" gives 2 only when
    // Marketing is true; otherwise no entry matches and it falls to 6, the same as an empty or
    // unknown text.
    static const QString lines[] = {QStringLiteral("тех. експлуатація"),
                                    QStringLiteral("фінанси"),
                                    QStringLiteral("економіка"),
                                    QStringLiteral("марк. та прод.послуг"),
                                    QStringLiteral("план. та будівництво"),
                                    QStringLiteral("кадрові питання"),
                                    QStringLiteral("правові питання")};
    static const int index[] = {0, 1, 1, 2, 3, 4, 5};
    for (int i = 0; i < 7; ++i)
        if (Napr == lines[i] && (Marketing || index[i] != 2)) return index[i];
    return 6;
}

} // namespace

// ---- reading ---------------------------------------------------------------------------------

TStaffReader::TStaffReader(const TIBSQL& Statement)
    : q(Statement), bdate(q.ColumnIndex(QStringLiteral("BDATE"))),
      pens(q.ColumnIndex(QStringLiteral("PENS"))), vuchet(q.ColumnIndex(QStringLiteral("V_UCHET"))),
      voff(q.ColumnIndex(QStringLiteral("V_OFF"))), vpriz(q.ColumnIndex(QStringLiteral("V_PRIZ"))) {
    // Each text column is looked up by name. readText treats a negative index as a column the
    // statement lacks and yields an empty text.
    const std::pair<TColumnTexts*, const char*> texts[] = {
        {&sex, "SEX"},       {&educ, "EDUC"},        {&kat, "KAT"},       {&napr, "NAPR"},
        {&cprof, "CPROF"},   {&grinv, "GRINV"},      {&whywhy, "WHYWHY"}, {&pensp, "PENSP"},
        {&rozrad, "ROZRAD"}, {&vsostav, "V_SOSTAV"}, {&vprig, "V_PRIG"},  {&vspo, "V_SPO"},
        {&vmob, "V_MOB"}};
    for (const auto& [c, name] : texts)
        c->column = q.ColumnIndex(QLatin1String(name));
}

// Decodes a code page 1251 text once per distinct value in a column. The raw bytes are hashed into
// an open-addressed slot table whose entries index C.known. Probing moves to the next slot, and a
// negative entry ends it. Past MaxKnown distinct texts, new values are decoded every time and not
// stored.
void TStaffReader::readText(QString& To, TColumnTexts& C) const {
    if (C.column < 0 || q.IsNull(C.column)) {
        To = QString();
        return;
    }
    int length = 0;
    const char* bytes = q.Text(C.column, length);
    const QByteArrayView view(bytes, length);
    // A byte-wise hash of the raw text, so equal bytes always reach the same first slot.
    uint32_t hash = 2166136261u;
    for (int i = 0; i < length; ++i)
        hash = (hash ^ uchar(bytes[i])) * 16777619u;
    for (uint32_t slot = hash % TColumnTexts::Slots;; slot = (slot + 1) % TColumnTexts::Slots) {
        const int k = C.hashes[slot];
        if (k < 0) {
            To = FromCodePage(bytes, length, 1251);
            // a column of many different texts (a free-form one) is translated row by row
            if (C.known.size() < size_t(TColumnTexts::MaxKnown)) {
                // The new text takes the slot where the probe stopped, so a later probe with the
                // same bytes finds it before reaching any empty slot.
                C.hashes[slot] = int16_t(C.known.size());
                C.known.emplace_back(QByteArray(bytes, length), To);
            }
            return;
        }
        const auto& [known, text] = C.known[size_t(k)];
        // Raw bytes are compared, not only the hash, since different texts can share a slot. A
        // mismatch moves the probe on.
        if (known == view) {
            // the same text as the last row's is kept without touching its count
            if (To.constData() != text.constData()) To = text;
            return;
        }
    }
}

// A missing column or a null value reads as 0.
int TStaffReader::readNumber(int Column) const {
    return Column >= 0 && !q.IsNull(Column) ? int(q.AsScaledInt(Column)) : 0;
}

void TStaffReader::Read(TStaffFacts& F) {
    // A birth date of 0 stands for no date, the same empty value dateLiteral uses.
    if (bdate >= 0 && !q.IsNull(bdate)) {
        ISC_DATE d;
        std::memcpy(&d, q.Data(bdate), sizeof d);
        F.BirthDate = IBDateToDateTime(d);
    } else {
        F.BirthDate = 0;
    }
    readText(F.Sex, sex);
    readText(F.Educ, educ);
    readText(F.Kat, kat);
    readText(F.Napr, napr);
    readText(F.Cprof, cprof);
    readText(F.Grinv, grinv);
    readText(F.Whywhy, whywhy);
    readText(F.Pensp, pensp);
    readText(F.Rozrad, rozrad);
    F.Pens = readNumber(pens);
    // Null or missing V_UCHET counts as not liable. Only a stored 0 marks a person liable, and
    // BuildArr uses this to count the military-register cells.
    F.Liable = vuchet >= 0 && !q.IsNull(vuchet) && q.AsScaledInt(vuchet) == 0;
    F.VOff = readNumber(voff);
    F.VPriz = readNumber(vpriz);
    readText(F.VSostav, vsostav);
    readText(F.VPrig, vprig);
    readText(F.VSpo, vspo);
    readText(F.VMob, vmob);
}

// ---- the matrix ------------------------------------------------------------------------------

void TCountMatrix::Clear(int N) {
    // Cells are numbered from 1 and cell 0 is left alone. N is clipped to Size, so a larger N only
    // clears what exists.
    std::fill(cells.begin() + 1, cells.begin() + 1 + std::min(N, Size), 0);
}

// Cell 5 gives "MyArr_Arr_5".
QString CellVariable(int Cell) {
    return QStringLiteral("MyArr_Arr_") + QString::number(Cell);
}

// One named value per cell 1..min(N, Size), in cell order.
TReportValues TCountMatrix::Values(int N) const {
    TReportValues out;
    out.reserve(size_t(N));
    for (int i = 1; i <= std::min(N, Size); ++i)
        out.emplace_back(CellVariable(i), Variant(cells[size_t(i)]));
    return out;
}

// ---- rows ------------------------------------------------------------------------------------

void BuildArr2(TCountMatrix& M, int S, const TStaffFacts& F, int Age) {
    // A 10-cell block: S total, S+1 women, S+2 full higher, S+3 partial higher, then one age band.
    // The bands are S+4 up to 30, S+5 to 40, S+6 to 50, S+7 to 55, S+8 to 60 and S+9 over 60. A
    // negative age gets no band. Example: age 55 counts S+7, age 56 counts S+8.
    ++M[S];
    if (F.Sex == QStringLiteral("Ж")) ++M[S + 1];
    if (fullHigher(F)) ++M[S + 2];
    if (partHigher(F)) ++M[S + 3];
    if (Age < 0) return;
    if (Age <= 30)
        ++M[S + 4];
    else if (Age <= 40)
        ++M[S + 5];
    else if (Age <= 50)
        ++M[S + 6];
    else if (Age <= 55)
        ++M[S + 7];
    else if (Age <= 60)
        ++M[S + 8];
    else
        ++M[S + 9];
}

// A 9-cell block: the first four cells as in BuildArr2, then S+3+k for category k, so Робітник
// lands at S+8.
void BuildArr3(TCountMatrix& M, int S, const TStaffFacts& F) {
    ++M[S];
    if (F.Sex == QStringLiteral("Ж")) ++M[S + 1];
    if (fullHigher(F)) ++M[S + 2];
    if (partHigher(F)) ++M[S + 3];
    if (const int k = categoryIndex(F.Kat)) ++M[S + 3 + k];
}

// A 16-cell block (starts 1, 17, 33…). S and S+14 (V_PRIZ 1) count everyone, and the remaining
// cells count only those liable. Among liable people without V_SPO, S+13 counts those also without
// V_MOB and S+15 those with it.
void BuildArr(TCountMatrix& M, int S, const TStaffFacts& F, int Age) {
    ++M[S];
    if (F.VPriz == 1) ++M[S + 14];
    if (!F.Liable) return;
    ++M[S + 1];
    if (F.VOff == 1) ++M[S + 2];
    if (F.VSostav == QStringLiteral("мічмани") || F.VSostav == QStringLiteral("прапорщики"))
        ++M[S + 3];
    if (F.VSostav == QStringLiteral("матроси") || F.VSostav == QStringLiteral("сержанти") ||
        F.VSostav == QStringLiteral("солдати") || F.VSostav == QStringLiteral("старшини"))
        ++M[S + 4];
    if (F.VOff == 0 && F.VPrig == QStringLiteral("нестроєвої")) ++M[S + 5];
    if (!F.VSpo.isEmpty()) {
        ++M[S + 6];
        if (F.VOff == 1) {
            ++M[S + 7];
        } else if (Age >= 0) {
            // officers with a special registration are not banded by age, nor those over 50
            if (Age <= 30)
                ++M[S + 8];
            else if (Age <= 35)
                ++M[S + 9];
            else if (Age <= 40)
                ++M[S + 10];
            else if (Age <= 45)
                ++M[S + 11];
            else if (Age <= 50)
                ++M[S + 12];
        }
    } else if (F.VMob.isEmpty()) {
        ++M[S + 13];
    } else {
        ++M[S + 15];
    }
}

// ---- the reports -----------------------------------------------------------------------------

void TallyTable1(TCountMatrix& M, const TStaffFacts& F, int Age) {
    // per line of work: the whole line, then Керівник, Професіонал, Фахівець, Тех.службовець,
    // Робітник (0: no row)
    static const int rows[7][6] = {{61, 71, 81, 11, 21, 91},       {101, 111, 121, 31, 41, 0},
                                   {341, 351, 361, 371, 381, 391}, {131, 141, 151, 51, 271, 161},
                                   {171, 181, 191, 281, 291, 0},   {201, 211, 221, 301, 311, 0},
                                   {231, 241, 251, 321, 331, 261}};
    BuildArr2(M, 1, F, Age);
    const int* line = rows[lineOfWork(F.Napr, true)];
    BuildArr2(M, line[0], F, Age);
    if (const int k = categoryIndex(F.Kat); k && line[k]) BuildArr2(M, line[k], F, Age);
}

void TallyTable3(TCountMatrix& M, const TStaffFacts& F, int Age) {
    // per line of work: the whole line, Керівник, the three middle categories, Робітник
    static const int rows[7][4] = {{61, 71, 81, 91},     {101, 111, 121, 0}, {231, 241, 251, 261},
                                   {131, 141, 151, 161}, {171, 181, 191, 0}, {201, 211, 221, 0},
                                   {231, 241, 251, 261}};
    // Categories take blocks 11, 21 … 51, after the overall block at 1.
    BuildArr2(M, 1, F, Age);
    const int k = categoryIndex(F.Kat);
    if (k) BuildArr2(M, 1 + 10 * k, F, Age);
    const int* line = rows[lineOfWork(F.Napr, false)];
    BuildArr2(M, line[0], F, Age);
    // Table columns: Керівник → 1, Професіонал, Фахівець and Тех.службовець → 2, Робітник → 3. An
    // unknown category gets no column. Example: Робітник in "фінанси" finds 0 there and is counted
    // only in the category and line blocks.
    const int column = k == 1 ? 1 : k == 5 ? 3 : k ? 2 : 0;
    if (column && line[column]) BuildArr2(M, line[column], F, Age);
}

void TallyTable2(TCountMatrix& M, const TStaffFacts& F, int Age) {
    // Women over 54, men over 59, or anyone with PENS 1. Any other SEX text counts only through
    // PENS.
    const bool pensioner = (F.Sex == QStringLiteral("Ж") && Age > 54) ||
                           (F.Sex == QStringLiteral("Ч") && Age > 59) || F.Pens == 1;
    const bool byAge = F.Pensp == QStringLiteral("За віком");
    // For group g (0 all, 1..5 categories): block 1+10g, the age added into 61+g, pensioners at
    // 71+g, pensions by age at 81+g. Example: Професіонал aged 40 → block 21, 40 added to cell 63.
    auto tally = [&](int g) {
        BuildArr2(M, 1 + 10 * g, F, Age);
        // An age of 0 or below is left out of the sum, though the person is still counted in the
        // block.
        if (Age > 0) M[61 + g] += Age;
        if (pensioner) ++M[71 + g];
        if (byAge) ++M[81 + g];
    };
    tally(0);
    if (const int k = categoryIndex(F.Kat)) tally(k);
}

void TallyKeriv(TCountMatrix& M, const TStaffFacts& F, int Age) {
    static const struct {
        int Row;
        std::initializer_list<const char*> Codes;
    } rows[] = {{1, {"1210.1"}},
                {11, {"1210.5", "1210.2", "1210.3"}},
                {21, {"1231"}},
                {41, {"1229.72", "1229.3"}},
                {51, {"1229.1"}},
                {61, {"1229.12", "1229.7"}},
                {71, {"1229.13"}},
                {81,
                 {"1222.2", "1222.28", "1226.25", "1222.22", "1226.23", "1226.2", "1222.21",
                  "1226.28", "1226.30", "1239", "1226.26", "1229.14", "1229.71", "1222.26"}}};
    // Exact match on CPROF, first matching row wins. A person counts in at most one block, and a
    // code not listed is not counted at all.
    for (const auto& r : rows)
        for (const char* code : r.Codes)
            if (F.Cprof == QLatin1String(code)) {
                BuildArr2(M, r.Row, F, Age);
                return;
            }
}

void TallyWar(TCountMatrix& M, const TStaffFacts& F, int Age) {
    const int k = categoryIndex(F.Kat);
    // Blocks of 16 from BuildArr: Керівник at 1, Професіонал and Фахівець together at 17,
    // Тех.службовець at 33, Робітник at 49. Every person also counts at 161, whatever the
    // category.
    if (k == 1) BuildArr(M, 1, F, Age);
    if (k == 2 || k == 3) BuildArr(M, 17, F, Age);
    if (k == 4) BuildArr(M, 33, F, Age);
    if (k == 5) {
        BuildArr(M, 49, F, Age);
        bool numeric = false;
        const int grade = F.Rozrad.toInt(&numeric);
        // Workers get one more block. "8331.1" is tested before the wider "83" prefix, then the
        // grade: empty or not a number → 113, 1–2 → 65, 3–4 → 81, 5 and up → 97. A numeric grade
        // of 0 or below adds nothing.
        if (F.Cprof == QLatin1String("8331.1"))
            BuildArr(M, 145, F, Age);
        else if (F.Cprof.left(2) == QLatin1String("83"))
            BuildArr(M, 129, F, Age);
        else if (F.Rozrad.isEmpty() || !numeric) // a grade that is no number counts as none
            BuildArr(M, 113, F, Age);
        else if (grade == 1 || grade == 2)
            BuildArr(M, 65, F, Age);
        else if (grade == 3 || grade == 4)
            BuildArr(M, 81, F, Age);
        else if (grade >= 5)
            BuildArr(M, 97, F, Age);
    }
    BuildArr(M, 161, F, Age);
}

void TallyMoveStaff(TCountMatrix& M, const TStaffFacts& F) {
    // Staff at 121, hired at 1, left at 11. A non-empty GRINV adds a second 9-cell block at 171,
    // 181 or 191.
    BuildArr3(M, 121, F);
    if (!F.Grinv.isEmpty()) BuildArr3(M, 171, F);
}

void TallyMoveHired(TCountMatrix& M, const TStaffFacts& F) {
    BuildArr3(M, 1, F);
    if (!F.Grinv.isEmpty()) BuildArr3(M, 181, F);
}

void TallyMoveLeft(TCountMatrix& M, const TStaffFacts& F) {
    BuildArr3(M, 11, F);
    if (!F.Grinv.isEmpty()) BuildArr3(M, 191, F);
    static const struct {
        const char* Reason;
        int Row;
    } reasons[] = {{"п. 1 ст.36 КЗпП України", 131},
                   {"п. 2 ст.36 КЗпП України", 141},
                   {"п. 5 ст.36 КЗпП України", 21},
                   {"ст. 38 з поважних причин", 41},
                   {"ст. 38 в зв'язку з виходом на пенсію", 51},
                   {"ст. 38 з наданням пільг по кол. договору", 61},
                   {"ст. 38 без поважних причин", 71},
                   {"ст. 38 в зв'язку із зміною місця прож.", 151},
                   {"ст. 38 в зв'язку з доглядом за хворим", 161},
                   {"п. 1 ст. 40 КЗпП України", 81},
                   {"п. 4 ст. 40 КЗпП України", 91},
                   {"п. 7 ст. 40 КЗпП України", 101},
                   {"інша", 111},
                   {"", 111}};
    // Every "ст. 38" reason also counts at 31, on top of its own row below. The texts are
    // distinct, so at most one row matches. "інша" and an empty reason both go to 111, and any
    // unlisted reason gets no row.
    if (F.Whywhy.left(6) == QStringLiteral("ст. 38")) BuildArr3(M, 31, F);
    for (const auto& r : reasons)
        if (F.Whywhy == QString::fromUtf8(r.Reason)) BuildArr3(M, r.Row, F);
}

// ---- the pass --------------------------------------------------------------------------------

namespace {

// A date as the statement takes it, quoted; an empty date as an empty text, which the server
// refuses rather than reading as a date.
QString dateLiteral(TDateTime Date) {
    return Date == 0 ? SqlStr(QString()) : SqlDate(Date);
}

} // namespace

// On Date: not yet left (ENDEND null or not before Date) and already hired (WWORK null or not
// after Date). Both bounds are inclusive.
QString WorkingAtFilter(TDateTime Date) {
    return QStringLiteral("AND (ENDEND IS NULL OR (ENDEND IS NOT NULL AND ENDEND>=%1)) AND "
                          "(WWORK IS NULL OR WWORK<=%1)")
        .arg(dateLiteral(Date));
}

// Both bounds inclusive. A person hired on From or on To counts.
QString HiredFilter(TDateTime From, TDateTime To) {
    return QStringLiteral("AND (WWORK>=%1 AND WWORK<=%2)").arg(dateLiteral(From), dateLiteral(To));
}

QString LeftFilter(TDateTime From, TDateTime To) {
    return QStringLiteral("AND (ENDEND>=%1 AND ENDEND<=%2)")
        .arg(dateLiteral(From), dateLiteral(To));
}

QStringList StaffPassStatement(const QString& Filter) {
    // The list's own statement with the filter in its date line, reading only the columns the
    // tallies use and in no order: the counts do not depend on it.
    DM->SetQueryLine(3, Filter);
    TStrings* list = DM->IBQuery->GetSQL();
    QStringList sql;
    for (int i = 0; i + 1 < list->Count(); ++i)
        sql.append(list->GetStrings(i));
    static const QString all = QStringLiteral("select * from");
    // The column list is narrowed only when the first line starts with "select * from", ignoring
    // case and spaces around it. Otherwise the statement runs as it stands. The rest of that line
    // after "from" is kept.
    if (!sql.isEmpty() && sql[0].trimmed().startsWith(all, Qt::CaseInsensitive))
        sql[0] = QStringLiteral("select BDATE, SEX, EDUC, KAT, NAPR, CPROF, GRINV, WHYWHY, PENSP, "
                                "ROZRAD, PENS, V_UCHET, V_OFF, V_PRIZ, V_SOSTAV, V_PRIG, V_SPO, "
                                "V_MOB from") +
                 sql[0].trimmed().mid(all.size());
    return sql;
}

void StaffPass(const QString& Filter, TDateTime On,
               const std::function<void(const TStaffFacts& F, int Age)>& Tally) {
    // one pass forward: the rows are read as they come, none kept
    TIBSQL q(DM->Database, DM->IBTrans);
    // The transaction must be running before Prepare and ExecQuery use it.
    DM->IBTrans->EnsureStarted();
    q.Prepare(StaffPassStatement(Filter).join(u'\n'));
    q.ExecQuery();
    TStaffReader reader(q);
    TStaffFacts f;
    while (q.Next()) {
        reader.Read(f);
        // The age is taken on the report date On, not on the current day, and each Tally gets the
        // same TStaffFacts object refilled for every row.
        Tally(f, AgeOn(f.BirthDate, On));
    }
    // Closes the cursor. The transaction started above is left as it is.
    q.Close();
}
