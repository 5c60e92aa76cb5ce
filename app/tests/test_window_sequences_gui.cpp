// Seeded sequences of an officer's steps on the card window and the subdivisions' window, the
// real windows with their grids and lists attached: a field of each tab typed, "+", Down past a
// list's last row, ✓ and ✗ from each kind of focus, a click on another master row, a letter
// typed into the list, "Оновити", the window closed with each answer and opened again, a taken
// number or code typed, and another officer changing or deleting what the window shows. After
// every step another connection reads the database and holds it against the window:
//   - nothing is written but by ✓ or "Так";
//   - no row of a record other than the one the window edits changes;
//   - after a save that succeeded the database holds what the window shows;
//   - after a refused save it holds what it held before the save;
//   - the current record is the one chosen (the row clicked, or the one stood on when the
//     question kept the edit).
// Each seed runs a fixed number of steps; KADRION_SEQUENCE_STEPS runs them longer, and
// KADRION_SEQUENCE_SEED runs that seed alone (KADRION_SEQUENCE_LOG prints every step). A seed
// that once failed stays in the list.
#include "AppFormsFixture.h"
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "DMUnit.h"
#include "FillDb.h"
#include "GridInput.h"
#include "IBDatabase.h"
#include "IBQuery.h"
#include "MainUnit.h"
#include "PodrUnit.h"
#include "SqlText.h"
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

// The tables the windows write, each row led by the key of the record it belongs to.
struct TTable {
    const char* Name;
    const char* Select;
};
const TTable Tables[] = {
    {"KADR", "select TAB, FAMILY, NAME, BPLACE, TEL, OKLAD, KODP_2, CPROF, UDOST, PRJ_NOM, "
             "NAMEHSHC, MEMBFAM, V_SPEZ, WHYINV, CH_WHO, WIN, OTPSTR from KADR"},
    {"NAZN", "select TAB2, NAZ_DATE, KODP_4, CPROF_3, OKLAD from NAZN"},
    {"KIDS", "select KID_TAB, KID_NAME from KIDS"},
    {"PODR", "select KODP, NAIPODR from PODR"},
    {"PGROUP", "select KODP_1, KODG, NAIGR from PGROUP"},
};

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

// The tables that hold a unit's rows, and the key they name its master by.
bool CardTable(const QString& T) {
    return T == QLatin1String("KADR") || T == QLatin1String("NAZN") || T == QLatin1String("KIDS");
}

