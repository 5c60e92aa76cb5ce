// Seeded sequences of an officer's steps on the card window, the subdivisions' window, the leave
// orders and the sick-leave sheets, the real windows with their grids and lists attached: a field
// of each tab typed (texts, dates with and without their dots, a subdivision by its first
// letters), "+", "−" on a list and on a row of its details, rows typed one after another without
// a pause, Down past a list's last row, ✓ and ✗ from each kind of focus, a click on another
// record, a letter typed into the list, the list's date typed, "Оновити", the window closed with
// each answer and opened again, a taken number or code typed, the program ended by the system,
// and another officer changing or deleting what the window shows. After every step another
// connection reads every table the windows write and holds it against the window:
//   - no question comes but as a window closes (or "Оновити" over a change it cannot save);
//   - no row names an employee or a subdivision that is not stored;
//   - no row of a record other than the one the window edits changes;
//   - a refused save and ✗ store nothing;
//   - with nothing open, the database holds what the window shows, and a new appointment that
//     is the employee's latest by date has put its subdivision, position and salary on the card;
//   - the current record is the one chosen (the row clicked, or the one stood on when a refusal
//     stopped the move).
// Each seed runs a fixed number of steps; KADRION_SEQUENCE_STEPS runs them longer, and
// KADRION_SEQUENCE_SEED runs that seed alone (KADRION_SEQUENCE_LOG prints every step). A seed
// that once failed stays in the list.
#include "AppFormsFixture.h"
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "Connection.h"
#include "DMUnit.h"
#include "FillDb.h"
#include "GridInput.h"
#include "HealthUnit.h"
#include "IBDatabase.h"
#include "IBQuery.h"
#include "MainUnit.h"
#include "OtpUnit.h"
#include "PodrUnit.h"
#include "RxLookup.h"
#include "SqlText.h"
#include "Startup.h"
#include "StdTestSupport.h"

#include <QApplication>
#include <array>
#include <map>
#include <random>
#include <set>

namespace {

// The database as another officer reads it: one connection for the whole run, each read in a
// transaction of its own.
class TOtherOfficer {
public:
    TOtherOfficer(const QString& Path, TStrings* Params) {
        db.SetDatabaseName(Path);
        db.GetParams()->AddStrings(Params);
        db.SetLoginPrompt(false);
        db.SetDefaultTransaction(&tr);
        tr.SetDefaultDatabase(&db);
        db.Open();
    }
    ~TOtherOfficer() {
        if (tr.InTransaction()) tr.Rollback();
        db.Close();
    }
    // The rows of a select, each its columns' texts (dates as yyyy-mm-dd, numbers with two
    // decimals) joined by '|'.
    QStringList Rows(const QString& Sql) {
        QStringList out;
        TIBQuery q(nullptr);
        q.SetDatabase(&db);
        q.SetTransaction(&tr);
        q.GetSQL()->SetText(Sql);
        q.Open();
        for (; !q.GetEof(); q.Next()) {
            QStringList row;
            for (int i = 0; i < q.GetFieldCount(); ++i)
                row << Text(q.Fields(i));
            out << row.join(u'|');
        }
        q.Close();
        tr.Commit();
        return out;
    }
    void Exec(const QString& Sql) {
        TIBQuery q(nullptr);
        q.SetDatabase(&db);
        q.SetTransaction(&tr);
        q.GetSQL()->SetText(Sql);
        q.ExecSQL();
        tr.Commit();
    }
    // A field's value as both sides compare it.
    static QString Text(TField* F) {
        if (F->IsNull()) return QString();
        switch (F->GetDataType()) {
        case ftDate:
        case ftDateTime:
            return FormatDateTime(QStringLiteral("yyyy-mm-dd"), F->GetAsDateTime());
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            return QString::number(F->GetAsFloat(), 'f', 2);
        default:
            return F->GetAsString().trimmed();
        }
    }

private:
    TIBDatabase db{nullptr};
    TIBTransaction tr{nullptr};
};

// The tables the windows write, each row led by the key of the employee or subdivision it
// belongs to; the fields each window shows of its record, in the same order.
struct TTable {
    const char* Name;
    const char* Select;
};
const char* const CardFields[] = {"TAB",     "FAMILY", "NAME",   "BPLACE",  "TEL",   "OKLAD",
                                  "KODP_2",  "CPROF",  "UDOST",  "PRJ_NOM", "BDATE", "NAMEHSHC",
                                  "MEMBFAM", "V_SPEZ", "WHYINV", "CH_WHO",  "WIN",   "OTPSTR"};
const TTable Tables[] = {
    {"KADR", "select TAB, FAMILY, NAME, BPLACE, TEL, OKLAD, KODP_2, CPROF, UDOST, PRJ_NOM, "
             "BDATE, NAMEHSHC, MEMBFAM, V_SPEZ, WHYINV, CH_WHO, WIN, OTPSTR from KADR"},
    {"NAZN", "select TAB2, NAZ_DATE, KODP_4, CPROF_3, OKLAD from NAZN"},
    {"KIDS", "select KID_TAB, KID_NAME from KIDS"},
    {"PODR", "select KODP, NAIPODR from PODR"},
    {"PGROUP", "select KODP_1, KODG, NAIGR from PGROUP"},
    {"ORDERP", "select TAB1, NORDER, PERIODD, VS_KAL from ORDERP"},
    {"HEALTH", "select HEL_TAB, HEL_NUM, HEL_DAYS, HEL_SUM from HEALTH"},
};
// Rows that name what is not stored: an employee's or a subdivision's that is gone.
const char* const Orphans =
    "select (select count(*) from NAZN where not exists (select 1 from KADR where TAB = TAB2)) + "
    "(select count(*) from KIDS where not exists (select 1 from KADR where TAB = KID_TAB)) + "
    "(select count(*) from ORDERP where not exists (select 1 from KADR where TAB = TAB1)) + "
    "(select count(*) from HEALTH where not exists (select 1 from KADR where TAB = HEL_TAB)) + "
    "(select count(*) from PGROUP where not exists (select 1 from PODR where KODP = KODP_1)) "
    "from RDB$DATABASE";

using TSnapshot = std::map<QString, QStringList>; // table -> its rows, sorted

// The keys of the records whose rows differ between two snapshots ("KADR:00012").
std::set<QString> ChangedOwners(const TSnapshot& A, const TSnapshot& B) {
    std::set<QString> out;
    for (const auto& [table, rows] : A) {
        const QStringList& other = B.at(table);
        std::multiset<QString> a(rows.begin(), rows.end()), b(other.begin(), other.end());
        for (const QString& r : rows)
            if (b.count(r) < a.count(r)) out.insert(table + u':' + r.section(u'|', 0, 0));
        for (const QString& r : other)
            if (a.count(r) < b.count(r)) out.insert(table + u':' + r.section(u'|', 0, 0));
    }
    return out;
}

// The rows of a table a snapshot holds for a key.
QStringList RowsOf(const TSnapshot& S, const QString& Table, const QString& Key) {
    QStringList out;
    for (const QString& r : S.at(Table))
        if (r.section(u'|', 0, 0) == Key) out << r;
    return out;
}

enum TWindow { wNone, wCard, wPodr, wOtp, wHel };

// The tables a window's records are kept in.
bool TableOf(TWindow W, const QString& T) {
    switch (W) {
    case wCard:
        return T == QLatin1String("KADR") || T == QLatin1String("NAZN") ||
               T == QLatin1String("KIDS");
    case wPodr:
        return T == QLatin1String("PODR") || T == QLatin1String("PGROUP");
    case wOtp:
        return T == QLatin1String("ORDERP");
    case wHel:
        return T == QLatin1String("HEALTH");
    default:
        return false;
    }
}

const char* const Typed[] = {
    "Мар'яна", "Ґудзь",          "Їжакевич", "Євгенія", "Іванів-Франківськ",
    "О'Браєн", "с. Зелений Гай", "Щербань",  "Юхим",    "м. Київ"};

class WindowSequenceTest : public AppFormsTest {
protected:
    void SetUp() override {
        AppFormsTest::SetUp();
        PrepareSettings();
        Start();
        people = TEmployeeGenerator(11, EncodeDate(2024, 3, 1)).Employees(14);
        FillDatabase(TEmployeeGenerator::Directories(), people);
        MainForm->Show();
        other = std::make_unique<TOtherOfficer>(DbPath(), DM->Database->GetParams());
        swapAnswers = std::make_unique<TUserInteractionSwap>(&answers);
    }
    void TearDown() override {
        swapAnswers.reset();
        modal.Clear();
        DropAll();
        MainForm->CloseChildren();
        QApplication::processEvents();
        other.reset();
        AppFormsTest::TearDown();
    }
    static void DropAll() {
        for (TIBCustomDataSet* d : {DM->IBkids, DM->IBnazn, DM->IBQuery, DM->IBgroup, DM->IBpodr,
                                    DM->IBprof, DM->IBotp, DM->IBhel})
            if (d->GetActive()) DM->DiscardUnit({d});
    }

