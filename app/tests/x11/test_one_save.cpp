// Records saved as they are left, typed on the real program as a new officer types on the
// Ukrainian layout, and checked afterwards in the database over another connection: a new card
// given a taken number is refused in words before its first row begins, and once numbered shows
// and writes only its own rows; a new employee is stored as its first row begins and its row as
// the list moves; a new latest appointment saved with a child by "Так" on closing reaches the
// card; a new subdivision given a taken code is refused, and so is a group under it; on a server a
// save refused because another officer changed the card writes none of its appointment, which
// made again is stored once; an untouched new card begins no row, and rows typed for an employee
// deleted meanwhile are refused; a deleted employee takes his rows along, and a new card given his
// number shows none of them.
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "DMUnit.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "PodrUnit.h"
#include "PrivateServer.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

class OneSaveX11 : public X11Test {};

const QString Question = QStringLiteral("В базах проводились зміни. Зберегти зміни?");
const QString TakenNumber = QStringLiteral("Такий табельний номер вже існує.");
const QString TakenCode = QStringLiteral("Такий код підрозділу вже існує.");
const QString Conflict =
    QStringLiteral("Запис змінив або видалив інший користувач. Оновіть дані і повторіть зміну.");
const QString DropQuestion = QStringLiteral("Зміни не вдалося зберегти. Оновити дані без них?");

// A message box no step waits for (brought up by a fault inside a step's typing or clicking)
// would hold the steps for ever: one left up for ten seconds fails the test with its text and
// is closed as by Escape.
class TUnansweredBoxes {
public:
    TUnansweredBoxes() {
        timer.setInterval(250);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != shown) {
                shown = box;
                since.restart();
            } else if (box && since.elapsed() > 10000) {
                ADD_FAILURE() << "a message nobody answered: " << box->text().toStdString();
                shown = nullptr;
                box->reject();
            }
        });
        timer.start();
    }

private:
    QTimer timer;
    QPointer<QMessageBox> shown;
    QElapsedTimer since;
};

// What another client reads from the database.
QString Read(const QString& Sql) {
    return ReadElsewhere(FullNameSvr, Sql);
}

// An employee's appointments (date and salary) and children, as the database holds them.
QString RowsOf(const QString& Tab) {
    return Read(QStringLiteral("select list(NAZ_DATE || ' ' || coalesce(OKLAD, ''), ';') from "
                               "(select * from NAZN where TAB2 = '%1' order by NAZ_DATE, OKLAD)")
                    .arg(Tab)) +
           u'|' +
           Read(QStringLiteral("select list(KID_NAME || ' ' || coalesce(KID_DAT, ''), ';') from "
                               "(select * from KIDS where KID_TAB = '%1' order by KID_NAME)")
                    .arg(Tab));
}

// How many rows of a table an employee has in the database.
QString Count(const char* Table, const char* Key, const QString& Tab) {
    return Read(QStringLiteral("select count(*) from %1 where %2 = '%3'")
                    .arg(QString::fromLatin1(Table), QString::fromLatin1(Key), Tab));
}

// The text of the message box shown, empty when none is.
QString BoxText() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box->text() : QString();
}

// The rows a grid shows (a row being inserted among them).
int RowsShown(TDBGridEh* G) {
    return G->GetDataLink()->GetRecordCount();
}

// The text in a grid's cell editor, empty when it is not open.
QString Editing(TDBGridEh* G) {
    TInplaceEdit* e = G->GetInplaceEditor();
    return G->GetEditorMode() && e ? e->GetText() : QString();
}

// A click into a cell of a grid, and the wait until the grid or its cell editor has the
// keyboard on the row clicked.
void ClickInto(TDBGridEh* G, int Col, int Row) {
    ClickCell(G, Col, Row);
    X11::WaitFor([G, Row] { return (G->Focused() || G->GetEditorMode()) && G->GetRow() == Row; });
}

// A field of the card typed over by the keyboard.
void TypeInto(const char* Field, const QString& Text) {
    FocusByClick(CardControl(Field));
    X11::Key(QStringLiteral("Home shift+End"));
    X11::Type(Text);
}

// A click on a button of the tool bar that opens a message box: sent from the event loop, so
// that the step's check sees the box come.
void ClickToolButtonLater(int Index) {
    QTimer::singleShot(0, [Index] { ClickToolButton(Index); });
}

// The message shown (a screenshot of it taken), then closed by Return.
std::vector<TX11Step> Told(const QString& Text, const char* Picture) {
    return {{"the message shown", [] {}, [Text] { return MessageBoxShown(Text); }},
            {"screenshot of the message", [Picture] { Shot(Picture); }, [] { return true; }},
            {"return closes it",
             [] {
                 X11::KeyClosing(QStringLiteral("Return"),
                                 [] { return !QApplication::activeModalWidget(); });
             },
             [] { return !QApplication::activeModalWidget(); }}};
}

// The card closed with nothing left to save: nothing asked.
TX11Step ClosedWithoutAQuestion() {
    return {"closed without a question", [] { QTimer::singleShot(0, [] { CardForm->Close(); }); },
            [] { return !CardForm && !QApplication::activeModalWidget(); }};
}

