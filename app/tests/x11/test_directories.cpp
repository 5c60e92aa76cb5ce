// The directory windows on a real X server over generated data: each opened from the
// personnel menu by the keyboard, a new position begun by Insert in the list and its Cyrillic
// name (an apostrophe in it) typed into the panel, the window closed with the save question
// answered, and the position found when the window is opened again.
#include "AppTestSupport.h"
#include "Clock.h"
#include "DMUnit.h"
#include "Dates.h"
#include "DepartUnit.h"
#include "Dialogs.h"
#include "FillDb.h"
#include "FirstRun.h"
#include "IBQuery.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "PodrUnit.h"
#include "ProfUnit.h"
#include "Scenario.h"
#include "Startup.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QTemporaryDir>
#include <QTimer>

namespace {

bool shown(TForm* F, TDataSet* D) {
    return F && F->GetHandle()->isVisible() && D->GetActive();
}

// Clicks the personnel menu's caption on the menu bar, the mouse's way to the menu. Sent
// without waiting: the menu runs its own loop.
void clickPersonnelMenu() {
    TToolButton* b = MainForm->rMenuBar1->GetButtons(0);
    const TPoint p = b->ClientToScreen(TPoint{b->GetWidth() / 2, b->GetHeight() / 2});
    X11Tool({QStringLiteral("mousemove"), QString::number(p.X), QString::number(p.Y),
             QStringLiteral("click"), QStringLiteral("1")});
}

class DirectoriesX11 : public X11Test {};

// The subdivisions opened from the personnel menu by its keys, and a click that gives their grid
// the keyboard.
std::vector<TX11Step> OpenSubdivisions() {
    return {{"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
             [] { return MenuShown(); }},
            {"up three times and return open the subdivisions", [] { MenuKeys("Up Up Up Return"); },
             [] { return shown(PodrForm, DM->IBgroup); }, true},
            {"a click gives the subdivisions' grid the keyboard",
             [] {
                 if (PodrForm) X11ClickAt(PodrForm->DBGridEh1, 60, 30);
             },
             [] { return PodrForm && PodrForm->DBGridEh1->Focused(); }}};
}

TEST_F(DirectoriesX11, APositionTypedInCyrillicIsSavedOnCloseAndFoundAgain) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());

    const QString name = QStringLiteral("Прес-секретар зв'язків");
    // The last three entries of the personnel menu, reached upwards from its first one.
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"up three times and return open the subdivisions", [] { MenuKeys("Up Up Up Return"); },
         [] { return shown(PodrForm, DM->IBgroup); }, true},
        {"screenshot of the subdivisions", [] { Shot("dir-podr"); }, [] { return true; }},
        // the subdivisions' grid holds the keyboard: the letter goes to the frame's menu bar
        {"alt+О drops the menu over the subdivisions", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"up once and return open the productions", [] { MenuKeys("Up Return"); },
         [] { return !PodrForm && shown(DepartForm, DM->IBdepart); }, true},
        {"screenshot of the productions", [] { Shot("dir-depart"); }, [] { return true; }},
        {"a click drops the menu over the productions", [] { clickPersonnelMenu(); },
         [] { return MenuShown(); }},
        {"up twice and return open the positions", [] { MenuKeys("Up Up Return"); },
         [] { return !DepartForm && shown(ProfForm, DM->IBprof); }, true},
        {"a click gives the list the keyboard",
         [] {
             if (ProfForm) X11ClickAt(ProfForm->DBGridEh1, 60, 30);
         },
         [] { return ProfForm && ProfForm->DBGridEh1->Focused(); }},
        {"Insert there starts a position with the keyboard on its code", [] { MenuKeys("Insert"); },
         [] {
             return DM->IBprof->GetState() == dsInsert && ProfForm && ProfForm->DBEdit1->Focused();
         }},
        {"the code and the name typed into the panel",
         [&] {
             if (!ProfForm) return;
             X11::Type(QStringLiteral("0777"));
             MenuKeys("Tab");
             X11::WaitFor([] { return ProfForm->DBEdit2->Focused(); });
             X11::Type(name);
         },
         [&] {
             return ProfForm && ProfForm->DBEdit1->GetText() == QStringLiteral("0777") &&
                    ProfForm->DBEdit2->GetText() == name;
         }},
        {"screenshot of the typed position", [] { Shot("dir-prof-typed"); }, [] { return true; }},
        {"closing asks to save",
         [] {
             QTimer::singleShot(0, [] {
                 if (ProfForm) ProfForm->Close();
             });
         },
         [] { return MessageBoxShown(QStringLiteral("В базах")); }},
        {"screenshot of the question", [] { X11::Screenshot(QStringLiteral("dir-prof-question")); },
         [] { return true; }},
        {"return says yes: saved and closed",
         [] {
             X11::KeyClosing(QStringLiteral("Return"),
                             [] { return !QApplication::activeModalWidget(); });
         },
         [] { return !ProfForm && !QApplication::activeModalWidget(); }},
        {"a click drops the menu again", [] { clickPersonnelMenu(); }, [] { return MenuShown(); }},
        {"up twice and return open the positions again", [] { MenuKeys("Up Up Return"); },
         [] { return shown(ProfForm, DM->IBprof); }, true},
        {"the new position is there",
         [&] { DM->IBprof->Locate(QStringLiteral("CODPROF"), QStringLiteral("0777"), {}); },
         [&] { return ProfForm && ProfForm->DBEdit2->GetText() == name; }},
        {"screenshot of the reopened positions", [] { Shot("dir-prof-reopened"); },
         [] { return true; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (ProfForm) ProfForm->Close();
}

// A new subdivision whose name is typed and whose code is left empty: the arrow key that leaves
// the row tries to save it and is refused in words, nothing asked; the code typed where the
// refusal puts the keyboard, the same key saves it.
TEST_F(DirectoriesX11, ASubdivisionLeftWithoutItsCodeIsRefusedInWordsAndSavedOnceItIsTyped) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    const QString name = QStringLiteral("Відділ без коду");
    std::vector<TX11Step> steps = OpenSubdivisions();
    const std::vector<TX11Step> rest = {
        {"Insert starts a subdivision", [] { MenuKeys("Insert"); },
         [] { return DM->IBpodr->GetState() == dsInsert; }},
        {"Tab, then the name typed in Cyrillic",
         [&] {
             MenuKeys("Tab");
             X11::Type(name);
         },
         [&] {
             TInplaceEdit* e = PodrForm ? PodrForm->DBGridEh1->GetInplaceEditor() : nullptr;
             return e && e->GetText() == name;
         }},
        {"Up leaves the row: refused in words, nothing asked", [] { MenuKeys("Up"); },
         [] { return MessageBoxShown(QStringLiteral("Введіть код підрозділу")); }},
        {"screenshot of the refusal", [] { X11::Screenshot(QStringLiteral("dir-podr-no-code")); },
         [] { return true; }},
        {"return closes the message; the row waits in insert on its code",
         [] {
             X11::KeyClosing(QStringLiteral("Return"),
                             [] { return !QApplication::activeModalWidget(); });
         },
         [] {
             return !QApplication::activeModalWidget() && DM->IBpodr->GetState() == dsInsert &&
                    PodrForm &&
                    PodrForm->DBGridEh1->GetSelectedField() ==
                        DM->IBpodr->FieldByName(QStringLiteral("KODP"));
         }},
        {"the code typed and Up: saved, nothing asked",
         [] {
             X11::Type(QStringLiteral("88"));
             MenuKeys("Up");
         },
         [] {
             return DM->IBpodr->GetState() == dsBrowse && !QApplication::activeModalWidget() &&
                    ReadElsewhere(FullNameSvr,
                                  QStringLiteral("select NAIPODR from PODR where KODP = 88")) ==
                        QStringLiteral("Відділ без коду");
         }},
        {"the subdivision is there with its name",
         [] { DM->IBpodr->Locate(QStringLiteral("KODP"), 88, {}); },
         [&] { return FieldText(DM->IBpodr, "NAIPODR") == name; }},
        {"screenshot of the saved subdivision", [] { Shot("dir-podr-saved"); },
         [] { return true; }},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (PodrForm) PodrForm->Close();
}

// Subdivisions typed one after another at a typist's pace: Ctrl+End, Down, then the code, Tab,
// the name, Down, and the next, without waiting for anything: each row is stored as Down leaves
// it, nothing asked, and the rows come out as typed. A row left without its code is refused in
// words, and a Return typed on before the refusal came up does not answer it; the code typed
// where the refusal puts the keyboard, Up stores it.
TEST_F(DirectoriesX11, SubdivisionsTypedOneAfterAnotherAreEachStoredAsTyped) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    const auto read = [](const QString& Sql) { return ReadElsewhere(FullNameSvr, Sql); };
    const QString noCode = QStringLiteral("Введіть код підрозділу");
    const QString typedRows = QStringLiteral(
        "select list(KODP || ' ' || NAIPODR, ';') from (select * from PODR where KODP > 20 "
        "order by KODP)");
    std::vector<TX11Step> steps = OpenSubdivisions();
    const std::vector<TX11Step> rest = {
        {"ctrl+End and Down begin a row after the last", [] { MenuKeys("ctrl+End Down"); },
         [] { return DM->IBpodr->GetState() == dsInsert; }},
        {"three rows typed without a pause: each stored as Down leaves it, nothing asked",
         [] {
             X11::Type(QStringLiteral("21"));
             X11::Key(QStringLiteral("Tab"));
             X11::Type(QStringLiteral("Гараж"));
             X11::Key(QStringLiteral("Down"));
             X11::Type(QStringLiteral("22"));
             X11::Key(QStringLiteral("Tab"));
             X11::Type(QStringLiteral("Котельня"));
             X11::Key(QStringLiteral("Down"));
             X11::Type(QStringLiteral("23"));
             X11::Key(QStringLiteral("Tab"));
             X11::Type(QStringLiteral("Склад"));
             X11::Key(QStringLiteral("Down"));
         },
         [&] {
             return !QApplication::activeModalWidget() && DM->IBpodr->GetState() == dsInsert &&
                    read(typedRows) == QStringLiteral("21 Гараж;22 Котельня;23 Склад");
         }},
        {"screenshot of the rows typed", [] { Shot("dir-podr-typed-ahead"); }, [] { return true; }},
        {"Tab and a name typed, the code left empty",
         [] {
             X11::Key(QStringLiteral("Tab"));
             X11::Type(QStringLiteral("Пральня"));
         },
         [] {
             TInplaceEdit* e = PodrForm->DBGridEh1->GetInplaceEditor();
             return e && e->GetText() == QStringLiteral("Пральня");
         }},
        {"Down and Return typed at once: refused in words",
         // (both are with the program before it reads the first; the refusal comes up inside
         // the keys' handling: sent from the event loop)
         [] {
             QTimer::singleShot(0, [] {
                 X11::XDoTool(
                     {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
             });
         },
         [&] { return MessageBoxShown(noCode); }},
        {"the Return typed before it came up has not answered it",
         [] {
             X11::SyncWindowManager();
             X11::Flush();
         },
         [&] { return MessageBoxShown(noCode); }},
        {"screenshot of the refusal still up", [] { Shot("dir-podr-typed-ahead-refused"); },
         [] { return true; }},
        {"return closes it: the keyboard on the row's code",
         [] {
             X11::KeyClosing(QStringLiteral("Return"),
                             [] { return !QApplication::activeModalWidget(); });
         },
         [] {
             return !QApplication::activeModalWidget() && DM->IBpodr->GetState() == dsInsert &&
                    PodrForm->DBGridEh1->GetSelectedField() ==
                        DM->IBpodr->FieldByName(QStringLiteral("KODP"));
         }},
        {"the code typed and Up: stored, nothing asked",
         [] {
             X11::Type(QStringLiteral("24"));
             MenuKeys("Up");
         },
         [&] {
             return !QApplication::activeModalWidget() && DM->IBpodr->GetState() == dsBrowse &&
                    read(typedRows) == QStringLiteral("21 Гараж;22 Котельня;23 Склад;24 Пральня");
         }},
        {"closed without a question", [] { QTimer::singleShot(0, [] { PodrForm->Close(); }); },
         [] { return !PodrForm && !QApplication::activeModalWidget(); }},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("dir-podr-typed-ahead-failure"); }), 0);
    if (PodrForm) PodrForm->Close();
}