    // The answers of the step: the save question gets SaveAnswer, the refresh's question over a
    // change it cannot save DropAnswer; every other box its first button (OK, or "Так" for a
    // delete and for rows a deleted employee left). What was told is kept for the step's report.
    class TAnswers : public TScriptedInteraction {
    public:
        int SaveAnswer = IDYES;
        int DropAnswer = IDYES;
        int Questions = 0; // the save question
        int Refreshes = 0; // the refresh's question
        QStringList Told;
        int MessageBox(const QString& Text, const QString& Caption, int Flags) override {
            Told << Text.section(u'\n', 0, 0);
            if (Text.startsWith(QStringLiteral("Зміни не вдалося зберегти"))) {
                ++Refreshes;
                return DropAnswer;
            }
            if (!Text.startsWith(QString::fromUtf16(SSaveChanges)))
                return TScriptedInteraction::MessageBox(Text, Caption, Flags);
            ++Questions;
            return SaveAnswer;
        }
        TModalResult MessageDlg(const QString& Text, const QString& Caption, TMsgDlgType Type,
                                TMsgDlgButtons Buttons, int HelpCtx) override {
            Told << Text.section(u'\n', 0, 0);
            if (!Text.startsWith(QString::fromUtf16(SSaveChanges)))
                return TScriptedInteraction::MessageDlg(Text, Caption, Type, Buttons, HelpCtx);
            ++Questions;
            return SaveAnswer == IDYES ? mrYes : SaveAnswer == IDNO ? mrNo : mrCancel;
        }
    };

    TSnapshot Read() {
        TSnapshot s;
        for (const TTable& t : Tables) {
            QStringList rows = other->Rows(QString::fromLatin1(t.Select));
            rows.sort();
            s[QString::fromLatin1(t.Name)] = rows;
        }
        return s;
    }