// The rest of an appointment's row typed after its date: Tab, the subdivision and the position
// by the first letters of their names, Tab over the category, grade and class, the salary.
void TypeAppointmentAfterDate(const QString& Subdivision, const QString& Position,
                              const QString& Salary) {
    X11::Key(QStringLiteral("Tab"));
    X11::Type(Subdivision);
    X11::Key(QStringLiteral("Tab"));
    X11::Type(Position);
    X11::Key(QStringLiteral("Tab Tab Tab Tab"));
    X11::Type(Salary);
}

// Whether the appointment being typed holds a subdivision, a position and this salary in its
// editor.
bool AppointmentTyped(const QString& Salary) {
    return !FieldText(DM->IBnazn, "KODP_4").isEmpty() &&
           !FieldText(DM->IBnazn, "CPROF_3").isEmpty() &&
           CardForm->DBGridEh3->GetSelectedField() ==
               DM->IBnazn->FieldByName(QStringLiteral("OKLAD")) &&
           Editing(CardForm->DBGridEh3) == Salary;
}

// A new row begun in a detail grid of the card (appointments or children) of an employee who
// has rows: its tab clicked, a click on the first cell of the grid's first row, then "+" on
// the tool bar.
TX11Step NewDetailRow(const char* Name, int Tab, TDBGridEh* TCardForm::*Grid, TDataSet* D) {
    return {Name,
            [Tab, Grid] {
                ClickCardTab(Tab);
                X11::WaitFor([Tab] { return CardForm->PageControl1->GetActivePageIndex() == Tab; });
                ClickInto(CardForm->*Grid, 1, 1);
                ClickToolButton(5);
            },
            [Grid, D] {
                return D->GetState() == dsInsert && (CardForm->*Grid)->GetSelectedIndex() == 0;
            }};
}

// The list's row (1 the first shown) of the employee with this number.
int ListRowOf(const QString& Tab) {
    TDataSet* q = DM->IBQuery;
    const TBookmark at = q->GetBookmark();
    q->DisableControls();
    int row = 0, n = 1;
    for (q->First(); !q->GetEof() && row == 0; q->Next(), ++n)
        if (FieldText(q, "TAB") == Tab) row = n;
    q->GotoBookmark(at);
    q->EnableControls();
    return row;
}

// The numbers of the first employees of the list, in its order.
QStringList FirstNumbers(int Count) {
    QStringList out;
    TDataSet* q = DM->IBQuery;
    const TBookmark at = q->GetBookmark();
    q->DisableControls();
    for (q->First(); !q->GetEof() && out.size() < Count; q->Next())
        out << FieldText(q, "TAB");
    q->GotoBookmark(at);
    q->EnableControls();
    return out;
}

