// What a user's keys, pastes and clicks do to a field, on a real X server with the Ukrainian
// layout: a date pasted by Ctrl+V (and Ctrl+М, Shift+Insert) goes in once and in full, one that
// is no date is refused with the field named; a click into the date that has the keyboard and
// the digits typed take the whole date; Tab into the settings' staff table a second time (and
// on a later showing) starts on its first row; in an empty list of leave orders the number's
// keys begin no order, and "+" (the tool bar's or the menu's) takes the date typed next.
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "Clipbrd.h"
#include "DMUnit.h"
#include "Dates.h"
#include "Grids.h"
#include "../KeyboardFocus.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "Opt2Unit.h"
#include "OtpUnit.h"
#include "RXDBCtrl.h"
#include "RxLookup.h"
#include "Scenario.h"
#include "SqlText.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

namespace {

// A click on the entry of the shown pop-up menu whose text begins with Text, not waited for:
// the entry may bring up a message box, whose loop would hold a step that waited.
void ClickMenuEntry(const QString& Text) {
    QMenu* menu = ShownMenu();
    if (!menu) return;
    for (QAction* a : menu->actions())
        if (a->text().remove(u'&').startsWith(Text)) {
            const QPoint p = menu->mapToGlobal(menu->actionGeometry(a).center());
            X11ToolDetached({QStringLiteral("mousemove"), QString::number(p.x()),
                             QString::number(p.y()), QStringLiteral("click"), QStringLiteral("1")});
            return;
        }
}

// A click at the middle of the character at position P of a date edit's text.
void ClickAtCharacter(TCustomDateEdit* E, int P) {
    QLineEdit* l = E->LineEdit();
    int x = 4;
    for (int i = 0; i < l->width(); ++i)
        if (l->cursorPositionAt(QPoint(i, l->height() / 2)) == P + 1) {
            x = i - 3;
            break;
        }
    X11ClickAt(E, x, E->GetHeight() / 2);
}

// Closes the message box shown with Return.
void CloseMessage() {
    X11::KeyClosing(QStringLiteral("Return"), [] { return !QApplication::activeModalWidget(); });
}

class TypedValuesX11 : public X11Test {};

// Ctrl+V (on either layout), Shift+Insert and the menu paste a date once: "5.3.19" over the
// selected birth date shows 05.03.2019 and is stored as that; a text that is no whole date
// is refused with the field named, and the date stays.
TEST_F(TypedValuesX11, ADatePastedGoesInOnceAndWholeOrIsRefused) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    QString tab;
    TDBDateEdit* born = nullptr;
    auto bornInDatabase = [&tab] {
        return ReadElsewhere(FullNameSvr,
                             QStringLiteral("select BDATE from KADR where TAB='%1'").arg(tab));
    };
    // a click into the birth date (selecting it), then the paste of Text by Keys
    auto pasteBy = [&](const char* Text, const char* Keys) {
        return [&born, Text, Keys] {
            Clipboard()->SetAsText(QString::fromLatin1(Text));
            X11ClickAt(born, 20, born->GetHeight() / 2);
            X11::WaitFor([&born] { return born->Focused() && born->GetSelLength() == 10; });
            MenuKeys(Keys);
        };
    };
    auto shows = [&](const char* Text) {
        return [&born, Text] {
            return born->GetText() == QString::fromLatin1(Text) &&
                   DM->IBQuery->GetState() == dsEdit;
        };
    };
    auto saved = [&](const char* Date) {
        return [&bornInDatabase, Date] {
            return DM->IBQuery->GetState() == dsBrowse &&
                   bornInDatabase() == QString::fromLatin1(Date);
        };
    };
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"return opens the cards", [] { MenuKeys("Return"); }, CardShown, true},
        {"the birth date found",
         [&] {
             tab = FieldText(DM->IBQuery, "TAB");
             born = dynamic_cast<TDBDateEdit*>(CardForm->FieldControl(QStringLiteral("BDATE")));
         },
         [&] { return born != nullptr; }},
        {"ctrl+М (the key of V) pastes 5.3.19 once, in full", pasteBy("5.3.19", "ctrl+Cyrillic_em"),
         shows("05.03.2019")},
        {"screenshot of the pasted date", [] { Shot("values-paste-date"); }, [] { return true; }},
        {"✓ stores it", [] { ClickToolButton(9); }, saved("05.03.2019")},
        {"on the US layout ctrl+V pastes 1.1.20 once",
         [&] {
             X11::SetLayout(QStringLiteral("us"));
             pasteBy("1.1.20", "ctrl+v")();
         },
         shows("01.01.2020")},
        {"✓ stores it",
         [] {
             X11::SetLayout(QStringLiteral("ua"));
             ClickToolButton(9);
         },
         saved("01.01.2020")},
        {"shift+Insert pastes 12.5.21", pasteBy("12.5.21", "shift+Insert"), shows("12.05.2021")},
        {"✓ stores it", [] { ClickToolButton(9); }, saved("12.05.2021")},
        {"a part pasted by ctrl+М over the whole date is refused, naming the field",
         pasteBy("1986", "ctrl+Cyrillic_em"),
         [] {
             return MessageBoxShown(
                 QStringLiteral("Текст «1986» не вставлено у поле «Дата народж.»: це не дата."));
         }},
        {"screenshot of the refusal", [] { Shot("values-paste-refused"); }, [] { return true; }},
        {"return closes it: the date as it was, no edit begun", [] { CloseMessage(); },
         [&] {
             return !QApplication::activeModalWidget() &&
                    born->GetText() == QStringLiteral("12.05.2021") &&
                    DM->IBQuery->GetState() == dsBrowse;
         }},
        {"a right click on the birth date shows its menu",
         [&] {
             Clipboard()->SetAsText(QStringLiteral("31.02.2024"));
             QStringList a = X11MoveTo(born, 20, born->GetHeight() / 2);
             a << QStringLiteral("click") << QStringLiteral("3");
             X11Tool(a);
         },
         [] { return MenuWith(QStringLiteral("Вставити")); }},
        {"its paste of 31.02.2024 is refused too",
         [] { ClickMenuEntry(QStringLiteral("Вставити")); },
         [] {
             return MessageBoxShown(QStringLiteral(
                 "Текст «31.02.2024» не вставлено у поле «Дата народж.»: це не дата."));
         }},
        {"return closes it", [] { CloseMessage(); },
         [&] {
             return !QApplication::activeModalWidget() &&
                    born->GetText() == QStringLiteral("12.05.2021") &&
                    DM->IBQuery->GetState() == dsBrowse && bornInDatabase() == "12.05.2021";
         }},
        {"\"станом на\" selected, \"1\" pasted by ctrl+М: refused, the list's date stays",
         [] {
             Clipboard()->SetAsText(QStringLiteral("1"));
             FocusByClick(CardForm->DateEd);
             MenuKeys("ctrl+Cyrillic_em");
         },
         [] {
             return MessageBoxShown(
                 QStringLiteral("Текст «1» не вставлено у поле «Працюючі станом на»: це не дата."));
         }},
        {"return closes it", [] { CloseMessage(); },
         [] {
             return !QApplication::activeModalWidget() &&
                    CardForm->DateEd->GetText() == QStringLiteral("14.03.2024");
         }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (CardForm) CardForm->Close();
}