    TIBCustomDataSet* Master() const {
        switch (window) {
        case wCard:
            return DM->IBQuery;
        case wPodr:
            return DM->IBpodr;
        case wOtp:
            return DM->IBotp;
        case wHel:
            return DM->IBhel;
        default:
            return nullptr;
        }
    }
    // The key field of the window's record, and the field that names its employee or
    // subdivision (the rows' owner in the snapshots).
    QString KeyField() const {
        switch (window) {
        case wCard:
            return QStringLiteral("TAB");
        case wPodr:
            return QStringLiteral("KODP");
        case wOtp:
            return QStringLiteral("TAB1");
        default:
            return QStringLiteral("HEL_NUM");
        }
    }
    QString OwnerField() const { return window == wHel ? QStringLiteral("HEL_TAB") : KeyField(); }
    // The window's unit: its master and details.
    std::vector<TIBCustomDataSet*> Unit() const {
        TIBCustomDataSet* m = Master();
        return m ? DM->UnitOf(m) : std::vector<TIBCustomDataSet*>{};
    }
    // Something of the unit is open (a row begun and left untouched is nothing).
    bool Waits() const { return DM->UnitHoldsChange(Unit()); }
    // The unit's last save was refused (a rule, a taken key, another officer's change).
    bool Refused() const {
        for (TIBCustomDataSet* d : Unit())
            if (DM->WasRefused(d)) return true;
        return false;
    }
    // A field of the window's record as the server holds it, and as typed (the two differ while
    // a change is open).
    QString Stored(const QString& Field) const {
        TIBCustomDataSet* m = Master();
        if (!m || !m->GetActive() || m->IsEmpty() || m->GetState() == dsInsert ||
            m->UpdateStatus() == usInserted)
            return QString();
        TField* f = m->FieldByName(Field);
        return m->GetState() == dsEdit || m->UpdateStatus() == usModified
                   ? VarToStr(f->GetOldValue())
                   : f->GetAsString();
    }
    QString StoredKey() const { return Stored(KeyField()); }
    QString TypedKey() const {
        TIBCustomDataSet* m = Master();
        if (!m || !m->GetActive() || (m->IsEmpty() && m->GetState() != dsInsert)) return QString();
        if (window == wCard && CardForm)
            if (auto* e = dynamic_cast<TCustomEdit*>(CardForm->FieldControl(QStringLiteral("TAB"))))
                return e->GetText().trimmed();
        return m->FieldByName(KeyField())->GetAsString();
    }
    QString Owner() const {
        TIBCustomDataSet* m = Master();
        if (!m || !m->GetActive() || (m->IsEmpty() && m->GetState() != dsInsert)) return QString();
        return window == wCard ? TypedKey() : m->FieldByName(OwnerField())->GetAsString();
    }
    // What the window shows of its current record and its details, as the database would hold
    // it; and what the database holds of the same record.
    QStringList Shown() const {
        QStringList out;
        const auto rowsOf = [](TDataSet* D, std::initializer_list<const char*> Fields) {
            QStringList rows;
            if (!D->GetActive()) return rows;
            const TBookmark at = D->GetBookmark();
            D->DisableControls();
            for (D->First(); !D->GetEof(); D->Next()) {
                QStringList row;
                for (const char* f : Fields)
                    row << TOtherOfficer::Text(D->FieldByName(QString::fromLatin1(f)));
                rows << row.join(u'|');
            }
            if (!at.isEmpty() && D->BookmarkValid(at)) D->GotoBookmark(at);
            D->EnableControls();
            rows.sort();
            return rows;
        };
        const auto row = [](TDataSet* D, std::initializer_list<const char*> Fields) {
            QStringList m;
            for (const char* f : Fields)
                m << TOtherOfficer::Text(D->FieldByName(QString::fromLatin1(f)));
            return m.join(u'|');
        };
        switch (window) {
        case wCard: {
            QStringList m;
            for (const char* f : CardFields)
                m << TOtherOfficer::Text(DM->IBQuery->FieldByName(QString::fromLatin1(f)));
            out << m.join(u'|');
            out << rowsOf(DM->IBnazn, {"TAB2", "NAZ_DATE", "KODP_4", "CPROF_3", "OKLAD"});
            out << QStringLiteral("--");
            out << rowsOf(DM->IBkids, {"KID_TAB", "KID_NAME"});
            break;
        }
        case wPodr:
            out << row(DM->IBpodr, {"KODP", "NAIPODR"});
            out << rowsOf(DM->IBgroup, {"KODP_1", "KODG", "NAIGR"});
            break;
        case wOtp:
            out << row(DM->IBotp, {"TAB1", "NORDER", "PERIODD", "VS_KAL"});
            break;
        case wHel:
            out << row(DM->IBhel, {"HEL_TAB", "HEL_NUM", "HEL_DAYS", "HEL_SUM"});
            break;
        default:
            break;
        }
        return out;
    }
    QStringList Held(const TSnapshot& S, const QString& Key) const {
        QStringList out;
        const auto of = [&](const char* Table) {
            QStringList rows;
            for (const QString& r : S.at(QString::fromLatin1(Table)))
                if (r.section(u'|', 0, 0) == Key) rows << r;
            return rows;
        };
        const auto first = [](const QStringList& Rows) {
            return Rows.isEmpty() ? QStringLiteral("(none)") : Rows.front();
        };
        switch (window) {
        case wCard:
            out << first(of("KADR")) << of("NAZN") << QStringLiteral("--") << of("KIDS");
            break;
        case wPodr:
            out << first(of("PODR")) << of("PGROUP");
            break;
        case wOtp:
            out << first(of("ORDERP"));
            break;
        case wHel: {
            // the sheet by its number
            QStringList rows;
            for (const QString& r : S.at(QStringLiteral("HEALTH")))
                if (r.section(u'|', 1, 1) == Key) rows << r;
            out << first(rows);
            break;
        }
        default:
            break;
        }
        return out;
    }
    // A row a detail shows that is not its master's.
    QString ForeignDetailRow() const {
        if (window != wCard && window != wPodr) return QString();
        const QString key = StoredKey();
        TIBCustomDataSet* master = Master();
        const bool fresh = master->GetState() == dsInsert || master->UpdateStatus() == usInserted;
        std::vector<std::pair<TIBQuery*, const char*>> details;
        if (window == wCard)
            details = {{DM->IBnazn, "TAB2"}, {DM->IBkids, "KID_TAB"}};
        else
            details = {{DM->IBgroup, "KODP_1"}};
        for (const auto& [d, link] : details) {
            if (!d->GetActive()) continue;
            if (fresh && (d->GetState() != dsBrowse || !d->IsEmpty()))
                return QStringLiteral("%1 holds a row under a record not stored").arg(d->GetName());
            if (d->GetState() != dsBrowse) continue;
            const TBookmark at = d->GetBookmark();
            d->DisableControls();
            QString found;
            for (d->First(); !d->GetEof() && found.isEmpty(); d->Next()) {
                const QString value = d->FieldByName(QString::fromLatin1(link))->GetAsString();
                if (value != key)
                    found = QStringLiteral("%1 shows a row of %2 under %3")
                                .arg(d->GetName(), value, key);
            }
            if (!at.isEmpty() && d->BookmarkValid(at)) d->GotoBookmark(at);
            d->EnableControls();
            if (!found.isEmpty()) return found;
        }
        return QString();
    }
    // The card of an employee carries his latest appointment when it was added in the step (an
    // appointment changed carries nothing):
    // its subdivision, position and salary (a latest date two rows share is left alone).
    QString CarriedAppointment(const TSnapshot& Before, const TSnapshot& Now, const QString& Key,
                               const QString& KeyBefore) const {
        QString latest;
        QString latestDate;
        bool shared = false;
        for (const QString& r : Now.at(QStringLiteral("NAZN"))) {
            if (r.section(u'|', 0, 0) != Key) continue;
            const QString date = r.section(u'|', 1, 1);
            if (date > latestDate || latest.isEmpty()) {
                latest = r;
                latestDate = date;
                shared = false;
            } else if (date == latestDate) {
                shared = true;
            }
        }
        if (latest.isEmpty() || shared) return QString();
        // (a row of that date before the step, under the number then: an appointment changed,
        // which carries nothing)
        for (const QString& r : Before.at(QStringLiteral("NAZN")))
            if ((r.section(u'|', 0, 0) == Key || r.section(u'|', 0, 0) == KeyBefore) &&
                r.section(u'|', 1, 1) == latestDate)
                return QString();
        for (const QString& k : Now.at(QStringLiteral("KADR"))) {
            if (k.section(u'|', 0, 0) != Key) continue;
            // KADR: ... OKLAD (5), KODP_2 (6), CPROF (7); NAZN: KODP_4 (2), CPROF_3 (3), OKLAD (4)
            const QString card =
                QStringList{k.section(u'|', 6, 6), k.section(u'|', 7, 7), k.section(u'|', 5, 5)}
                    .join(u'/');
            const QString appointment =
                QStringList{latest.section(u'|', 2, 2), latest.section(u'|', 3, 3),
                            latest.section(u'|', 4, 4)}
                    .join(u'/');
            if (card != appointment)
                return QStringLiteral("the card of %1 holds %2, its latest appointment %3")
                    .arg(Key, card, appointment);
        }
        return QString();
    }

    // Where the window stands, for the steps' report: the master's key and state.
    QString Where() const {
        if (window == wNone) return QStringLiteral("no window");
        TIBCustomDataSet* m = Master();
        const char* states[] = {"closed", "browse", "edit", "insert"};
        const int st = int(m->GetState());
        return QStringLiteral("%1/%2 %3%4")
            .arg(StoredKey().isEmpty() ? QStringLiteral("(new)") : StoredKey(), TypedKey())
            .arg(st >= 0 && st < 4 ? QString::fromLatin1(states[st]) : QString::number(st))
            .arg(Waits() ? QStringLiteral(", open") : QString());
    }