// The cards: "+", the surname "Дубль" and another employee's number typed; on «Призначення» a
// click into the empty grid and "+": the card is saved first and refused for the number,
// no row begun, nothing written. A free number typed over it on «Основні дані»,
// the appointment typed: the card was stored as the row began, its grid shows only the row typed;
// ✓ stores it; «Родина» shows none of the other employee's children, whose rows are as they were.
TEST_F(OneSaveX11, ANewCardGivenATakenNumberIsRefusedBeforeItsFirstRowAndShowsOnlyItsOwnRows) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TUnansweredBoxes unanswered;
    // the employee with the most appointments of those with children
    const QString other = Read(QStringLiteral(
        "select first 1 TAB from KADR k where exists (select 1 from KIDS where KID_TAB = k.TAB) "
        "order by (select count(*) from NAZN where TAB2 = k.TAB) desc, TAB"));
    const QString before = RowsOf(other);
    const QString cards = Read(QStringLiteral("select count(*) from KADR"));
    const QString free = QStringLiteral("77702");
    ASSERT_TRUE(before.section(u'|', 0, 0).contains(u';')) << before.toStdString();
    ASSERT_EQ(Count("KADR", "TAB", free).toStdString(), "0");
    const auto otherAsBefore = [&] { return RowsOf(other) == before; };
    const auto nothingWritten = [&] {
        return otherAsBefore() && Read(QStringLiteral("select count(*) from KADR")) == cards &&
               Read(QStringLiteral("select count(*) from KADR where FAMILY = 'Дубль'")) ==
                   QStringLiteral("0");
    };
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"a click into the list", [] { FocusByClick(CardForm->DBGridEh1); },
              [] { return CardForm->DBGridEh1->Focused() && CardForm->DBGridEh3; }},
             {"+ begins a new employee, the keyboard in the surname", [] { ClickToolButton(5); },
              [] { return DM->IBQuery->GetState() == dsInsert && CardForm->DBEdit1->Focused(); }},
             {"the surname and the other employee's number typed",
              [&] {
                  X11::Type(QStringLiteral("Дубль"));
                  TypeInto("TAB", other);
              },
              [&] {
                  return CardForm->DBEdit1->GetText() == QStringLiteral("Дубль") &&
                         CardControl("TAB")->GetText() == other;
              }},
             {"a click on «Призначення»: no rows", [] { ClickCardTab(6); },
              [] {
                  return CardForm->PageControl1->GetActivePageIndex() == 6 &&
                         RowsShown(CardForm->DBGridEh3) == 0;
              }},
             {"a click into the grid, + on the tool bar: refused for the number",
              [] {
                  ClickInto(CardForm->DBGridEh3, 1, 1);
                  ClickToolButtonLater(5);
              },
              [] { return MessageBoxShown(TakenNumber); }},
         },
         Told(TakenNumber, "one-save-taken-refused"),
         {
             {"nothing written, no row begun, the new card waits", [] {},
              [&] {
                  return nothingWritten() && DM->HasUnsavedChange(DM->IBQuery) &&
                         DM->IBnazn->GetState() != dsInsert &&
                         RowsShown(CardForm->DBGridEh3) == 0 &&
                         FieldText(DM->IBQuery, "FAMILY") == QStringLiteral("Дубль");
              }},
             {"screenshot after the refusal", [] { Shot("one-save-taken-number"); },
              [] { return true; }},
             {"a click on «Основні дані», a free number typed over the taken one",
              [&] {
                  ClickCardTab(0);
                  X11::WaitFor([] { return CardForm->PageControl1->GetActivePageIndex() == 0; });
                  TypeInto("TAB", free);
              },
              [&] {
                  return CardForm->PageControl1->GetActivePageIndex() == 0 &&
                         CardControl("TAB")->GetText() == free;
              }},
             {"«Призначення», a click into the grid, a date typed: the card stored first",
              [] {
                  ClickCardTab(6);
                  X11::WaitFor([] { return CardForm->PageControl1->GetActivePageIndex() == 6; });
                  ClickInto(CardForm->DBGridEh3, 1, 1);
                  X11::Key(DateKeys(QStringLiteral("01.03.2024")));
              },
              [&] {
                  return !QApplication::activeModalWidget() && DM->IBnazn->GetState() == dsInsert &&
                         Count("KADR", "TAB", free) == QStringLiteral("1") &&
                         Count("NAZN", "TAB2", free) == QStringLiteral("0") && otherAsBefore();
              }},
             {"its subdivision, position and salary typed: only this row shown",
              [] {
                  TypeAppointmentAfterDate(QStringLiteral("Цех"), QStringLiteral("Токар"),
                                           QStringLiteral("7000"));
              },
              [] {
                  return AppointmentTyped(QStringLiteral("7000")) &&
                         RowsShown(CardForm->DBGridEh3) == 1;
              }},
             {"screenshot of the new card's appointment", [] { Shot("one-save-taken-nazn"); },
              [] { return true; }},
             {"✓ stores it", [] { ClickToolButton(9); },
              [&] {
                  return !QApplication::activeModalWidget() && DM->IBnazn->GetState() == dsBrowse &&
                         Read(QStringLiteral("select count(*) from NAZN where TAB2 = '%1' and "
                                             "OKLAD = 7000")
                                  .arg(free)) == QStringLiteral("1");
              }},
             {"«Родина»: none of the other employee's children", [] { ClickCardTab(5); },
              [] {
                  return CardForm->PageControl1->GetActivePageIndex() == 5 &&
                         RowsShown(CardForm->DBGridEh2) == 0;
              }},
             {"screenshot of the new card's children", [] { Shot("one-save-taken-kids"); },
              [] { return true; }},
             {"the other employee's rows as they were", [] {}, otherAsBefore},
             ClosedWithoutAQuestion(),
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("one-save-failure"); }), 0);
    EXPECT_EQ(RowsOf(other).toStdString(), before.toStdString());
    if (CardForm) CardForm->Close();
}