enum TWindow { wNone, wCard, wPodr };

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
        for (TIBCustomDataSet* d :
             {DM->IBkids, DM->IBnazn, DM->IBQuery, DM->IBgroup, DM->IBpodr, DM->IBprof})
            if (d->GetActive()) DM->DiscardUnit({d});
        MainForm->CloseChildren();
        QApplication::processEvents();
        other.reset();
        AppFormsTest::TearDown();
    }

    // The answers of the step: the save question gets SaveAnswer; every other box its first
    // button (OK, or "Так" for a delete). What was told is kept for the step's report.
    class TAnswers : public TScriptedInteraction {
    public:
        int SaveAnswer = IDYES;
        int Questions = 0;
        QStringList Told;
        int MessageBox(const QString& Text, const QString& Caption, int Flags) override {
            Told << Text.section(u'\n', 0, 0);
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

    // The window's unit: its master and details.
    std::vector<TIBCustomDataSet*> Unit() const {
        if (window == wCard) return DM->UnitOf(DM->IBQuery);
        if (window == wPodr) return DM->UnitOf(DM->IBpodr);
        return {};
    }
    // Something of the unit waits to be saved (a row begun and left untouched is nothing).
    bool Waits() const { return DM->UnitHoldsChange(Unit()); }
    // The unit's last save was refused (a rule, a taken key, another officer's change).
    bool Refused() const {
        for (TIBCustomDataSet* d : Unit())
            if (DM->WasRefused(d)) return true;
        return false;
    }
    // The master's key as the server holds it, and as typed (the two differ while a new key
    // waits).
    QString StoredKey() const {
        TIBCustomDataSet* m = window == wCard ? DM->IBQuery : DM->IBpodr;
        if (!m->GetActive() || m->IsEmpty() || m->GetState() == dsInsert ||
            m->UpdateStatus() == usInserted)
            return QString();
        TField* f =
            m->FieldByName(window == wCard ? QStringLiteral("TAB") : QStringLiteral("KODP"));
        return m->GetState() == dsEdit || m->UpdateStatus() == usModified
                   ? VarToStr(f->GetOldValue())
                   : f->GetAsString();
    }
    QString TypedKey() const {
        TIBCustomDataSet* m = window == wCard ? DM->IBQuery : DM->IBpodr;
        if (!m->GetActive() || (m->IsEmpty() && m->GetState() != dsInsert)) return QString();
        if (window == wCard && CardForm)
            if (auto* e = dynamic_cast<TCustomEdit*>(CardForm->FieldControl(QStringLiteral("TAB"))))
                return e->GetText().trimmed();
        return m->FieldByName(window == wCard ? QStringLiteral("TAB") : QStringLiteral("KODP"))
            ->GetAsString();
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
        if (window == wCard) {
            QStringList m;
            for (const char* f :
                 {"TAB", "FAMILY", "NAME", "BPLACE", "TEL", "OKLAD", "KODP_2", "CPROF", "UDOST",
                  "PRJ_NOM", "NAMEHSHC", "MEMBFAM", "V_SPEZ", "WHYINV", "CH_WHO", "WIN", "OTPSTR"})
                m << TOtherOfficer::Text(DM->IBQuery->FieldByName(QString::fromLatin1(f)));
            out << m.join(u'|');
            out << rowsOf(DM->IBnazn, {"TAB2", "NAZ_DATE", "KODP_4", "CPROF_3", "OKLAD"});
            out << QStringLiteral("--");
            out << rowsOf(DM->IBkids, {"KID_TAB", "KID_NAME"});
        } else {
            out << TOtherOfficer::Text(DM->IBpodr->FieldByName(QStringLiteral("KODP"))) + u'|' +
                       TOtherOfficer::Text(DM->IBpodr->FieldByName(QStringLiteral("NAIPODR")));
            out << rowsOf(DM->IBgroup, {"KODP_1", "KODG", "NAIGR"});
        }
        return out;
    }
    // A row a detail shows that is not its master's: another record's (read by a key typed, or
    // left from another master), or, under a master not written yet, one read from the server.
    QString ForeignDetailRow() const {
        const QString key = StoredKey();
        TIBCustomDataSet* master = window == wCard ? DM->IBQuery : DM->IBpodr;
        const bool fresh = master->GetState() == dsInsert || master->UpdateStatus() == usInserted;
        std::vector<std::pair<TIBQuery*, const char*>> details;
        if (window == wCard)
            details = {{DM->IBnazn, "TAB2"}, {DM->IBkids, "KID_TAB"}};
        else
            details = {{DM->IBgroup, "KODP_1"}};
        for (const auto& [d, link] : details) {
            if (!d->GetActive() || d->GetState() != dsBrowse) continue;
            const TBookmark at = d->GetBookmark();
            d->DisableControls();
            QString found;
            for (d->First(); !d->GetEof() && found.isEmpty(); d->Next()) {
                const QString value = d->FieldByName(QString::fromLatin1(link))->GetAsString();
                if (fresh ? d->UpdateStatus() != usInserted : value != key)
                    found =
                        QStringLiteral("%1 shows a row of %2 under %3")
                            .arg(d->GetName(), value, fresh ? QStringLiteral("a new record") : key);
            }
            if (!at.isEmpty() && d->BookmarkValid(at)) d->GotoBookmark(at);
            d->EnableControls();
            if (!found.isEmpty()) return found;
        }
        return QString();
    }
    QStringList Held(const TSnapshot& S, const QString& Key) const {
        QStringList out;
        const auto of = [&](const char* Table) {
            QStringList rows;
            for (const QString& r : S.at(QString::fromLatin1(Table)))
                if (r.section(u'|', 0, 0) == Key) rows << r;
            return rows;
        };
        if (window == wCard) {
            const QStringList m = of("KADR");
            out << (m.isEmpty() ? QStringLiteral("(none)") : m.front());
            out << of("NAZN");
            out << QStringLiteral("--");
            out << of("KIDS");
        } else {
            const QStringList m = of("PODR");
            out << (m.isEmpty() ? QStringLiteral("(none)") : m.front());
            out << of("PGROUP");
        }
        return out;
    }

    // Where the window stands, for the steps' report: the master's key and state.
    QString Where() const {
        if (window == wNone) return QStringLiteral("no window");
        TIBCustomDataSet* m = window == wCard ? DM->IBQuery : DM->IBpodr;
        const char* states[] = {"closed", "browse", "edit", "insert"};
        const int st = int(m->GetState());
        return QStringLiteral("%1/%2 %3%4")
            .arg(StoredKey().isEmpty() ? QStringLiteral("(new)") : StoredKey(), TypedKey())
            .arg(st >= 0 && st < 4 ? QString::fromLatin1(states[st]) : QString::number(st))
            .arg(Waits() ? QStringLiteral(", waits") : QString());
    }

    // ---- the steps ---------------------------------------------------------------------------

    struct TStep {
        QString Name;
        bool Saves = false;   // ✓: a save asked for without a question
        bool Others = false;  // the other officer's change, not the window's
        bool Chooses = false; // a click or a letter that chooses another master record
        QString Target;       // the key of the record chosen
    };

    int Uniform(int From, int To) { return std::uniform_int_distribution<int>(From, To)(rng); }
    template <class T> const T& Pick(const std::vector<T>& V) {
        return V[size_t(Uniform(0, int(V.size()) - 1))];
    }
    QString AnyText() { return QString::fromUtf8(Typed[Uniform(0, int(std::size(Typed)) - 1)]); }

    void OpenCard() {
        MainForm->N2->Click();
        QApplication::processEvents();
        if (!CardForm) return;
        window = wCard;
        Application->DoIdle();
        CardForm->BuildAllTabs();
        CardForm->RadioButton3->SetChecked(true);
    }
    void OpenPodr() {
        MainForm->N24->Click();
        QApplication::processEvents();
        if (PodrForm) window = wPodr;
    }
    // The record a data row of a grid shows, by the master's key field, read where the grid
    // paints it.
    static QString KeyAtRow(TDBGridEh* G, int Row, const char* Field) {
        TGridDataLinkEh* link = G->GetDataLink();
        const int record = Row - 1;
        if (record < 0 || record >= link->GetRecordCount()) return QString();
        const int was = link->GetActiveRecord();
        link->SetActiveRecord(record);
        const QString key =
            link->GetDataSet()->FieldByName(QString::fromLatin1(Field))->GetAsString();
        link->SetActiveRecord(was);
        return key;
    }
    // Focus on a control of the window of a kind drawn at random: ✓, ✗ and "+" act from there.
    void FocusSomewhere(TStep& S) {
        std::vector<std::pair<const char*, TWinControl*>> places;
        if (window == wCard) {
            TCardForm* f = CardForm;
            places = {{"the list", f->DBGridEh1},         {"the surname", f->DBEdit1},
                      {"the appointments", f->DBGridEh3}, {"the children", f->DBGridEh2},
                      {"a tab's title", f->PageControl1}, {"the documents button", f->BitBtn3}};
        } else {
            places = {{"the subdivisions", PodrForm->DBGridEh1},
                      {"the groups", PodrForm->DBGridEh2}};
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
    void Act(TCustomAction* A) {
        Application->DoIdle();
        if (A->GetEnabled()) A->Execute();
    }

    // The steps both windows have.
    TStep Command(const QString& Name, TCustomAction* A) {
        TStep s;
        s.Name = Name;
        s.Saves = A == DM->APost;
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
    TStep ClickAnotherRow(TDBGridEh* G, const char* KeyField, const QString& What) {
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

    TStep CardStep() {
        TStep s;
        TCardForm* f = CardForm;
        switch (Uniform(0, 15)) {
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
            if (!e->CanFocus()) break;
            e->SetFocus();
            e->SelectAll();
            const QString text = AnyText();
            TypeText(e, text);
            if (Uniform(0, 1)) PressKey(e, Qt::Key_Tab);
            s.Name = QStringLiteral("%1 typed «%2»").arg(QString::fromLatin1(field), text);
            break;
        }
        case 2: { // the number: a new one, or another employee's
            f->PageControl1->SetActivePageIndex(0);
            QApplication::processEvents();
            auto* e = dynamic_cast<TCustomEdit*>(f->FieldControl(QStringLiteral("TAB")));
            if (!e || !e->CanFocus()) break;
            const bool taken = Uniform(0, 1) == 1;
            const QString number =
                taken ? Pick(people).Tab
                      : QStringLiteral("6%1").arg(Uniform(0, 9999), 4, 10, QLatin1Char('0'));
            e->SetFocus();
            e->SelectAll();
            TypeText(e, number);
            PressKey(e, Qt::Key_Tab);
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
        case 6:
            s = Command(QStringLiteral("+"), DM->AInsert);
            break;
        case 7: { // Down past the last row of a list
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
        case 8:
        case 9:
            s = Command(QStringLiteral("✓"), DM->APost);
            break;
        case 10:
            s = Command(QStringLiteral("✗"), DM->ACancel);
            break;
        case 11:
            s = ClickAnotherRow(f->DBGridEh1, "TAB", QStringLiteral("the employee"));
            break;
        case 12: { // a surname's first letter typed into the list
            const TGenEmployee& who = Pick(people);
            const QString letter = who.Family.left(1);
            TDBGridEh* g = f->DBGridEh1;
            g->SetFocus();
            g->SetSelectedIndex(0);
            s.Name = QStringLiteral("«%1» typed into the list").arg(letter);
            TypeKeys(g, letter);
            break;
        }
        case 13:
            s = Command(QStringLiteral("Оновити"), DM->ARefresh);
            break;
        case 14:
            s = OthersStep();
            break;
        default: // the window closed (and opened again), or the other one opened
            s.Name = Uniform(0, 1) ? QStringLiteral("the card closed")
                                   : QStringLiteral("the subdivisions opened");
            if (s.Name.endsWith(QStringLiteral("closed")))
                f->Close();
            else
                MainForm->N24->Click();
            break;
        }
        return s;
    }

    TStep PodrStep() {
        TStep s;
        TPodrForm* f = PodrForm;
        TDBGridEh* podrGrid = f->DBGridEh1;
        TDBGridEh* groupGrid = f->DBGridEh2;
        switch (Uniform(0, 12)) {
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
        case 2:
        case 3: { // a group: a new one, or a name typed over
            groupGrid->SetFocus();
            const bool fresh = DM->IBgroup->IsEmpty() || Uniform(0, 1);
            if (fresh && DM->IBgroup->GetState() != dsInsert) Act(DM->AInsert);
            const QString name = AnyText();
            TypeCell(groupGrid, 1, name);
            s.Name = QStringLiteral("a group %1: %2")
                         .arg(fresh ? QStringLiteral("begun") : QStringLiteral("renamed"), name);
            break;
        }
        case 4:
            s = Uniform(0, 1) ? DownPastTheLastRow(podrGrid, QStringLiteral("the subdivisions"))
                              : DownPastTheLastRow(groupGrid, QStringLiteral("the groups"));
            break;
        case 5:
        case 6:
            s = Command(QStringLiteral("✓"), DM->APost);
            break;
        case 7:
            s = Command(QStringLiteral("✗"), DM->ACancel);
            break;
        case 8:
            s = ClickAnotherRow(podrGrid, "KODP", QStringLiteral("the subdivision"));
            break;
        case 9:
            s = Command(QStringLiteral("Оновити"), DM->ARefresh);
            break;
        case 10:
            s = OthersStep();
            break;
        default:
            s.Name = Uniform(0, 1) ? QStringLiteral("the subdivisions closed")
                                   : QStringLiteral("the card opened");
            if (s.Name.endsWith(QStringLiteral("closed")))
                f->Close();
            else
                MainForm->N2->Click();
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
        if (window == wCard) {
            switch (Uniform(0, 5)) {
            case 0:
            case 4:
                other->Exec(QStringLiteral("update KADR set TEL = '%1' where TAB = %2")
                                .arg(Uniform(100, 999))
                                .arg(SqlStr(key)));
                s.Name = QStringLiteral("another officer changes the card ") + key;
                break;
            case 1:
                other->Exec(QStringLiteral("delete from KIDS where KID_TAB = %1").arg(SqlStr(key)));
                s.Name = QStringLiteral("another officer deletes the children of ") + key;
                break;
            case 2:
            case 3:
                other->Exec(QStringLiteral("update NAZN set OKLAD = OKLAD + 1 where TAB2 = %1")
                                .arg(SqlStr(key)));
                s.Name = QStringLiteral("another officer changes the appointments of ") + key;
                break;
            default:
                for (const char* table :
                     {"NAZN where TAB2", "KIDS where KID_TAB", "KADR where TAB"})
                    other->Exec(QStringLiteral("delete from %1 = %2")
                                    .arg(QString::fromLatin1(table), SqlStr(key)));
                s.Name = QStringLiteral("another officer deletes the employee ") + key;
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
        OpenCard();
        TSnapshot db = Read();
        for (int i = 0; i < Steps; ++i) {
            if (window == wNone || (window == wCard && !CardForm) ||
                (window == wPodr && !PodrForm)) {
                answers.SaveAnswer = IDYES;
                if (Uniform(0, 2))
                    OpenCard();
                else
                    OpenPodr();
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
            const int answer = std::array<int, 3>{IDYES, IDNO, IDCANCEL}[size_t(Uniform(0, 2))];
            answers.SaveAnswer = answer;
            answers.Questions = 0;
            answers.Told.clear();
            TStep step;
            // (the program was idle between two steps: the card's tabs are made)
            if (was == wCard && CardForm) CardForm->BuildAllTabs();
            try {
                step = was == wCard ? CardStep() : PodrStep();
                QApplication::processEvents();
            } catch (EAbort&) {
            } catch (Exception& E) {
                answers.Told << E.Message;
            }
            if (step.Name.isEmpty()) continue;
            // where the window is now
            if (was == wCard && !CardForm) window = PodrForm ? wPodr : wNone;
            if (was == wPodr && !PodrForm) window = CardForm ? wCard : wNone;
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
            const bool answeredYes = answers.Questions > 0 && answer == IDYES;
            const bool mayWrite = step.Saves || answeredYes;
            if (step.Others) {
                db = now;
                continue;
            }
            const std::set<QString> changed = ChangedOwners(db, now);
            if (!changed.empty() && !mayWrite)
                broken << QStringLiteral("written without ✓ or «Так»");
            // what changed belongs to the record the window edited
            for (const QString& owner : changed) {
                const QString table = owner.section(u':', 0, 0);
                const QString key = owner.section(u':', 1);
                const bool ours = (was == wCard) == CardTable(table) &&
                                  (key == storedBefore || key == typedBefore);
                if (!ours) broken << QStringLiteral("a row of another record changed: ") + owner;
            }
            if (answers.Questions > 1) broken << QStringLiteral("asked more than once");
            // a save asked for and refused leaves the database as it was
            const bool refused = mayWrite && window == was && Refused();
            if (refused && !changed.empty())
                broken << QStringLiteral("a refused save wrote ") +
                              QStringList(changed.begin(), changed.end()).join(u',');
            // the details show their master's rows, and no other
            if (window != wNone) {
                const QString foreign = ForeignDetailRow();
                if (!foreign.isEmpty()) broken << foreign;
            }
            // a record renumbered keeps what the other officer changed under its old key
            if (window == was && stale.count(storedBefore)) stale.insert(StoredKey());
            // nothing waits: the window shows what the database holds
            if (window != wNone && !Waits()) {
                const QString key = StoredKey();
                if (!key.isEmpty() && !stale.count(key)) {
                    const QStringList shown = Shown(), held = Held(now, key);
                    if (shown != held)
                        broken << QStringLiteral("the window shows\n  %1\nthe database holds\n  %2")
                                      .arg(shown.join(QStringLiteral("\n  ")),
                                           held.join(QStringLiteral("\n  ")));
                }
            }
            // the record chosen is current; or, when the answer kept the edit or something was
            // refused, the one stood on: never another
            if (step.Chooses && window == was) {
                const QString current = StoredKey().isEmpty() ? TypedKey() : StoredKey();
                const QString stood = storedBefore.isEmpty() ? typedBefore : storedBefore;
                const bool kept = answers.Questions > 0 && (answer == IDCANCEL || Refused());
                const bool told = answers.Told.size() > answers.Questions;
                if (current != step.Target && !(current == stood && (kept || told)))
                    broken << QStringLiteral("the current record is %1, not %2")
                                  .arg(current, kept ? stood : step.Target);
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
    std::vector<TSeed> seeds = {{1, steps},
                                {2, steps},
                                {3, steps},
                                {4, steps},
                                {5, steps},
                                // once failed: a new card whose appointment waited given up
                                // by Down in the list, its row then shown under another
                                {25, std::max(steps, 1650)},
                                // once failed: rows saved for an employee another officer had
                                // deleted, then taken by the next one given that number
                                {26, std::max(steps, 1140)}};
    bool ok = false;
    const uint64_t own = qEnvironmentVariable("KADRION_SEQUENCE_SEED").toULongLong(&ok);
    if (ok) seeds = {{own, steps}};
    for (const auto& [seed, n] : seeds) {
        SCOPED_TRACE(seed);
        Run(seed, n);
        answers.SaveAnswer = IDNO;
        MainForm->CloseChildren();
        QApplication::processEvents();
    }
}

} // namespace