    // ---- the steps ---------------------------------------------------------------------------

    struct TStep {
        QString Name;
        bool Others = false;    // the other officer's change, not the window's
        bool Chooses = false;   // a click or a letter that chooses another master record
        bool TakesBack = false; // ✗: stores nothing
        bool Closes = false;    // the window closed, another opened, the program ended: asks
        bool Ends = false;      // the program ended by the system
        QString Target;         // the key of the record chosen
        QStringList Typed;      // the keys of records the step typed one after another
    };

    int Uniform(int From, int To) { return std::uniform_int_distribution<int>(From, To)(rng); }
    template <class T> const T& Pick(const std::vector<T>& V) {
        return V[size_t(Uniform(0, int(V.size()) - 1))];
    }
    QString AnyText() { return QString::fromUtf8(Typed[Uniform(0, int(std::size(Typed)) - 1)]); }
    // A date as an officer types it: with its dots, without them, short; now and then none.
    QString AnyDate() {
        const int d = Uniform(1, 28), m = Uniform(1, 12), y = Uniform(1960, 2005);
        switch (Uniform(0, 4)) {
        case 0:
            return QStringLiteral("%1%2%3")
                .arg(d, 2, 10, QLatin1Char('0'))
                .arg(m, 2, 10, QLatin1Char('0'))
                .arg(y);
        case 1:
            return QStringLiteral("%1.%2.%3").arg(d).arg(m).arg(y % 100, 2, 10, QLatin1Char('0'));
        case 2:
            return QStringLiteral("31.02.%1").arg(y); // no such day: refused in words
        default:
            return QStringLiteral("%1.%2.%3")
                .arg(d, 2, 10, QLatin1Char('0'))
                .arg(m, 2, 10, QLatin1Char('0'))
                .arg(y);
        }
    }