// A new employee begun, its number typed, an appointment typed into its grid, then a click on
// another employee in the list: the card was stored as its first row began, the appointment is
// stored as the list moves, nothing asked; the card carries the appointment's salary and the
// employee clicked is current.
TEST_F(OneSaveX11, ANewEmployeeIsStoredAsItsFirstRowBeginsAndTheRowAsTheListMoves) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TUnansweredBoxes unanswered;
    const QString tab = QStringLiteral("77701");
    ASSERT_EQ(Count("KADR", "TAB", tab).toStdString(), "0");
    QString clicked;
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"a click on the first employee of the list",
              [&] { ClickCell(CardForm->DBGridEh1, 1, 1); },
              [&] { return CardForm->DBGridEh1->Focused() && CardForm->DBGridEh3; }},
             {"+ begins a new employee above it", [] { ClickToolButton(5); },
              [] {
                  return DM->IBQuery->GetState() == dsInsert && CardForm->DBEdit1->Focused() &&
                         CardForm->DBGridEh1->GetRow() == 1;
              }},
             {"the surname and a new number typed",
              [&] {
                  X11::Type(QStringLiteral("Новенька"));
                  TypeInto("TAB", tab);
              },
              [&] {
                  return CardControl("TAB")->GetText() == tab &&
                         Count("KADR", "TAB", tab) == QStringLiteral("0");
              }},
             {"a click on «Призначення», into the grid, a date typed: the card stored",
              [] {
                  ClickCardTab(6);
                  X11::WaitFor([] { return CardForm->PageControl1->GetActivePageIndex() == 6; });
                  ClickInto(CardForm->DBGridEh3, 1, 1);
                  X11::Key(DateKeys(QStringLiteral("01.03.2024")));
              },
              [&] {
                  return !QApplication::activeModalWidget() && DM->IBnazn->GetState() == dsInsert &&
                         Read(
                             QStringLiteral("select FAMILY from KADR where TAB = '%1'").arg(tab)) ==
                             QStringLiteral("Новенька") &&
                         Count("NAZN", "TAB2", tab) == QStringLiteral("0");
              }},
             {"the rest of the appointment typed",
              [] {
                  TypeAppointmentAfterDate(QStringLiteral("Цех"), QStringLiteral("Токар"),
                                           QStringLiteral("12500"));
              },
              [] { return AppointmentTyped(QStringLiteral("12500")); }},
             {"screenshot of the new employee's appointment", [] { Shot("one-save-new-typed"); },
              [] { return true; }},
             {"a click on another employee: the appointment stored, nothing asked",
              [&] {
                  int row = 4;
                  clicked = ListNumberAtRow(row);
                  if (clicked == tab) clicked = ListNumberAtRow(++row);
                  ClickCell(CardForm->DBGridEh1, 1, row);
              },
              [&] {
                  return !QApplication::activeModalWidget() &&
                         DM->IBQuery->GetState() == dsBrowse &&
                         DM->IBnazn->GetState() == dsBrowse &&
                         FieldText(DM->IBQuery, "TAB") == clicked &&
                         Read(QStringLiteral("select count(*) from NAZN where TAB2 = '%1' and "
                                             "OKLAD = 12500")
                                  .arg(tab)) == QStringLiteral("1") &&
                         Read(QStringLiteral("select cast(OKLAD as varchar(20)) from KADR where "
                                             "TAB = '%1'")
                                  .arg(tab)) == QStringLiteral("12500.00");
              }},
             {"screenshot after the click", [] { Shot("one-save-new-stored"); },
              [] { return true; }},
             ClosedWithoutAQuestion(),
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("one-save-failure"); }), 0);
    EXPECT_EQ(Count("NAZN", "TAB2", tab).toStdString(), "1");
    if (CardForm) CardForm->Close();
}

// An existing employee, a new latest appointment in another subdivision and position
// and a child typed, nothing of the card; the window closed by the tool bar's button and the
// question answered "Так": the card's subdivision, position and salary in the database are the
// appointment's, and the child is stored.
TEST_F(OneSaveX11, ANewLatestAppointmentSavedWithAChildByYesReachesTheCard) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TUnansweredBoxes unanswered;
    // an employee working now, with children, neither in the laboratory nor an economist
    const QString tab = Read(QStringLiteral(
        "select first 1 k.TAB from KADR k join PODR p on p.KODP = k.KODP_2 join PROF f on "
        "f.CODPROF = k.CPROF where p.NAIPODR not starting with 'Лаб' and f.NAMPROF <> "
        "'Економіст' and k.ENDEND is null and exists (select 1 from KIDS where KID_TAB = k.TAB) "
        "order by k.TAB"));
    ASSERT_NE(tab.toStdString(), "<none>");
    ASSERT_EQ(Read(QStringLiteral("select count(*) from NAZN where TAB2 = '%1' and NAZ_DATE >= "
                                  "'2024-03-12'")
                       .arg(tab))
                  .toInt(),
              0);
    const QString card = QStringLiteral("select KODP_2 || ' ' || CPROF || ' ' || "
                                        "cast(OKLAD as varchar(20)) from KADR where TAB = '%1'")
                             .arg(tab);
    const QString cardBefore = Read(card);
    const QString kids = Count("KIDS", "KID_TAB", tab);
    const QString latest =
        QStringLiteral("select KODP_4 || ' ' || CPROF_3 || ' ' || cast(OKLAD as varchar(20)) from "
                       "NAZN where TAB2 = '%1' and NAZ_DATE = '2024-03-12'")
            .arg(tab);
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"a click on the employee in the list",
              [&] { ClickCell(CardForm->DBGridEh1, 1, ListRowOf(tab)); },
              [&] { return FieldText(DM->IBQuery, "TAB") == tab && CardForm->DBGridEh3; }},
             NewDetailRow("on «Призначення» a click into the grid, + begins an appointment", 6,
                          &TCardForm::DBGridEh3, DM->IBnazn),
             {"the latest date, the laboratory, an economist and the salary typed",
              [] {
                  X11::Key(DateKeys(QStringLiteral("12.03.2024")));
                  TypeAppointmentAfterDate(QStringLiteral("Лаб"), QStringLiteral("Економ"),
                                           QStringLiteral("31000"));
              },
              [] {
                  return AppointmentTyped(QStringLiteral("31000")) &&
                         FieldText(DM->IBnazn, "L_KODP") == QStringLiteral("Лабораторія") &&
                         FieldText(DM->IBnazn, "L_CPROF") == QStringLiteral("Економіст");
              }},
             {"screenshot of the appointment", [] { Shot("one-save-yes-nazn"); },
              [] { return true; }},
             NewDetailRow("on «Родина» a click into the grid, + begins a child", 5,
                          &TCardForm::DBGridEh2, DM->IBkids),
             {"the child's name typed", [] { X11::Type(QStringLiteral("Ярина")); },
              [] { return Editing(CardForm->DBGridEh2) == QStringLiteral("Ярина"); }},
             {"screenshot of the child", [] { Shot("one-save-yes-kid"); }, [] { return true; }},
             {"nothing written yet", [] {},
              [&] {
                  return Read(card) == cardBefore && Count("KIDS", "KID_TAB", tab) == kids &&
                         Read(latest) == QStringLiteral("<none>");
              }},
             {"the window's close button on the tool bar asks once, naming both",
              [] { ClickButtonOn(MainForm->ToolBar1, MainForm->ToolBar1->GetButtons(4)); },
              [] {
                  return BoxText().startsWith(Question) &&
                         BoxText().contains(QStringLiteral("призначення")) &&
                         BoxText().contains(QStringLiteral("дит"));
              }},
             {"screenshot of the question", [] { Shot("one-save-yes-question"); },
              [] { return true; }},
             {"«Так»: saved and closed, nothing asked again",
              [] { ClickMessageBoxButton(QStringLiteral("Так")); },
              [] { return !CardForm && !QApplication::activeModalWidget(); }},
             {"the card carries the appointment, the child stored", [] {},
              [&] {
                  return Read(latest).endsWith(QStringLiteral(" 31000.00")) &&
                         Read(card) == Read(latest) &&
                         Count("KIDS", "KID_TAB", tab).toInt() == kids.toInt() + 1 &&
                         Read(QStringLiteral("select count(*) from KIDS where KID_TAB = '%1' and "
                                             "KID_NAME = 'Ярина'")
                                  .arg(tab)) == QStringLiteral("1");
              }},
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("one-save-failure"); }), 0);
    EXPECT_NE(Read(card).toStdString(), cardBefore.toStdString());
    if (CardForm) CardForm->Close();
}