// Two clicks at the year of a birth date that has the keyboard, then a whole date typed: the
// whole date is taken (it was 05.03.1120: the digits overwrote from the year on); a year typed
// short is refused with the field named. The list's "станом на" clicked and typed reads the list
// of that day; one that is no date is refused, the list stays, and Esc puts the date back.
TEST_F(TypedValuesX11, AClickIntoTheFocusedDateAndTheDigitsTypedTakeTheWholeDate) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    QString tab;
    TDBDateEdit* born = nullptr;
    auto bornInDatabase = [&tab] {
        return ReadElsewhere(FullNameSvr,
                             QStringLiteral("select BDATE from KADR where TAB='%1'").arg(tab));
    };
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"return opens the cards", [] { MenuKeys("Return"); }, CardShown, true},
        {"05.03.1986 typed into the birth date and saved",
         [&] {
             tab = FieldText(DM->IBQuery, "TAB");
             born = dynamic_cast<TDBDateEdit*>(CardForm->FieldControl(QStringLiteral("BDATE")));
             FocusByClick(born);
             X11::Key(DateKeys(QStringLiteral("05.03.1986")));
             ClickToolButton(9);
         },
         [&] { return bornInDatabase() == QStringLiteral("05.03.1986"); }},
        {"two clicks at the year select it (the date, or its year: a double click)",
         [&] {
             ClickAtCharacter(born, 8);
             X11::WaitFor([&] { return born->Focused(); });
             ClickAtCharacter(born, 8);
         },
         [&] { return born->Focused() && born->GetSelLength() >= 4; }},
        {"12041990 typed takes the whole date, no mix of old and new digits",
         [] { X11::Type(QStringLiteral("12041990")); },
         [&] { return born->GetText() == QStringLiteral("12.04.1990"); }},
        {"screenshot of the date typed after the clicks", [] { Shot("values-click-typed"); },
         [] { return true; }},
        {"Tab, ✓: stored",
         [] {
             X11::Key(QStringLiteral("Tab"));
             ClickToolButton(9);
         },
         [&] { return bornInDatabase() == QStringLiteral("12.04.1990"); }},
        {"a click at the year and 0503226 typed, then Tab: refused, naming the field",
         [&] {
             FocusByClick(born);
             ClickAtCharacter(born, 8);
             X11::Type(QStringLiteral("0503226"));
             MenuKeys("Tab");
         },
         [] {
             return MessageBoxShown(QStringLiteral("Поле «Дата народж.»: «05.03.226» — не дата."));
         }},
        {"return closes it; ✗ shows the stored date again",
         [&] {
             CloseMessage();
             ClickToolButton(10);
         },
         [&] {
             return !QApplication::activeModalWidget() &&
                    born->GetText() == QStringLiteral("12.04.1990") &&
                    bornInDatabase() == QStringLiteral("12.04.1990");
         }},
        {"\"станом на\" clicked twice and 13122026 typed: the list of that day",
         [] {
             FocusByClick(CardForm->DateEd);
             ClickAtCharacter(CardForm->DateEd, 2);
             X11::Type(QStringLiteral("13122026"));
         },
         [] {
             return CardForm->DateEd->GetText() == QStringLiteral("13.12.2026") &&
                    DM->QueryLine(3) ==
                        EmploymentFilterLine(EncodeDate(2026, 12, 13), EncodeDate(2026, 12, 13)) &&
                    CardShown();
         }},
        {"31022025 typed over it, then Tab: refused, the list stays",
         [] {
             ClickAtCharacter(CardForm->DateEd, 4);
             X11::Type(QStringLiteral("31022025"));
             MenuKeys("Tab");
         },
         [] {
             return MessageBoxShown(
                 QStringLiteral("Поле «Працюючі станом на»: «31.02.2025» — не дата."));
         }},
        {"screenshot of the refusal", [] { Shot("values-list-date-refused"); },
         [] { return true; }},
        {"return closes it, Esc puts back the list's date",
         [] {
             CloseMessage();
             X11::Key(QStringLiteral("Escape"));
         },
         [] {
             return !QApplication::activeModalWidget() && CardForm->DateEd->Focused() &&
                    CardForm->DateEd->GetText() == QStringLiteral("13.12.2026") &&
                    DM->QueryLine(3) ==
                        EmploymentFilterLine(EncodeDate(2026, 12, 13), EncodeDate(2026, 12, 13));
         }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (CardForm) CardForm->Close();
}