// Down on the last group of a subdivision begins a new group, its code filled in; Up, a click on
// another subdivision, ✓ or closing the window with nothing typed into it gives it up without a
// word, and no group without a name is stored.
TEST_F(DirectoriesX11, AGroupBegunByDownAndLeftUntouchedIsGivenUpSilently) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    const auto groups = [] {
        return ReadElsewhere(FullNameSvr,
                             QStringLiteral("select count(*) from PGROUP where KODP_1 = 7"))
            .toInt();
    };
    const int before = groups();
    ASSERT_EQ(before, 3);
    // a click on a row of a grid, the middle of its second column
    const auto clickRow = [](TDBGridEh* G, int Row) {
        const TRect r = G->CellRect(1, Row);
        X11ClickAt(G, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    const auto lastGroupDown = [&] {
        return TX11Step{"a click on the last group, then Down: a new group, its code filled",
                        [&] {
                            if (!PodrForm) return;
                            clickRow(PodrForm->DBGridEh2, before);
                            MenuKeys("Down");
                        },
                        [] {
                            return DM->IBgroup->GetState() == dsInsert &&
                                   FieldText(DM->IBgroup, "KODG") == QStringLiteral("74");
                        }};
    };
    const auto untouched = [&] {
        return DM->IBgroup->GetState() == dsBrowse && !QApplication::activeModalWidget() &&
               groups() == before;
    };
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"up three times and return open the subdivisions", [] { MenuKeys("Up Up Up Return"); },
         [] { return shown(PodrForm, DM->IBgroup); }, true},
        {"a click on the first workshop shows its groups",
         [&] {
             if (PodrForm) clickRow(PodrForm->DBGridEh1, 7);
         },
         [] { return FieldText(DM->IBpodr, "KODP") == QStringLiteral("7"); }},
        lastGroupDown(),
        {"screenshot of the new group", [] { Shot("dir-group-appended"); }, [] { return true; }},
        {"Up: the new group is gone, nothing asked, nothing stored", [] { MenuKeys("Up"); },
         [&] { return untouched() && FieldText(DM->IBgroup, "KODG") == QStringLiteral("73"); }},
        lastGroupDown(),
        {"a click on the second workshop: the new group is gone",
         [&] {
             if (PodrForm) clickRow(PodrForm->DBGridEh1, 8);
         },
         [&] { return untouched() && FieldText(DM->IBpodr, "KODP") == QStringLiteral("8"); }},
        {"a click back on the first workshop",
         [&] {
             if (PodrForm) clickRow(PodrForm->DBGridEh1, 7);
         },
         [] { return FieldText(DM->IBpodr, "KODP") == QStringLiteral("7"); }},
        lastGroupDown(),
        {"a click on ✓: the new group is gone, no nameless group stored",
         [] {
             if (DM->APost->GetEnabled()) ClickToolButton(9);
         },
         [&] { return untouched(); }},
        lastGroupDown(),
        {"closing the window: closed without a question, nothing stored",
         [] { QTimer::singleShot(0, [] { PodrForm->Close(); }); },
         [&] { return !PodrForm && !QApplication::activeModalWidget() && groups() == before; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (PodrForm) PodrForm->Close();
    EXPECT_EQ(groups(), before);
}

// A subdivision's name typed over, then a new group begun under it: the subdivision is stored
// first, nothing asked. The group's name typed and the window closed: the question is for the
// group, the one record still open; "Ні" drops it, and the window opened again shows
// what the database holds; typed again, "Так" stores it, and the window opened again shows it.
TEST_F(DirectoriesX11, ASubdivisionIsStoredAsLeftAndTheGroupStillOpenIsAskedForOnClosing) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    const auto read = [](const char* Sql) {
        return ReadElsewhere(FullNameSvr, QString::fromUtf8(Sql));
    };
    const QString nameBefore = read("select NAIPODR from PODR where KODP = 7");
    const auto clickCell = [](TDBGridEh* G, int Col, int Row) {
        const TRect r = G->CellRect(Col, Row);
        X11ClickAt(G, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    const auto open = [](const char* Name) {
        return std::vector<TX11Step>{
            {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
             [] { return MenuShown(); }},
            {Name, [] { MenuKeys("Up Up Up Return"); }, [] { return shown(PodrForm, DM->IBgroup); },
             true},
            {"a click on the first workshop's name",
             [] {
                 if (PodrForm) {
                     const TRect r = PodrForm->DBGridEh1->CellRect(2, 7);
                     X11ClickAt(PodrForm->DBGridEh1, (r.Left + r.Right) / 2,
                                (r.Top + r.Bottom) / 2);
                 }
             },
             [] { return FieldText(DM->IBpodr, "KODP") == QStringLiteral("7"); }}};
    };
    const auto renamed = [&] {
        return std::vector<TX11Step>{
            {"the name typed over",
             [] {
                 MenuKeys("F2 ctrl+a");
                 X11::Type(QStringLiteral("Цех А"));
             },
             [] {
                 TInplaceEdit* e = PodrForm ? PodrForm->DBGridEh1->GetInplaceEditor() : nullptr;
                 return DM->IBpodr->GetState() == dsEdit && e &&
                        e->GetText() == QStringLiteral("Цех А");
             }}};
    };
    const auto type = [&] {
        return std::vector<TX11Step>{
            {"a click on the last group",
             [&] {
                 if (PodrForm) clickCell(PodrForm->DBGridEh2, 1, 3);
             },
             [&] {
                 return PodrForm && PodrForm->DBGridEh2->Focused() &&
                        FieldText(DM->IBgroup, "KODG") == QStringLiteral("73") &&
                        !QApplication::activeModalWidget();
             }},
            {"Down and Tab: the subdivision stored, nothing asked, a new group begun under it, "
             "the keyboard in its name",
             [] { MenuKeys("Down Tab"); },
             [&] {
                 return DM->IBgroup->GetState() == dsInsert &&
                        PodrForm->DBGridEh2->GetSelectedIndex() == 1 &&
                        !QApplication::activeModalWidget() && DM->IBpodr->GetState() == dsBrowse &&
                        read("select NAIPODR from PODR where KODP = 7") == QStringLiteral("Цех А");
             }},
            // typed after a look at the new row, as a person does
            {"the group's name typed", [] { X11::Type(QStringLiteral("Зміна Д")); },
             [] {
                 TInplaceEdit* e = PodrForm->DBGridEh2->GetInplaceEditor();
                 return DM->IBgroup->GetState() == dsInsert && e &&
                        e->GetText() == QStringLiteral("Зміна Д");
             }},
            {"closing asks for the group, the one record open",
             [] { QTimer::singleShot(0, [] { PodrForm->Close(); }); },
             [] {
                 return MessageBoxShown(
                     QStringLiteral("В базах проводились зміни. Зберегти зміни?"));
             }}};
    };
    const auto shows = [&](bool Stored) {
        return TX11Step{
            Stored ? "the name and the group as stored" : "the name stored, the groups as before",
            [] {},
            [&, Stored] {
                return !QApplication::activeModalWidget() && DM->IBgroup->GetState() == dsBrowse &&
                       FieldText(DM->IBpodr, "NAIPODR") == QStringLiteral("Цех А") &&
                       DM->IBgroup->RecordCount() == (Stored ? 4 : 3) &&
                       read("select count(*) from PGROUP where KODP_1 = 7") ==
                           QString::number(Stored ? 4 : 3) &&
                       read("select NAIPODR from PODR where KODP = 7") == QStringLiteral("Цех А");
            }};
    };
    std::vector<TX11Step> steps;
    const auto add = [&](std::vector<TX11Step> Part) {
        steps.insert(steps.end(), Part.begin(), Part.end());
    };
    ASSERT_NE(nameBefore.toStdString(), "Цех А");
    add(open("the subdivisions opened"));
    add(renamed());
    add(type());
    add({{"screenshot of the question", [] { Shot("dir-two-pending-question"); },
          [] { return true; }},
         {"«Ні» drops the group and closes", [] { ClickMessageBoxButton(QStringLiteral("Ні")); },
          [] { return !PodrForm && !QApplication::activeModalWidget(); }}});
    add(open("the subdivisions opened again"));
    add({shows(false),
         {"screenshot opened again", [] { Shot("dir-two-pending-dropped"); },
          [] { return true; }}});
    add(type());
    add({{"«Так» stores the group and closes", [] { ClickMessageBoxButton(QStringLiteral("Так")); },
          [] { return !PodrForm && !QApplication::activeModalWidget(); }}});
    add(open("the subdivisions opened once more"));
    add({shows(true),
         {"screenshot of what was stored", [] { Shot("dir-two-pending-stored"); },
          [] { return true; }}});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("dir-two-pending-failure"); }), 0);
    if (PodrForm) PodrForm->Close();
}

