// Every key goes where it was typed, on the Ukrainian layout on a real X server, with the
// settings read back afterwards: a bare letter typed after a click on a window's background runs
// no menu; Esc over a half-typed date of the trip keeps the date the settings hold. (Backspace
// in the card's subdivision: TypedChoicesX11.)
#include "CmdrUnit.h"
#include "IniFiles.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "Scenario.h"
#include "SelUnit.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QApplication>

namespace {

class KeysWhereTypedX11 : public X11Test {};

// The query builder with a column chosen; a click on the panel at its bottom, right of its
// button; "в" (the letter of "Вихід") and Return ("Закрити вікно"): no menu, the window and its
// column stay, and Tab goes on from a control of the window.
TEST_F(KeysWhereTypedX11, ABareLetterAfterAClickOnAWindowsBackgroundRunsNoMenu) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TWinControl* panel = nullptr;
    std::vector<TX11Step> steps = {
        {"alt+З drops the reports menu", [] { MenuKeys("alt+Cyrillic_ze"); }, MenuShown},
        {"down and return open the query builder", [] { MenuKeys("Down Return"); },
         [&] {
             if (!SelForm || !SelForm->GetHandle()->isVisible()) return false;
             panel = static_cast<TWinControl*>(SelForm->FindComponent(QStringLiteral("Panel1")));
             return panel && SelForm->SrcList->Focused();
         }},
        {"a column chosen by a double click",
         [] {
             const TRect r = SelForm->SrcList->ItemRect(0);
             X11ClickAt(SelForm->SrcList, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
             ClickMiddle(SelForm->IncBtn);
         },
         [] { return SelForm->DstList->GetItems()->Count() == 1; }},
        {"a click on the panel's background",
         [&] { X11ClickAt(panel, panel->GetClientWidth() - 4, panel->GetClientHeight() - 4); },
         [] { return true; }},
        {"screenshot after the click", [] { Shot("keys-background-click"); }, [] { return true; }},
        {"в and return", [] { MenuKeys("Cyrillic_ve Return"); }, [] { return true; }},
        {"screenshot after the keys", [] { Shot("keys-background-typed"); }, [] { return true; }},
        {"tab goes on in the window: it is open with its column, no menu is shown",
         [] { X11::Key(QStringLiteral("Tab")); },
         [] {
             TWinControl* k = FindControl(GetFocus());
             return SelForm && SelForm->GetVisible() && !MenuShown() &&
                    SelForm->DstList->GetItems()->Count() == 1 && k && k != SelForm &&
                    GetParentForm(k) == SelForm;
         }},
    };
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("keys-failure"); }), 0);
    if (SelForm) SelForm->Close();
}

// The trip's "з" as the dialog first shows it; "31.02.2025" typed into it and Esc: the
// settings file keeps the date it held, and the next showing opens with the date it showed, no
// refusal shown.
TEST_F(KeysWhereTypedX11, EscOverAHalfTypedTripDateKeepsTheDateInTheSettings) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    const QString kept = ComndDatZ;
    QString shown;
    const auto open = [](const char* What) {
        return std::vector<TX11Step>{
            {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); }, MenuShown},
            {What, [] { MenuKeys("Down Down Down Return"); },
             [] {
                 return ModalShown(CmdrForm) && CmdrForm->Edit2->Focused() &&
                        !MessageBoxShown(QString());
             }}};
    };
    std::vector<TX11Step> steps =
        Join({open("the trip dialog opened"),
              {
                  {"31.02.2025 typed into «з»",
                   [&] {
                       shown = CmdrForm->DateEdit2->GetText();
                       FocusByClick(CmdrForm->DateEdit2);
                       X11::Key(DateKeys(QStringLiteral("31.02.2025")));
                   },
                   [] { return CmdrForm->DateEdit2->GetText() == QStringLiteral("31.02.2025"); }},
                  {"screenshot typed", [] { Shot("keys-trip-date-typed"); }, [] { return true; }},
                  {"escape (again while the dialog shows)",
                   [] {
                       X11::Key(QStringLiteral("Escape"));
                       if (CmdrForm->GetVisible()) MenuKeys("Escape");
                   },
                   [] { return !CmdrForm->GetVisible() && !QApplication::activeModalWidget(); }},
                  {"the settings written keep the date they held", [] { SaveSettings(); },
                   [&] {
                       TMemIniFile ini(QString::fromLatin1(SettingsFileName));
                       return ini.ReadString(QStringLiteral("Comnd"), QStringLiteral("ComndDatZ"),
                                             QString()) == kept;
                   }},
              },
              open("opened again: no refusal"),
              {
                  {"it shows the date it showed before", [] {},
                   [&] { return CmdrForm->DateEdit2->GetText() == shown; }},
                  {"screenshot opened again", [] { Shot("keys-trip-again"); }, [] { return true; }},
                  {"the close button closes it", [] { ClickMiddle(CmdrForm->BitBtn1); },
                   [] { return !CmdrForm->GetVisible() && !MessageBoxShown(QString()); }},
              }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("keys-failure"); }), 0);
    if (CmdrForm && CmdrForm->GetVisible()) CmdrForm->Close();
}

} // namespace