// Tab into the settings' staff table starts on its first row's position the first time, after
// a round of the whole dialog, and on the dialog's next showing: what is typed goes there.
TEST_F(TypedValuesX11, TabIntoTheStaffTableAgainStartsOnItsFirstRow) {
    TProgramOnX11 program(0);
    ASSERT_TRUE(program.Started());
    TOpt2Form* f = Opt2Form;
    TStringGrid* g = f->SGrid;
    auto inFirstCell = [g] { return KeyboardIn() == g && g->GetCol() == 1 && g->GetRow() == 1; };
    auto menu =
        TX11Step{"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); }, MenuShown};
    auto open = [f](const char* Name) {
        return TX11Step{Name, [] { MenuKeys("Down Down Down Down Down Down Down Down Return"); },
                        [f] { return ModalShown(f) && f->Edit3->Focused(); }};
    };
    std::vector<TX11Step> steps = {
        menu,
        open("the settings open in their first field"),
        {"four Tabs reach the staff table's first cell",
         [] { X11::Key(QStringLiteral("Tab Tab Tab Tab")); }, inFirstCell},
        {"Tab walks the table's cells and the rest of the dialog back to the first field",
         [] {
             // ten cells, the server choice, the path, OK, Скасувати
             X11::Key(QStringLiteral("Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab"));
         },
         [f] { return f->Edit3->Focused(); }},
        {"four Tabs again: the table's first cell, not the last one left",
         [] { X11::Key(QStringLiteral("Tab Tab Tab Tab")); }, inFirstCell},
        {"a position typed goes there", [] { X11::Type(QStringLiteral("Інспектор")); },
         [g] { return g->GetCells(1, 1) == QStringLiteral("Інспектор"); }},
        {"screenshot of the first cell typed", [] { Shot("values-staff-second-tab"); },
         [] { return true; }},
        {"Tab on to row two, then escape leaves the dialog",
         [f] {
             X11::Key(QStringLiteral("Tab Tab"));
             X11::KeyClosing(QStringLiteral("Escape"), [f] { return !f->GetVisible(); });
         },
         [f] { return !f->GetVisible(); }},
        menu,
        open("the settings shown again"),
        {"four Tabs: the table's first cell again",
         [] { X11::Key(QStringLiteral("Tab Tab Tab Tab")); }, inFirstCell},
        {"escape leaves the dialog",
         [f] { X11::KeyClosing(QStringLiteral("Escape"), [f] { return !f->GetVisible(); }); },
         [f] { return !f->GetVisible(); }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
}

// The leave window with no order yet: a surname typed into "Таб. №" is refused with a message
// saying how an order begins, and begins none; "+" (the tool bar's, then the menu's, with the
// keyboard in "Дата наказу") begins one there, and the date typed is the order's.
TEST_F(TypedValuesX11, TheLeaveNumberBeginsNoOrderAndPlusTakesTheDateTyped) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TIBQuery* otp = DM->IBotp;
    TWinControl* date = nullptr;
    QString first; // the first surname of the list
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"down twice and return open the leave orders", [] { MenuKeys("Down Down Return"); },
         [&] {
             date = OtpForm ? OtpForm->FieldControl(QStringLiteral("DATAORD")) : nullptr;
             return date && OtpForm->GetHandle()->isVisible() && otp->GetActive() &&
                    otp->IsEmpty() && date->Focused();
         }},
        {"Tab, Tab: the number", [] { X11::Key(QStringLiteral("Tab Tab")); },
         [] { return OtpForm && OtpForm->RxDBLookupCombo1->Focused(); }},
        {"\"Д\" typed there is told, no order begun", [] { MenuKeys("Cyrillic_DE"); },
         [] { return MessageBoxShown(QStringLiteral("У списку ще немає жодного запису.")); }},
        {"screenshot of the message", [] { Shot("values-leave-empty-number"); },
         [] { return true; }},
        {"return closes it: the keyboard in the number, the list empty", [] { CloseMessage(); },
         [&] {
             return !QApplication::activeModalWidget() && otp->GetState() == dsBrowse &&
                    otp->IsEmpty() && OtpForm->RxDBLookupCombo1->Focused();
         }},
        {"the tool bar's + begins an order in its date", [] { ClickToolButton(5); },
         [&] { return otp->GetState() == dsInsert && date->Focused(); }},
        {"09.03.26 typed with the dot key, then Tab",
         [] { X11::Key(DateKeys(QStringLiteral("09.03.26")) + QStringLiteral(" Tab")); },
         [&] { return FieldText(otp, "DATAORD") == QStringLiteral("09.03.2026"); }},
        {"Tab to the number, the beginning of a surname typed, Return: the employee chosen",
         [&] {
             first = ReadElsewhere(
                 FullNameSvr, QStringLiteral("select first 1 FAMILY from KADR order by FAMILY"));
             X11::Key(QStringLiteral("Tab"));
             X11::WaitFor([] { return OtpForm->RxDBLookupCombo1->Focused(); });
             X11::Type(first.left(3));
             X11::WaitFor([&] {
                 return OtpForm->RxDBLookupCombo1->GetDataList()->GetTypedText().size() == 3;
             });
             X11::Key(QStringLiteral("Return"));
         },
         [&] {
             return otp->GetState() == dsInsert && FieldText(otp, "F") == first &&
                    OtpForm->RxDBLookupCombo1->Focused();
         }},
        {"screenshot of the order begun", [] { Shot("values-leave-order"); }, [] { return true; }},
        {"the tool bar's ✗ drops it; the keyboard into the date",
         [&] {
             ClickToolButton(10);
             FocusByClick(date);
         },
         [&] { return otp->GetState() == dsBrowse && date->Focused(); }},
        {"alt+Р drops Редагування", [] { MenuKeys("alt+Cyrillic_er"); }, MenuShown},
        {"its Додати by the keys begins an order, the keyboard in the date",
         [] { MenuKeys("Down Down Down Down Down Return"); },
         [&] { return otp->GetState() == dsInsert && date->Focused(); }},
        {"09.03.26 typed, then Tab",
         [] { X11::Key(DateKeys(QStringLiteral("09.03.26")) + QStringLiteral(" Tab")); },
         [&] { return FieldText(otp, "DATAORD") == QStringLiteral("09.03.2026"); }},
        {"the tool bar's ✗ drops it", [] { ClickToolButton(10); },
         [&] { return otp->GetState() == dsBrowse && otp->IsEmpty(); }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (OtpForm) OtpForm->Close();
}

} // namespace