// A position's code, named by employees' cards, changed in the positions' panel by the keyboard
// and saved with the tool bar's ✓: the cards follow it, and the card list shows the position's
// name as before.
TEST_F(DirectoriesX11, APositionsCodeChangedInThePanelIsFollowedByTheCards) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    // a position the generated cards name, and how many name it
    QString code, positionName;
    int cards = 0;
    {
        TIBQuery q(nullptr);
        q.SetDatabase(DM->Database);
        q.GetSQL()->SetText(
            QStringLiteral("select first 1 k.CPROF, p.NAMPROF, count(*) from KADR k join PROF p on "
                           "p.CODPROF = k.CPROF group by k.CPROF, p.NAMPROF order by 3 desc"));
        q.Open();
        code = q.Fields(0)->GetAsString();
        positionName = q.Fields(1)->GetAsString();
        cards = q.Fields(2)->GetAsInteger();
        q.Close();
    }
    ASSERT_GT(cards, 0);
    const auto naming = [](const QString& Code) {
        TIBQuery q(nullptr);
        q.SetDatabase(DM->Database);
        q.GetSQL()->SetText(
            QStringLiteral("select count(*) from KADR where CPROF = '%1'").arg(Code));
        q.Open();
        const int n = q.Fields(0)->GetAsInteger();
        q.Close();
        return n;
    };
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"up twice and return open the positions", [] { MenuKeys("Up Up Return"); },
         [] { return shown(ProfForm, DM->IBprof); }, true},
        {"the list stands on the position",
         [&] { DM->IBprof->Locate(QStringLiteral("CODPROF"), code, {}); },
         [&] { return ProfForm && ProfForm->DBEdit1->GetText() == code; }},
        {"a click into the code", [] { FocusByClick(ProfForm->DBEdit1); },
         [] { return ProfForm->DBEdit1->Focused(); }},
        {"the code typed anew",
         [] {
             X11::Key(QStringLiteral("End"));
             X11::Key(QStringLiteral("shift+Home"));
             X11::Type(QStringLiteral("9090"));
         },
         [] { return ProfForm->DBEdit1->GetText() == QStringLiteral("9090"); }},
        {"screenshot of the changed code", [] { Shot("dir-prof-code-changed"); },
         [] { return true; }},
        {"✓ on the tool bar saves it", [] { ClickToolButton(9); },
         [] { return DM->IBprof->GetState() == dsBrowse && !QApplication::activeModalWidget(); }},
        {"alt+О drops the personnel menu over the positions", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"return opens the cards", [] { MenuKeys("Return"); }, [] { return CardShown(); }, true},
        {"a card of the position shows its name",
         [] { DM->IBQuery->Locate(QStringLiteral("CPROF"), QStringLiteral("9090"), {}); },
         [&] { return FieldText(DM->IBQuery, "L_PROF") == positionName; }},
        {"screenshot of the cards", [] { Shot("dir-prof-code-cards"); }, [] { return true; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    EXPECT_EQ(naming(QStringLiteral("9090")), cards);
    EXPECT_EQ(naming(code), 0);
}

} // namespace