// The subdivisions: a new subdivision given a taken code, refused by ✓; its groups' grid shows
// none of the other subdivision's groups; a group's name typed there is refused for the same
// code before the group begins, so no group is stored under the subdivision whose code was
// taken; closed with "Ні", nothing stored.
TEST_F(OneSaveX11, ARefusedSubdivisionIsRefusedAgainBeforeAGroupBeginsUnderIt) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TUnansweredBoxes unanswered;
    const QString groupsOfTaken =
        QStringLiteral("select list(KODG || ' ' || NAIGR, ';') from (select * from PGROUP where "
                       "KODP_1 = 7 order by KODG)");
    const QString groupsBefore = Read(groupsOfTaken);
    const QString subdivisions = Read(QStringLiteral("select count(*) from PODR"));
    const QString groups = Read(QStringLiteral("select count(*) from PGROUP"));
    ASSERT_GT(Read(QStringLiteral("select count(*) from PGROUP where KODP_1 = 7")).toInt(), 0);
    const auto nothingStored = [&] {
        return Read(groupsOfTaken) == groupsBefore &&
               Read(QStringLiteral("select count(*) from PODR")) == subdivisions &&
               Read(QStringLiteral("select count(*) from PGROUP")) == groups &&
               Read(QStringLiteral("select count(*) from PODR where NAIPODR = 'Двійник'")) ==
                   QStringLiteral("0");
    };
    std::vector<TX11Step> steps = Join(
        {{
             {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
             {"up three times and return open the subdivisions",
              [] { MenuKeys("Up Up Up Return"); },
              [] {
                  return PodrForm && PodrForm->GetHandle()->isVisible() && DM->IBgroup->GetActive();
              },
              true},
             {"a click gives the subdivisions' grid the keyboard",
              [] { ClickCell(PodrForm->DBGridEh1, 1, 1); },
              [] { return PodrForm->DBGridEh1->Focused(); }},
             {"Insert begins a subdivision", [] { MenuKeys("Insert"); },
              [] { return DM->IBpodr->GetState() == dsInsert; }},
             {"the taken code 7, Tab, the name typed",
              [] {
                  X11::Type(QStringLiteral("7"));
                  X11::Key(QStringLiteral("Tab"));
                  X11::Type(QStringLiteral("Двійник"));
              },
              [] { return Editing(PodrForm->DBGridEh1) == QStringLiteral("Двійник"); }},
             {"✓ is refused for the code", [] { ClickToolButtonLater(9); },
              [] { return MessageBoxShown(TakenCode); }},
         },
         Told(TakenCode, "one-save-podr-refused"),
         {
             {"nothing stored; the subdivision waits, its groups' grid empty", [] {},
              [&] {
                  return nothingStored() && DM->IBpodr->UpdatesPending() &&
                         RowsShown(PodrForm->DBGridEh2) == 0;
              }},
             {"a click into the groups' grid, a group's name typed: refused for the code",
              [] {
                  QTimer::singleShot(0, [] {
                      ClickCell(PodrForm->DBGridEh2, 2, 1);
                      X11::Type(QStringLiteral("НоваГрупа"));
                  });
              },
              [] { return MessageBoxShown(TakenCode); }},
         },
         Told(TakenCode, "one-save-podr-refused-again"),
         {
             {"nothing stored, no group begun, the subdivision waits", [] {},
              [&] {
                  return nothingStored() && DM->IBgroup->GetState() != dsInsert &&
                         RowsShown(PodrForm->DBGridEh2) == 0 &&
                         FieldText(DM->IBpodr, "NAIPODR") == QStringLiteral("Двійник");
              }},
             {"screenshot after the refusal", [] { Shot("one-save-podr-waiting"); },
              [] { return true; }},
             {"closing asks", [] { QTimer::singleShot(0, [] { PodrForm->Close(); }); },
              [] { return BoxText().startsWith(Question); }},
             {"«Ні» drops it and closes", [] { ClickMessageBoxButton(QStringLiteral("Ні")); },
              [] { return !PodrForm && !QApplication::activeModalWidget(); }},
             {"nothing stored", [] {}, nothingStored},
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("one-save-failure"); }), 0);
    EXPECT_EQ(Read(groupsOfTaken).toStdString(), groupsBefore.toStdString());
    if (PodrForm) PodrForm->Close();
}