    void Open(TWindow W) {
        TMenuItem* menu = W == wCard   ? MainForm->N2
                          : W == wPodr ? MainForm->N24
                          : W == wOtp  ? MainForm->N32
                                       : MainForm->N42;
        menu->Click();
        QApplication::processEvents();
        const bool open = W == wCard   ? CardForm != nullptr
                          : W == wPodr ? PodrForm != nullptr
                          : W == wOtp  ? OtpForm != nullptr
                                       : HealthForm != nullptr;
        if (!open) return;
        window = W;
        Application->DoIdle();
        if (W == wCard) {
            CardForm->BuildAllTabs();
            CardForm->RadioButton3->SetChecked(true);
        }
    }
    TForm* Form() const {
        switch (window) {
        case wCard:
            return CardForm;
        case wPodr:
            return PodrForm;
        case wOtp:
            return OtpForm;
        case wHel:
            return HealthForm;
        default:
            return nullptr;
        }
    }
    // The record a data row of a grid shows, by the master's key field, read where the grid
    // paints it.
    static QString KeyAtRow(TDBGridEh* G, int Row, const QString& Field) {
        TGridDataLinkEh* link = G->GetDataLink();
        const int record = Row - 1;
        if (record < 0 || record >= link->GetRecordCount()) return QString();
        const int was = link->GetActiveRecord();
        link->SetActiveRecord(record);
        const QString key = link->GetDataSet()->FieldByName(Field)->GetAsString();
        link->SetActiveRecord(was);
        return key;
    }
    // The list of the window's records.
    TDBGridEh* List() const {
        switch (window) {
        case wCard:
            return CardForm->DBGridEh1;
        case wPodr:
            return PodrForm->DBGridEh1;
        case wOtp:
            return OtpForm->DBGridEh1;
        default:
            return HealthForm->DBGridEh1;
        }
    }
    // Focus on a control of the window of a kind drawn at random: ✓, ✗, "+" and "−" act there.
    void FocusSomewhere(TStep& S) {
        std::vector<std::pair<const char*, TWinControl*>> places;
        if (window == wCard) {
            TCardForm* f = CardForm;
            places = {{"the list", f->DBGridEh1},         {"the surname", f->DBEdit1},
                      {"the appointments", f->DBGridEh3}, {"the children", f->DBGridEh2},
                      {"a tab's title", f->PageControl1}, {"the documents button", f->BitBtn3}};
        } else if (window == wPodr) {
            places = {{"the subdivisions", PodrForm->DBGridEh1},
                      {"the groups", PodrForm->DBGridEh2}};
        } else {
            places = {{"the list", List()}};
        }
        const auto& [name, c] = Pick(places);
        if (window == wCard) {
            if (c == CardForm->DBGridEh3) CardForm->PageControl1->SetActivePageIndex(6);
            if (c == CardForm->DBGridEh2) CardForm->PageControl1->SetActivePageIndex(5);
            if (c == CardForm->DBEdit1) CardForm->PageControl1->SetActivePageIndex(0);
        }
        QApplication::processEvents();
        if (c->CanFocus()) c->SetFocus();
        S.Name += QStringLiteral(" from ") + QString::fromUtf8(name);
    }
    // A cell of the grid's current row typed into, as an officer does it: a click on the cell,
    // the text, Return.
    static void TypeCell(TDBGridEh* G, int Column, const QString& Text) {
        ClickCell(G, Column + 1, G->GetRow());
        G->SetSelectedIndex(Column);
        TypeKeys(G, Text);
        PressInGrid(G, Qt::Key_Return);
    }
    // A field's control typed over, as an officer does it: in, its text selected, typed, and
    // now and then left by Tab.
    void TypeInto(TWinControl* C, const QString& Text, bool Tab) {
        if (!C->CanFocus()) return;
        C->SetFocus();
        SendKey(C, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        TypeText(C, Text);
        if (Tab) PressKey(C, Qt::Key_Tab);
    }
    void Act(TCustomAction* A) {
        Application->DoIdle();
        if (A->GetEnabled()) A->Execute();
    }

    // The steps every window has.
    TStep Command(const QString& Name, TCustomAction* A) {
        TStep s;
        s.Name = Name;
        s.TakesBack = A == DM->ACancel;
        FocusSomewhere(s);
        Act(A);
        return s;
    }
    TStep DownPastTheLastRow(TDBGridEh* G, const QString& What) {
        TStep s;
        G->SetFocus();
        TDataSet* d = G->GetDataSource()->GetDataSet();
        if (d->GetState() == dsBrowse) d->Last();
        PressInGrid(G, Qt::Key_Down);
        s.Name = QStringLiteral("Down past the last row of ") + What;
        return s;
    }
    TStep ClickAnotherRow(TDBGridEh* G, const QString& KeyField, const QString& What) {
        TStep s;
        const int rows = std::min(G->VisibleDataRowCount(), G->GetDataLink()->GetRecordCount());
        if (rows < 2) return s;
        int row = Uniform(1, rows);
        if (row == G->GetRow()) row = row == 1 ? 2 : row - 1;
        s.Target = KeyAtRow(G, row, KeyField);
        s.Chooses = !s.Target.isEmpty();
        s.Name = QStringLiteral("a click on %1 %2 (row %3)").arg(What, s.Target).arg(row);
        ClickCell(G, 1, row);
        return s;
    }
    // The window closed, another opened, or the program ended by the system.
    TStep Leave() {
        TStep s;
        s.Closes = true;
        switch (Uniform(0, 5)) {
        case 0:
        case 1:
            s.Name = QStringLiteral("the window closed");
            Form()->Close();
            break;
        case 2:
            s.Name = QStringLiteral("the card opened");
            MainForm->N2->Click();
            break;
        case 3:
            s.Name = QStringLiteral("the subdivisions opened");
            MainForm->N24->Click();
            break;
        case 4:
            s.Name = Uniform(0, 1) ? QStringLiteral("the leave orders opened")
                                   : QStringLiteral("the sick-leave sheets opened");
            (s.Name.contains(QStringLiteral("leave orders")) ? MainForm->N32 : MainForm->N42)
                ->Click();
            break;
        default:
            // what a logout or a shutdown does: nothing asked, what is open goes
            s.Name = QStringLiteral("the program ended by the system");
            s.Ends = true;
            EndWithoutAsking();
            FreeApplicationForms();
            Start();
            MainForm->Show();
            window = wNone;
            break;
        }
        return s;
    }

    TStep CardStep() {
        TStep s;
        TCardForm* f = CardForm;
        switch (Uniform(0, 21)) {
        case 0:
        case 1: { // a text field of one of the tabs typed over
            static const char* const fields[] = {
                "FAMILY",  "NAME",   "BPLACE", "UDOST",  "PRJ_NOM", "TEL",   "NAMEHSHC",
                "MEMBFAM", "V_SPEZ", "WHYINV", "CH_WHO", "WIN",     "OTPSTR"};
            const char* field = fields[Uniform(0, int(std::size(fields)) - 1)];
            auto* e = dynamic_cast<TCustomEdit*>(f->FieldControl(QString::fromLatin1(field)));
            if (!e) break;
            for (TWinControl* p = e->GetParent(); p; p = p->GetParent())
                if (auto* sheet = dynamic_cast<TTabSheet*>(p)) {
                    f->PageControl1->SetActivePage(sheet);
                    break;
                }
            QApplication::processEvents();
            const QString text = AnyText();
            TypeInto(e, text, Uniform(0, 1));
            s.Name = QStringLiteral("%1 typed «%2»").arg(QString::fromLatin1(field), text);
            break;
        }
        case 2: { // the number: a new one, or another employee's
            f->PageControl1->SetActivePageIndex(0);
            QApplication::processEvents();
            auto* e = dynamic_cast<TWinControl*>(f->FieldControl(QStringLiteral("TAB")));
            if (!e) break;
            const bool taken = Uniform(0, 1) == 1;
            const QString number =
                taken ? Pick(people).Tab
                      : QStringLiteral("6%1").arg(Uniform(0, 9999), 4, 10, QLatin1Char('0'));
            TypeInto(e, number, true);
            s.Name = QStringLiteral("the number %1 typed%2")
                         .arg(number, taken ? QStringLiteral(" (another's)") : QString());
            break;
        }
        case 3:
        case 4: { // an appointment: a new row typed, or a salary typed over
            f->PageControl1->SetActivePageIndex(6);
            QApplication::processEvents();
            TDBGridEh* g = f->DBGridEh3;
            g->SetFocus();
            TIBQuery* d = DM->IBnazn;
            if (d->IsEmpty() || d->GetState() == dsInsert || Uniform(0, 1)) {
                if (d->GetState() != dsInsert) {
                    Act(DM->AInsert);
                    if (d->GetState() != dsInsert) break;
                }
                const QString date = QStringLiteral("%1.%2.20%3")
                                         .arg(Uniform(1, 28), 2, 10, QLatin1Char('0'))
                                         .arg(Uniform(1, 12), 2, 10, QLatin1Char('0'))
                                         .arg(Uniform(10, 30));
                TypeCell(g, 0, date);
                if (d->GetState() != dsInsert && d->GetState() != dsEdit) break;
                const auto& who = Pick(people);
                d->FieldByName(QStringLiteral("KODP_4"))->SetAsInteger(who.Subdivision);
                d->FieldByName(QStringLiteral("CPROF_3"))->SetAsString(who.Position);
                // now and then the salary is forgotten: the row is refused when saved
                const bool salary = Uniform(0, 4) > 0;
                if (salary) TypeCell(g, 6, QString::number(Uniform(5, 40) * 1000));
                s.Name = QStringLiteral("an appointment of %1 typed%2")
                             .arg(date, salary ? QString() : QStringLiteral(" without a salary"));
            } else {
                const QString salary = QString::number(Uniform(5, 40) * 1000);
                TypeCell(g, 6, salary);
                s.Name = QStringLiteral("an appointment's salary typed over: ") + salary;
            }
            break;
        }
        case 5: { // a child: a new row, or a name typed over
            f->PageControl1->SetActivePageIndex(5);
            QApplication::processEvents();
            TDBGridEh* g = f->DBGridEh2;
            g->SetFocus();
            TIBQuery* d = DM->IBkids;
            const bool fresh = d->IsEmpty() || Uniform(0, 1);
            if (fresh && d->GetState() != dsInsert) Act(DM->AInsert);
            const QString name = AnyText();
            TypeCell(g, 0, name);
            s.Name = QStringLiteral("a child %1: %2")
                         .arg(fresh ? QStringLiteral("begun") : QStringLiteral("renamed"), name);
            break;
        }
        case 6: { // children typed one after another, without a pause: name, Down, name, Down
            f->PageControl1->SetActivePageIndex(5);
            QApplication::processEvents();
            TDBGridEh* g = f->DBGridEh2;
            if (DM->IBkids->GetState() != dsBrowse) break;
            g->SetFocus();
            DM->IBkids->Last();
            g->SetSelectedIndex(0);
            PressInGrid(g, Qt::Key_Down);
            QStringList names;
            for (int i = Uniform(2, 3); i > 0; --i) {
                names << AnyText();
                TypeKeys(g, names.back());
                PressInGrid(g, Qt::Key_Down);
            }
            s.Name = QStringLiteral("children typed one after another: ") + names.join(u',');
            break;
        }
        case 7: { // a date of the card typed: with its dots, without, short, or no such day
            f->PageControl1->SetActivePageIndex(0);
            QApplication::processEvents();
            const QString date = AnyDate();
            TypeInto(static_cast<TWinControl*>(f->FieldControl(QStringLiteral("BDATE"))), date,
                     true);
            s.Name = QStringLiteral("the birth date typed «%1»").arg(date);
            break;
        }
        case 8: { // the subdivision chosen by its first letters
            f->PageControl1->SetActivePageIndex(1);
            QApplication::processEvents();
            const auto& subdivisions = TEmployeeGenerator::Directories().Subdivisions;
            const QString name =
                subdivisions[size_t(Uniform(0, int(subdivisions.size()) - 1))].Name;
            const QString letters = name.left(Uniform(1, 4));
            TypeInto(static_cast<TWinControl*>(f->FieldControl(QStringLiteral("KODP_2"))), letters,
                     true);
            s.Name = QStringLiteral("the subdivision typed «%1»").arg(letters);
            break;
        }
        case 9:
            s = Command(QStringLiteral("+"), DM->AInsert);
            break;
        case 10:
            s = Command(QStringLiteral("−"), DM->ADelete);
            break;
        case 11: { // Down past the last row of a list
            std::vector<std::pair<const char*, TDBGridEh*>> grids = {
                {"the list", f->DBGridEh1},
                {"the appointments", f->DBGridEh3},
                {"the children", f->DBGridEh2}};
            const auto& [name, g] = Pick(grids);
            if (g == f->DBGridEh3) f->PageControl1->SetActivePageIndex(6);
            if (g == f->DBGridEh2) f->PageControl1->SetActivePageIndex(5);
            QApplication::processEvents();
            s = DownPastTheLastRow(g, QString::fromUtf8(name));
            break;
        }
        case 12:
        case 13:
            s = Command(QStringLiteral("✓"), DM->APost);
            break;
        case 14:
            s = Command(QStringLiteral("✗"), DM->ACancel);
            break;
        case 15:
            s = ClickAnotherRow(f->DBGridEh1, QStringLiteral("TAB"),
                                QStringLiteral("the employee"));
            break;
        case 16: { // a surname's first letter typed into the list
            const TGenEmployee& who = Pick(people);
            const QString letter = who.Family.left(1);
            TDBGridEh* g = f->DBGridEh1;
            g->SetFocus();
            g->SetSelectedIndex(0);
            s.Name = QStringLiteral("«%1» typed into the list").arg(letter);
            TypeKeys(g, letter);
            break;
        }
        case 17: { // the list's date typed: those working then
            f->RadioButton4->SetChecked(true);
            const QString date = QStringLiteral("01.%1.20%2")
                                     .arg(Uniform(1, 12), 2, 10, QLatin1Char('0'))
                                     .arg(Uniform(10, 24));
            TypeInto(f->DateEd, date, true);
            s.Name = QStringLiteral("the list's date typed «%1»").arg(date);
            break;
        }
        case 18:
            s = Command(QStringLiteral("Оновити"), DM->ARefresh);
            break;
        case 19:
            s = OthersStep();
            break;
        default:
            s = Leave();
            break;
        }
        return s;
    }

    TStep PodrStep() {
        TStep s;
        TPodrForm* f = PodrForm;
        TDBGridEh* podrGrid = f->DBGridEh1;
        TDBGridEh* groupGrid = f->DBGridEh2;
        switch (Uniform(0, 15)) {
        case 0: { // a subdivision's name typed over
            podrGrid->SetFocus();
            const QString name = AnyText();
            TypeCell(podrGrid, 1, name);
            s.Name = QStringLiteral("the subdivision's name typed: ") + name;
            break;
        }
        case 1: { // a new subdivision, with a code of its own or one taken
            podrGrid->SetFocus();
            Act(DM->AInsert);
            if (DM->IBpodr->GetState() != dsInsert) break;
            const bool taken = Uniform(0, 2) == 0;
            const QString code = taken ? QString::number(Pick(people).Subdivision)
                                       : QString::number(Uniform(40, 99));
            TypeCell(podrGrid, 0, code);
            TypeCell(podrGrid, 1, AnyText());
            s.Name = QStringLiteral("a new subdivision %1%2")
                         .arg(code, taken ? QStringLiteral(" (a code taken)") : QString());
            break;
        }
        case 2: { // subdivisions typed one after another, without a pause: code, Tab, name, Down
            // (from the last row: Down there begins a new one)
            if (DM->IBpodr->GetState() != dsBrowse) break;
            podrGrid->SetFocus();
            DM->IBpodr->Last();
            podrGrid->SetSelectedIndex(0);
            PressInGrid(podrGrid, Qt::Key_Down);
            QStringList codes;
            for (int i = Uniform(2, 3); i > 0; --i) {
                codes << QString::number(Uniform(100, 199));
                s.Typed << codes.back();
                TypeKeys(podrGrid, codes.back());
                PressInGrid(podrGrid, Qt::Key_Tab);
                TypeKeys(podrGrid, AnyText());
                PressInGrid(podrGrid, Qt::Key_Down);
            }
            s.Name = QStringLiteral("subdivisions typed one after another: ") + codes.join(u',');
            break;
        }
        case 3:
        case 4: { // a group: a new one, or a name typed over
            groupGrid->SetFocus();
            const bool fresh = DM->IBgroup->IsEmpty() || Uniform(0, 1);
            if (fresh && DM->IBgroup->GetState() != dsInsert) Act(DM->AInsert);
            const QString name = AnyText();
            TypeCell(groupGrid, 1, name);
            s.Name = QStringLiteral("a group %1: %2")
                         .arg(fresh ? QStringLiteral("begun") : QStringLiteral("renamed"), name);
            break;
        }
        case 5:
            s = Uniform(0, 1) ? DownPastTheLastRow(podrGrid, QStringLiteral("the subdivisions"))
                              : DownPastTheLastRow(groupGrid, QStringLiteral("the groups"));
            break;
        case 6:
        case 7:
            s = Command(QStringLiteral("✓"), DM->APost);
            break;
        case 8:
            s = Command(QStringLiteral("✗"), DM->ACancel);
            break;
        case 9:
            s = Command(QStringLiteral("−"), DM->ADelete);
            break;
        case 10:
            s = ClickAnotherRow(podrGrid, QStringLiteral("KODP"),
                                QStringLiteral("the subdivision"));
            break;
        case 11:
            s = Command(QStringLiteral("Оновити"), DM->ARefresh);
            break;
        case 12:
            s = OthersStep();
            break;
        default:
            s = Leave();
            break;
        }
        return s;
    }

    // The leave orders and the sick-leave sheets: an employee chosen by his number typed, a
    // number or days typed, and the commands.
    TStep RecordStep() {
        TStep s;
        const bool otp = window == wOtp;
        TIBQuery* d = otp ? DM->IBotp : DM->IBhel;
        TRecordForm* f = otp ? static_cast<TRecordForm*>(OtpForm) : HealthForm;
        TRxDBLookupCombo* number = otp ? OtpForm->RxDBLookupCombo1 : HealthForm->RxDBLookupCombo1;
        switch (Uniform(0, 12)) {
        case 0:
        case 1: { // a new record with an employee typed into "Таб. №"
            List()->SetFocus();
            Act(DM->AInsert);
            if (d->GetState() != dsInsert) break;
            const TGenEmployee& who = Pick(people);
            TypeInto(number, who.Tab, true);
            if (!otp)
                TypeInto(f->FieldControl(QStringLiteral("HEL_NUM")),
                         QStringLiteral("Л-%1").arg(Uniform(1, 30)), true);
            // (an order without its start counts no days over a calendar it may not have)
            if (otp) d->FieldByName(QStringLiteral("OTP_B"))->Clear();
            s.Name = QStringLiteral("a new %1 for %2")
                         .arg(otp ? QStringLiteral("order") : QStringLiteral("sheet"), who.Tab);
            break;
        }
        case 2:
        case 3: { // a number or days typed
            const char* field = otp ? (Uniform(0, 1) ? "NORDER" : "PERIODD")
                                    : (Uniform(0, 1) ? "HEL_NUM" : "HEL_DAYS");
            TWinControl* c = f->FieldControl(QString::fromLatin1(field));
            if (!c) break;
            const QString text = QString::fromLatin1(field).endsWith(QLatin1String("D")) ||
                                         QString::fromLatin1(field) == QLatin1String("HEL_DAYS")
                                     ? QString::number(Uniform(1, 30))
                                     : QStringLiteral("Л-%1").arg(Uniform(1, 30));
            if (d->IsEmpty() && d->GetState() == dsBrowse) break;
            if (otp && d->GetState() == dsBrowse) d->Edit();
            if (otp) d->FieldByName(QStringLiteral("OTP_B"))->Clear();
            TypeInto(c, text, Uniform(0, 1));
            s.Name = QStringLiteral("%1 typed «%2»").arg(QString::fromLatin1(field), text);
            break;
        }
        case 4:
        case 5:
            s = Command(QStringLiteral("✓"), DM->APost);
            break;
        case 6:
            s = Command(QStringLiteral("✗"), DM->ACancel);
            break;
        case 7:
            s = Command(QStringLiteral("−"), DM->ADelete);
            break;
        case 8:
            s = ClickAnotherRow(List(), KeyField(),
                                otp ? QStringLiteral("the order") : QStringLiteral("the sheet"));
            break;
        case 9:
            s = Command(QStringLiteral("Оновити"), DM->ARefresh);
            break;
        case 10:
            s = OthersStep();
            break;
        default:
            s = Leave();
            break;
        }
        return s;
    }

    // The other officer changes or deletes what the window shows, and saves.
    TStep OthersStep() {
        TStep s;
        s.Others = true;
        const QString key = StoredKey();
        if (key.isEmpty()) return s;
        const QString who = window == wHel ? Stored(QStringLiteral("HEL_TAB")) : key;
        if (window == wCard || window == wOtp || window == wHel) {
            switch (Uniform(0, 5)) {
            case 0:
            case 4:
                other->Exec(QStringLiteral("update KADR set TEL = '%1' where TAB = %2")
                                .arg(Uniform(100, 999))
                                .arg(SqlStr(who)));
                s.Name = QStringLiteral("another officer changes the card ") + who;
                break;
            case 1:
                other->Exec(QStringLiteral("delete from KIDS where KID_TAB = %1").arg(SqlStr(who)));
                s.Name = QStringLiteral("another officer deletes the children of ") + who;
                break;
            case 2:
            case 3:
                other->Exec(QStringLiteral("update NAZN set OKLAD = OKLAD + 1 where TAB2 = %1")
                                .arg(SqlStr(who)));
                s.Name = QStringLiteral("another officer changes the appointments of ") + who;
                break;
            default:
                // the program's delete: the employee with everything that names him
                for (const char* table :
                     {"NAZN where TAB2", "KIDS where KID_TAB", "ORDERP where TAB1",
                      "HEALTH where HEL_TAB", "KADR where TAB"})
                    other->Exec(QStringLiteral("delete from %1 = %2")
                                    .arg(QString::fromLatin1(table), SqlStr(who)));
                s.Name = QStringLiteral("another officer deletes the employee ") + who;
                break;
            }
        } else {
            if (Uniform(0, 1)) {
                other->Exec(
                    QStringLiteral("update PODR set NAIPODR = NAIPODR || '*' where KODP = ") + key);
                s.Name = QStringLiteral("another officer renames the subdivision ") + key;
            } else {
                other->Exec(QStringLiteral("delete from PGROUP where KODP_1 = ") + key);
                s.Name = QStringLiteral("another officer deletes the groups of ") + key;
            }
        }
        stale.insert(key);
        return s;
    }

    // Runs Steps steps from Seed; false, with the steps so far told, at the first that breaks
    // an invariant.
    bool Run(uint64_t Seed, int Steps) {
        rng.seed(Seed);
        window = wNone;
        stale.clear();
        QStringList log;
        Open(wCard);
        TSnapshot db = Read();
        for (int i = 0; i < Steps; ++i) {
            if (window == wNone || !Form()) {
                answers.SaveAnswer = IDYES;
                const int w = Uniform(0, 5);
                Open(w < 3 ? wCard : w == 3 ? wPodr : w == 4 ? wOtp : wHel);
                stale.clear(); // the window reads its rows anew
                db = Read();
                if (window == wNone) {
                    ADD_FAILURE() << "no window opened";
                    return false;
                }
            }
            const TWindow was = window;
            const QString storedBefore = StoredKey();
            const QString typedBefore = TypedKey();
            const QString ownerBefore = Owner();
            const int answer = std::array<int, 3>{IDYES, IDNO, IDCANCEL}[size_t(Uniform(0, 2))];
            answers.SaveAnswer = answer;
            answers.DropAnswer = Uniform(0, 1) ? IDYES : IDNO;
            answers.Questions = 0;
            answers.Refreshes = 0;
            answers.Told.clear();
            TStep step;
            // (the program was idle between two steps: the card's tabs are made)
            if (was == wCard && CardForm) CardForm->BuildAllTabs();
            try {
                step = was == wCard ? CardStep() : was == wPodr ? PodrStep() : RecordStep();
                QApplication::processEvents();
            } catch (EAbort&) {
            } catch (Exception& E) {
                answers.Told << E.Message;
            }
            if (step.Name.isEmpty()) {
                // a step that came to nothing may still have saved on its way (a row begun saves
                // its master first): what it left is where the next step starts
                db = Read();
                continue;
            }
            // where the window is now
            if (!step.Ends && !Form()) {
                window = CardForm     ? wCard
                         : PodrForm   ? wPodr
                         : OtpForm    ? wOtp
                         : HealthForm ? wHel
                                      : wNone;
            }
            const QString answerText = answer == IDYES  ? QStringLiteral("Так")
                                       : answer == IDNO ? QStringLiteral("Ні")
                                                        : QStringLiteral("Скасувати");
            log << QStringLiteral("%1. %2%3%4 => %5")
                       .arg(i + 1)
                       .arg(step.Name)
                       .arg(answers.Questions ? QStringLiteral(" [asked: %1]").arg(answerText)
                                              : QString())
                       .arg(answers.Told.isEmpty()
                                ? QString()
                                : QStringLiteral(" {") + answers.Told.join(QStringLiteral("; ")) +
                                      u'}')
                       .arg(Where());
            const TSnapshot now = Read();
            QStringList broken;
            if (other->Rows(QString::fromLatin1(Orphans)).value(0) != QLatin1String("0"))
                broken << QStringLiteral("a row names an employee or a subdivision not stored");
            if (step.Others) {
                db = now;
                if (!broken.isEmpty()) {
                    ADD_FAILURE()
                        << "seed " << Seed << ", step " << i + 1 << ": "
                        << broken.join(QStringLiteral("; ")).toStdString() << "\n"
                        << log.mid(std::max(0, int(log.size()) - 25)).join(u'\n').toStdString();
                    return false;
                }
                continue;
            }
            // no question but as a window closes; the refresh's only over what it cannot save
            if (answers.Questions > 0 && !step.Closes)
                broken << QStringLiteral("asked as the record was left");
            if (answers.Questions > 1) broken << QStringLiteral("asked more than once");
            if (answers.Refreshes > 0 && !step.Name.startsWith(QStringLiteral("Оновити")))
                broken << QStringLiteral("the refresh's question without a refresh");
            const std::set<QString> changed = ChangedOwners(db, now);
            // what changed belongs to the record the window edited (an employee deleted takes
            // his orders and sheets along)
            for (const QString& owner : changed) {
                const QString table = owner.section(u':', 0, 0);
                const QString key = owner.section(u':', 1);
                const bool mine = key == storedBefore || key == typedBefore || key == ownerBefore ||
                                  (was == window && key == Owner()) || step.Typed.contains(key);
                // (the card's employee takes his orders and sheets along, deleted or renumbered)
                const bool table_ours =
                    TableOf(was, table) || (was == wCard && (table == QLatin1String("ORDERP") ||
                                                             table == QLatin1String("HEALTH")));
                if (!(mine && table_ours))
                    broken << QStringLiteral("a row of another record changed: ") + owner +
                                  QStringLiteral(" (%1 => %2; the window stood on %3/%4)")
                                      .arg(RowsOf(db, table, key).join(u';'),
                                           RowsOf(now, table, key).join(u';'), storedBefore,
                                           typedBefore);
            }
            // a refused save and ✗ store nothing; nor does the system's end
            if ((step.TakesBack || step.Ends) && !changed.empty())
                broken << QStringLiteral("stored by %1: %2")
                              .arg(step.Ends ? QStringLiteral("the end") : QStringLiteral("✗"),
                                   QStringList(changed.begin(), changed.end()).join(u','));
            const bool refused = window == was && Refused() && !answers.Told.isEmpty();
            if (refused && !changed.empty() && step.Chooses)
                broken << QStringLiteral("a refused save wrote ") +
                              QStringList(changed.begin(), changed.end()).join(u',');
            // the details show their master's rows, and no other
            if (window != wNone) {
                const QString foreign = ForeignDetailRow();
                if (!foreign.isEmpty()) broken << foreign;
            }
            // a record renumbered keeps what the other officer changed under its old key
            if (window == was && stale.count(storedBefore)) stale.insert(StoredKey());
            // nothing open: the window shows what the database holds, and the card carries its
            // latest appointment
            if (window != wNone && !Waits()) {
                const QString key = StoredKey();
                if (!key.isEmpty() && !stale.count(key)) {
                    const QStringList shown = Shown(), held = Held(now, key);
                    if (shown != held)
                        broken << QStringLiteral("the window shows\n  %1\nthe database holds\n  %2")
                                      .arg(shown.join(QStringLiteral("\n  ")),
                                           held.join(QStringLiteral("\n  ")));
                }
                if (window == wCard && !key.isEmpty()) {
                    const QString carried = CarriedAppointment(db, now, key, storedBefore);
                    if (!carried.isEmpty()) broken << carried;
                }
            }
            // the record chosen is current; or, when a refusal stopped the move, the one stood
            // on: never another
            if (step.Chooses && window == was) {
                const QString current = StoredKey().isEmpty() ? TypedKey() : StoredKey();
                const QString stood = storedBefore.isEmpty() ? typedBefore : storedBefore;
                const bool told = !answers.Told.isEmpty();
                if (current != step.Target && !(current == stood && told))
                    broken << QStringLiteral("the current record is %1, not %2")
                                  .arg(current, step.Target);
            }
            if (!broken.isEmpty()) {
                ADD_FAILURE()
                    << "seed " << Seed << ", step " << i + 1 << ": "
                    << broken.join(QStringLiteral("; ")).toStdString() << "\n"
                    << log.mid(std::max(0, int(log.size()) - 25)).join(u'\n').toStdString();
                return false;
            }
            if (qEnvironmentVariableIsSet("KADRION_SEQUENCE_LOG"))
                std::fprintf(stderr, "%s\n", log.back().toUtf8().constData());
            db = now;
            // the lists read again: what the other officer changed is what they show now
            if (step.Name.startsWith(QStringLiteral("Оновити")) && window == was && !Waits())
                stale.clear();
        }
        return true;
    }

    std::vector<TGenEmployee> people;
    std::unique_ptr<TOtherOfficer> other;
    TAnswers answers;
    std::unique_ptr<TUserInteractionSwap> swapAnswers;
    std::mt19937_64 rng;
    TWindow window = wNone;
    std::set<QString> stale; // records another officer changed since the window read them
};

int StepsPerSeed() {
    const int n = qEnvironmentVariableIntValue("KADRION_SEQUENCE_STEPS");
    return n > 0 ? n : 600;
}

TEST_F(WindowSequenceTest, AnOfficersStepsKeepTheDatabaseAndTheWindowsInAgreement) {
    struct TSeed {
        uint64_t Seed;
        int Steps;
    };
    const int steps = StepsPerSeed();
    std::vector<TSeed> seeds = {{1, steps}, {2, steps}, {3, steps}, {4, steps}, {5, steps}};
    bool ok = false;
    const uint64_t own = qEnvironmentVariable("KADRION_SEQUENCE_SEED").toULongLong(&ok);
    if (ok) seeds = {{own, steps}};
    for (const auto& [seed, n] : seeds) {
        SCOPED_TRACE(seed);
        Run(seed, n);
        answers.SaveAnswer = IDNO;
        DropAll();
        MainForm->CloseChildren();
        QApplication::processEvents();
    }
}

} // namespace
