// Two officers on one database of a Firebird server, on a real X server: officer B works in the
// program; officer A, another client, changes the record B stands on first. B's change of it is
// refused in words ("Запис змінив або видалив інший користувач. Оновіть дані і повторіть
// зміну."), B presses "Оновити" on the tool bar and answers "Так" to reading the data again without
// the change, and the window stays on that record, wherever in its list B stood (in the middle of
// the rows shown, and a page further down), showing A's change; B's change made again is stored.
// The same in the subdivisions. A Firebird server of the test's own (cmake/firebird.sh), the
// database owned by its second user, OFFICER.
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

#include <QTimer>

namespace {

class TwoOfficersX11 : public X11Test {};

const QString Conflict =
    QStringLiteral("Запис змінив або видалив інший користувач. Оновіть дані і повторіть зміну.");

const QString DropQuestion = QStringLiteral("Зміни не вдалося зберегти. Оновити дані без них?");

// What officer A reads and does, over a connection of A's own.
QString Read(const QString& Sql) {
    return ReadElsewhere(FullNameSvr, Sql);
}
void Change(const QString& Sql) {
    ExecElsewhere(FullNameSvr, Sql);
}

// The data row in the middle of those a grid shows.
int middleRow(TDBGridEh* G) {
    return std::max(2, G->GetVisibleRowCount() / 2);
}

// The message of a refused change shown, and closed by Return.
std::vector<TX11Step> Refused(const char* Shot_) {
    return {{"✓ is refused in words", [] { ClickToolButton(9); },
             [] { return MessageBoxShown(Conflict); }},
            {"screenshot of the refusal", [Shot_] { Shot(Shot_); }, [] { return true; }},
            {"return closes the message",
             [] {
                 X11::KeyClosing(QStringLiteral("Return"),
                                 [] { return !QApplication::activeModalWidget(); });
             },
             [] { return !QApplication::activeModalWidget(); }}};
}

// B on a record of the card's list (neither the first nor the last it shows): A changes its
// telephone first, B's birth place is refused, "Оновити" keeps B on the record with A's telephone,
// and B's birth place typed again is stored.
std::vector<TX11Step> RefusedAndRefreshedOnTheCard(const char* Name, QString& Tab, int& Row,
                                                   const QString& Phone) {
    TWinControl* place =
        static_cast<TWinControl*>(CardForm->FieldControl(QStringLiteral("BPLACE")));
    TDBGridEh* list = CardForm->DBGridEh1;
    return Join(
        {{{"B clicks an employee in the middle of the rows shown",
           [list, &Row] {
               Row = middleRow(list);
               ClickCell(list, 1, Row);
           },
           [list, &Row, &Tab] {
               Tab = FieldText(DM->IBQuery, "TAB");
               return list->Focused() && list->GetRow() == Row;
           }},
          {"A changes the employee's telephone first",
           [&Tab, Phone] {
               Change(
                   QStringLiteral("update KADR set TEL = '%1' where TAB = '%2'").arg(Phone, Tab));
           },
           [] { return true; }},
          {"B types a birth place",
           [place] {
               FocusByClick(place);
               X11::Key(QStringLiteral("Home shift+End"));
               X11::Type(QStringLiteral("Ірпінь"));
           },
           [place] { return place->GetText() == QStringLiteral("Ірпінь"); }}},
         Refused(Name),
         {{"B presses «Оновити»: asked whether to read the data again without the change",
           [] { ClickToolButton(12); }, [] { return MessageBoxShown(DropQuestion); }},
          {"«Так»: the same employee, A's telephone, B's change dropped",
           [] { ClickMessageBoxButton(QStringLiteral("Так")); },
           [&Tab, Phone, list] {
               return FieldText(DM->IBQuery, "TAB") == Tab &&
                      FieldText(DM->IBQuery, "TEL") == Phone && !DM->IBQuery->UpdatesPending() &&
                      DM->IBQuery->GetState() == dsBrowse && list->GetDataSource() &&
                      CardForm->FieldControl(QStringLiteral("BPLACE")) &&
                      static_cast<TWinControl*>(CardForm->FieldControl(QStringLiteral("BPLACE")))
                              ->GetText() != QStringLiteral("Ірпінь");
           }},
          {"the list shows it where it stood", [] {},
           [list, &Row] { return list->GetRow() == Row; }},
          {"screenshot after «Оновити»",
           [Name] { Shot((std::string(Name) + "-refreshed").c_str()); }, [] { return true; }},
          {"B types the birth place again and ✓ stores it",
           [place] {
               FocusByClick(place);
               X11::Key(QStringLiteral("Home shift+End"));
               X11::Type(QStringLiteral("Ірпінь"));
               ClickToolButton(9);
           },
           [&Tab] {
               return !QApplication::activeModalWidget() &&
                      Read(QStringLiteral("select BPLACE || '/' || TEL from KADR where TAB = '%1'")
                               .arg(Tab))
                          .startsWith(QStringLiteral("Ірпінь/"));
           }}}});
}

TEST_F(TwoOfficersX11, ARefusedChangeRefreshedStaysOnTheSameRecordInTheCardsAndSubdivisions) {
    TPrivateServer server;
    if (!server.Start())
        GTEST_SKIP() << "no private Firebird server: " << server.Reason.toStdString();
    TProgramOnX11 program(0);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(ProgramOnServer(server, 90));

    QString tab1, tab2;
    int row1 = 0, row2 = 0, code = 0, podrRow = 0;
    std::vector<TX11Step> open = OpenCards();
    EXPECT_EQ(RunX11Steps(open, [] { Shot("officers-failure"); }), 0);
    ASSERT_TRUE(CardShown());
    std::vector<TX11Step> card = Join(
        {RefusedAndRefreshedOnTheCard("officers-card", tab1, row1, QStringLiteral("111-11-11")),
         {{"B pages down the list",
           [] {
               // (a row away from the one clicked next: two clicks in one place are a double one)
               ClickCell(CardForm->DBGridEh1, 1, 3);
               X11::WaitFor([] { return CardForm->DBGridEh1->Focused(); });
               X11::Key(QStringLiteral("Next Next"));
           },
           [] { return DM->IBQuery->GetRecNo() > CardForm->DBGridEh1->GetVisibleRowCount(); }}},
         RefusedAndRefreshedOnTheCard("officers-card-paged", tab2, row2,
                                      QStringLiteral("222-22-22")),
         {{"closed: nothing left to save, nothing asked",
           [] { QTimer::singleShot(0, [] { CardForm->Close(); }); },
           [] { return !CardForm && !QApplication::activeModalWidget(); }}}});
    EXPECT_EQ(RunX11Steps(card, [] { Shot("officers-failure"); }), 0);
    EXPECT_NE(tab1, tab2);

    TDBGridEh* podrList = nullptr;
    std::vector<TX11Step> podr = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"up three times and return open the subdivisions", [] { MenuKeys("Up Up Up Return"); },
         [&podrList] {
             if (!PodrForm || !DM->IBpodr->GetActive()) return false;
             podrList = PodrForm->DBGridEh1;
             return PodrForm->GetHandle()->isVisible();
         },
         true},
        {"B clicks the name of a subdivision in the middle of the list",
         [&] {
             podrRow = std::min(middleRow(podrList), DM->IBpodr->RecordCount() - 1);
             ClickCell(podrList, 2, podrRow);
         },
         [&] {
             code = DM->IBpodr->FieldByName(QStringLiteral("KODP"))->GetAsInteger();
             return podrList->Focused() && podrList->GetRow() == podrRow && podrRow > 1;
         }},
        {"A renames the subdivision first",
         [&] {
             Change(QStringLiteral("update PODR set NAIPODR = NAIPODR || ' (А)' where KODP = %1")
                        .arg(code));
         },
         [] { return true; }},
        {"B types a new name over it",
         [] {
             X11::Key(QStringLiteral("F2 ctrl+a"));
             X11::Type(QStringLiteral("Склад №2"));
         },
         [] { return DM->IBpodr->GetState() == dsEdit; }},
    };
    for (const TX11Step& s : Refused("officers-podr"))
        podr.push_back(s);
    podr.push_back({"B presses «Оновити»: asked whether to read the data again without the change",
                    [] { ClickToolButton(12); }, [] { return MessageBoxShown(DropQuestion); }});
    podr.push_back({"«Так»: the same subdivision, A's name, B's change dropped",
                    [] { ClickMessageBoxButton(QStringLiteral("Так")); },
                    [&] {
                        return DM->IBpodr->FieldByName(QStringLiteral("KODP"))->GetAsInteger() ==
                                   code &&
                               FieldText(DM->IBpodr, "NAIPODR").endsWith(QStringLiteral(" (А)")) &&
                               !DM->IBpodr->UpdatesPending() &&
                               DM->IBpodr->GetState() == dsBrowse && podrList->GetRow() == podrRow;
                    }});
    podr.push_back({"screenshot after «Оновити»", [] { Shot("officers-podr-refreshed"); },
                    [] { return true; }});
    podr.push_back({"closed without a question",
                    [] { QTimer::singleShot(0, [] { PodrForm->Close(); }); },
                    [] { return !PodrForm && !QApplication::activeModalWidget(); }});
    EXPECT_EQ(RunX11Steps(podr, [] { Shot("officers-failure"); }), 0);
    EXPECT_EQ(Read(QStringLiteral("select NAIPODR from PODR where KODP = %1").arg(code))
                  .endsWith(QStringLiteral(" (А)")),
              true);
    if (CardForm) CardForm->Close();
    if (PodrForm) PodrForm->Close();
}

} // namespace