// On a private Firebird server: officer B adds an appointment with the salary 30000;
// officer A, another client, changes the same employee's card first; B's ✓ is refused in words
// and stores nothing of it; B presses "Оновити" and answers "Так" to reading the data again
// without it, types the appointment again and ✓ stores it
// once, the card carrying its salary beside A's change.
TEST_F(OneSaveX11, AnAppointmentRefusedWithItsCardOnAServerIsStoredOnceWhenMadeAgain) {
    TPrivateServer server;
    if (!server.Start())
        GTEST_SKIP() << "no private Firebird server: " << server.Reason.toStdString();
    TProgramOnX11 program(0);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(ProgramOnServer(server, 20));
    TUnansweredBoxes unanswered;
    const QString tab = Read(QStringLiteral(
        "select first 1 TAB from KADR k where ENDEND is null and exists (select 1 from NAZN "
        "where TAB2 = k.TAB) order by TAB desc"));
    const QString appointments = Count("NAZN", "TAB2", tab);
    const QString salary =
        QStringLiteral("select cast(OKLAD as varchar(20)) from KADR where TAB = '%1'").arg(tab);
    const QString salaryBefore = Read(salary);
    ASSERT_NE(salaryBefore.toStdString(), "30000.00");
    const auto typeAppointment = [](const char* Name) {
        return std::vector<TX11Step>{NewDetailRow(Name, 6, &TCardForm::DBGridEh3, DM->IBnazn),
                                     {"the latest date and the salary 30000 typed",
                                      [] {
                                          X11::Key(DateKeys(QStringLiteral("12.03.2024")));
                                          X11::Key(QStringLiteral("Tab Tab Tab Tab Tab Tab"));
                                          X11::Type(QStringLiteral("30000"));
                                      },
                                      [] { return AppointmentTyped(QStringLiteral("30000")); }}};
    };
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {{"B clicks the employee in the list",
           [&] { ClickCell(CardForm->DBGridEh1, 1, ListRowOf(tab)); },
           [&] { return FieldText(DM->IBQuery, "TAB") == tab && CardForm->DBGridEh3; }}},
         typeAppointment("B: on «Призначення» a click into the grid, + begins an appointment"),
         {{"screenshot of B's appointment", [] { Shot("one-save-server-typed"); },
           [] { return true; }},
          {"A changes the employee's telephone first",
           [&] {
               ExecElsewhere(
                   FullNameSvr,
                   QStringLiteral("update KADR set TEL = '555-01' where TAB = '%1'").arg(tab));
           },
           [] { return true; }},
          {"B's ✓ is refused in words", [] { ClickToolButtonLater(9); },
           [] { return MessageBoxShown(Conflict); }}},
         Told(Conflict, "one-save-server-refused"),
         {{"nothing of B's stored", [] {},
           [&] {
               return Count("NAZN", "TAB2", tab) == appointments && Read(salary) == salaryBefore;
           }},
          {"B presses «Оновити»: asked whether to read the data again without the change",
           [] { ClickToolButtonLater(12); }, [] { return MessageBoxShown(DropQuestion); }},
          {"«Так»: the same employee with A's change, B's appointment dropped",
           [] { ClickMessageBoxButton(QStringLiteral("Так")); },
           [&] {
               return !QApplication::activeModalWidget() && FieldText(DM->IBQuery, "TAB") == tab &&
                      FieldText(DM->IBQuery, "TEL") == QStringLiteral("555-01") &&
                      DM->PendingDataSets().empty() && DM->IBnazn->GetState() == dsBrowse &&
                      QString::number(DM->IBnazn->RecordCount()) == appointments;
           }},
          {"screenshot after «Оновити»", [] { Shot("one-save-server-refreshed"); },
           [] { return true; }}},
         typeAppointment("B: a click into the grid again, + begins the appointment again"),
         {{"B's ✓ stores it once, the card carrying its salary", [] { ClickToolButton(9); },
           [&] {
               return !QApplication::activeModalWidget() &&
                      Count("NAZN", "TAB2", tab).toInt() == appointments.toInt() + 1 &&
                      Read(QStringLiteral("select count(*) from NAZN where TAB2 = '%1' and "
                                          "NAZ_DATE = '2024-03-12' and OKLAD = 30000")
                               .arg(tab)) == QStringLiteral("1") &&
                      Read(QStringLiteral("select cast(OKLAD as varchar(20)) || ' ' || TEL from "
                                          "KADR where TAB = '%1'")
                               .arg(tab)) == QStringLiteral("30000.00 555-01");
           }},
          {"screenshot of the save", [] { Shot("one-save-server-stored"); }, [] { return true; }},
          ClosedWithoutAQuestion()}});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("one-save-failure"); }), 0);
    EXPECT_EQ(Count("NAZN", "TAB2", tab).toInt(), appointments.toInt() + 1);
    if (CardForm) CardForm->Close();
}

// A new card with nothing typed into it: a date typed into its appointments' grid begins no row
// and says in words that the card comes first; ✗ drops the card and the employee under it shows
// their own appointments. Then another officer deletes that employee while an appointment is
// typed for them: ✓ is refused in words, nothing is written for nobody, and «Оновити», once the
// change is given up, tells the record is gone.
TEST_F(OneSaveX11, AnUntouchedNewCardBeginsNoRowAndRowsOfADeletedOneAreRefused) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TUnansweredBoxes unanswered;
    const QString cards = Read(QStringLiteral("select count(*) from KADR"));
    const QString dated = QStringLiteral("select count(*) from NAZN where NAZ_DATE = '%1'");
    const QString before = Read(dated.arg(QStringLiteral("2021-04-08")));
    const QString cardFirst = QStringLiteral("Спершу введіть табельний номер і прізвище нового");
    const auto nothingWritten = [&] {
        return Read(QStringLiteral("select count(*) from KADR")) == cards &&
               Read(dated.arg(QStringLiteral("2021-04-08"))) == before;
    };
    QString first;
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {{"a click on the first employee, + begins a new one above",
           [&] {
               first = FirstNumbers(1).value(0);
               ClickCell(CardForm->DBGridEh1, 1, 1);
               X11::WaitFor([] { return CardForm->DBGridEh1->Focused(); });
               ClickToolButton(5);
           },
           [] { return DM->IBQuery->GetState() == dsInsert; }},
          {"on «Призначення» a click into the grid, a date typed with dots, Tab: told in words",
           [] {
               ClickCardTab(6);
               X11::WaitFor([] { return CardForm->PageControl1->GetActivePageIndex() == 6; });
               QTimer::singleShot(0, [] {
                   ClickCell(CardForm->DBGridEh3, 1, 1);
                   X11::Key(DateKeys(QStringLiteral("08.04.2021")) + QStringLiteral(" Tab"));
               });
           },
           [&] { return MessageBoxShown(cardFirst); }}},
         Told(cardFirst, "one-save-untouched-card"),
         {{"no row begun, nothing written", [] {},
           [&] {
               return DM->IBQuery->GetState() == dsInsert && DM->IBnazn->GetState() != dsInsert &&
                      RowsShown(CardForm->DBGridEh3) == 0 && nothingWritten();
           }},
          {"✗ drops the card", [] { ClickToolButton(10); },
           [&] {
               return !QApplication::activeModalWidget() && DM->IBQuery->GetState() == dsBrowse &&
                      DM->PendingDataSets().empty() && FieldText(DM->IBQuery, "TAB") == first;
           }},
          {"the employee under it shows their own appointments", [] { ClickCardTab(6); },
           [&] {
               return CardForm->PageControl1->GetActivePageIndex() == 6 &&
                      QString::number(RowsShown(CardForm->DBGridEh3)) ==
                          Count("NAZN", "TAB2", first) &&
                      nothingWritten();
           }},
          NewDetailRow("a click into the grid, + begins an appointment", 6, &TCardForm::DBGridEh3,
                       DM->IBnazn),
          {"a date typed with dots, Tab",
           [] {
               X11::Key(DateKeys(QStringLiteral("05.03.2026")));
               X11::Key(QStringLiteral("Tab"));
           },
           [] { return FieldText(DM->IBnazn, "NAZ_DATE") == QStringLiteral("05.03.2026"); }},
          {"another officer deletes the employee with the rows",
           [&] {
               for (const char* table : {"NAZN where TAB2", "KIDS where KID_TAB", "KADR where TAB"})
                   ExecElsewhere(FullNameSvr, QStringLiteral("delete from %1 = '%2'")
                                                  .arg(QString::fromLatin1(table), first));
           },
           [] { return true; }},
          {"✓ is refused in words", [] { ClickToolButtonLater(9); },
           [] { return MessageBoxShown(Conflict); }}},
         Told(Conflict, "one-save-deleted-refused"),
         {{"nothing written for nobody", [] {},
           [&] {
               return Count("NAZN", "TAB2", first) == QStringLiteral("0") &&
                      Read(dated.arg(QStringLiteral("2026-03-05"))) == QStringLiteral("0");
           }},
          {"«Оновити» asks whether to read the data again without the appointment",
           [] { ClickToolButtonLater(12); }, [] { return MessageBoxShown(DropQuestion); }},
          {"«Так»: the record is gone, in words",
           [] { QTimer::singleShot(0, [] { ClickMessageBoxButton(QStringLiteral("Так")); }); },
           [] { return BoxText().startsWith(QStringLiteral("Запису, на якому ви стояли")); }},
          {"screenshot of the message", [] { Shot("one-save-deleted-gone"); }, [] { return true; }},
          {"return closes it, another employee current, nothing waits",
           [] {
               X11::KeyClosing(QStringLiteral("Return"),
                               [] { return !QApplication::activeModalWidget(); });
           },
           [&] {
               return !QApplication::activeModalWidget() && DM->PendingDataSets().empty() &&
                      FieldText(DM->IBQuery, "TAB") != first &&
                      Count("NAZN", "TAB2", first) == QStringLiteral("0");
           }},
          ClosedWithoutAQuestion()}});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("one-save-failure"); }), 0);
    if (CardForm) CardForm->Close();
}

// An employee with appointments and children deleted by "−" and "Так": the question names what
// goes with the card, and none of his rows stays in the database. "+", a new card given his
// number and ✓: its «Призначення» and «Родина» show no rows, and the database holds none under
// the number.
TEST_F(OneSaveX11, ADeletedEmployeeTakesHisRowsAndANewCardGivenHisNumberShowsNone) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TUnansweredBoxes unanswered;
    const QString tab = Read(QStringLiteral(
        "select first 1 TAB from KADR k where exists (select 1 from KIDS where KID_TAB = k.TAB) "
        "and (select count(*) from NAZN where TAB2 = k.TAB) > 1 order by TAB desc"));
    ASSERT_NE(tab.toStdString(), "<none>");
    const auto rowsUnder = [&] {
        return Count("NAZN", "TAB2", tab).toInt() + Count("KIDS", "KID_TAB", tab).toInt();
    };
    ASSERT_GT(rowsUnder(), 2);
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {{"a click on the employee in the list",
           [&] { ClickCell(CardForm->DBGridEh1, 1, ListRowOf(tab)); },
           [&] { return FieldText(DM->IBQuery, "TAB") == tab && CardForm->DBGridEh1->Focused(); }},
          {"«−» asks, naming what goes with the card", [] { ClickToolButtonLater(6); },
           [] {
               return BoxText().startsWith(QStringLiteral("Ви дійсно бажаєте видалити запис?")) &&
                      BoxText().contains(QStringLiteral("призначення")) &&
                      BoxText().contains(QStringLiteral("діт"));
           }},
          {"screenshot of the question", [] { Shot("one-save-delete-question"); },
           [] { return true; }},
          {"«Так»: the card and all his rows gone",
           [] { ClickMessageBoxButton(QStringLiteral("Так")); },
           [&] {
               return !QApplication::activeModalWidget() && FieldText(DM->IBQuery, "TAB") != tab &&
                      Count("KADR", "TAB", tab) == QStringLiteral("0") && rowsUnder() == 0;
           }},
          {"+ begins a new employee, the surname typed",
           [] {
               FocusByClick(CardForm->DBGridEh1);
               ClickToolButton(5);
               X11::WaitFor([] { return CardForm->DBEdit1->Focused(); });
               X11::Type(QStringLiteral("Наступник"));
           },
           [] {
               return DM->IBQuery->GetState() == dsInsert &&
                      CardForm->DBEdit1->GetText() == QStringLiteral("Наступник");
           }},
          {"his number typed, ✓ stores the card, nothing asked",
           [&] {
               TypeInto("TAB", tab);
               ClickToolButton(9);
           },
           [&] {
               return !QApplication::activeModalWidget() && DM->IBQuery->GetState() == dsBrowse &&
                      Read(QStringLiteral("select FAMILY from KADR where TAB = '%1'").arg(tab)) ==
                          QStringLiteral("Наступник");
           }},
          {"«Призначення» shows no rows", [] { ClickCardTab(6); },
           [] {
               return CardForm->PageControl1->GetActivePageIndex() == 6 &&
                      RowsShown(CardForm->DBGridEh3) == 0;
           }},
          {"screenshot of the new card's appointments", [] { Shot("one-save-successor-nazn"); },
           [] { return true; }},
          {"«Родина» shows no rows", [] { ClickCardTab(5); },
           [] {
               return CardForm->PageControl1->GetActivePageIndex() == 5 &&
                      RowsShown(CardForm->DBGridEh2) == 0;
           }},
          {"none in the database under the number", [] {}, [&] { return rowsUnder() == 0; }},
          ClosedWithoutAQuestion()}});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("one-save-failure"); }), 0);
    EXPECT_EQ(rowsUnder(), 0);
    if (CardForm) CardForm->Close();
}

} // namespace
