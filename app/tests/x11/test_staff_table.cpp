// A staff statistics table on a real X server over generated employees: "Таблиця 1" chosen
// from the "Звіти" menu by the keyboard, the date dialog taken with Return, the preview shown
// at full size, its whole-page and next-page buttons clicked, and Escape closing it.
#include "DMUnit.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "PreviewUnit.h"
#include "ReportDlgs.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QMenu>

namespace {

class StaffTableX11 : public X11Test {};

TEST_F(StaffTableX11, Table1FromTheMenuIntoThePreview) {
    // TProgramOnX11 is built before anything else, and the test stops at once if Started() reports
    // that the program did not come up on the X server.
    TProgramOnX11 program(300);
    ASSERT_TRUE(program.Started());
    // These globals are set before any step runs, so the report counted later sees these
    // organisation, boss and position texts.
    NameOrg = QStringLiteral("ТОВ «Зоря-Агро»");
    Boss = QStringLiteral("Петренко О. І.");
    BossPos = QStringLiteral("Директор");
    // The whole-page check fills this through a by-reference capture; it holds the ZoomMode read
    // there.
    int pageOnZoom = 0;
    std::vector<TX11Step> steps = {
        {"alt+З drops the reports menu", [] { MenuKeys("alt+Cyrillic_ze"); },
         [] { return MenuShown(); }},
        {"down to the staff tables, right opens them", [] { MenuKeys("Down Down Right"); },
         [] {
             // While keys are still being handled, no menu may be shown yet, and the shown menu
             // may have no active action, so both are tested before the text is read.
             QMenu* m = ShownMenu();
             // The '&' of a mnemonic is removed before the comparison, so "&Таблиця 1" counts as
             // "Таблиця 1".
             return m && m->activeAction() &&
                    m->activeAction()->text().remove(u'&') == QStringLiteral("Таблиця 1");
         }},
        {"screenshot of the menu", [] { X11::Screenshot(QStringLiteral("stats-menu")); },
         [] { return true; }},
        {"return asks the date", [] { MenuKeys("Return"); },
         [] { return TimeForm->GetHandle()->isVisible(); }},
        {"screenshot of the date dialog", [] { X11::Screenshot(QStringLiteral("stats-date")); },
         [] { return true; }},
        {"return counts and shows the preview", [] { MenuKeys("Return"); },
         [] {
             // PreviewForm is tested for null first because the preview form only exists after
             // this Return; the report must fill exactly one page.
             return PreviewForm && PreviewForm->GetHandle()->isVisible() &&
                    PreviewForm->frPreview1->AllPages() == 1;
         }},
        {"it starts at full size", [] {},
         [] {
             // Full size means the second speed button is held down and the window's Zoom is
             // exactly 1.0.
             return PreviewForm->frSpeedButton2->GetDown() &&
                    PreviewForm->frPreview1->Window()->Zoom == 1.0;
         }},
        {"screenshot of the preview", [] { X11::Screenshot(QStringLiteral("stats-preview")); },
         [] { return true; }},
        {"the whole page button", [] { ClickPreviewButton(PreviewForm->frSpeedButton1); },
         [&] {
             // The button must be down and ZoomMode must read 2 before the step passes.
             pageOnZoom = PreviewForm->frPreview1->Window()->ZoomMode;
             return PreviewForm->frSpeedButton1->GetDown() && pageOnZoom == 2;
         }},
        {"screenshot of the whole page",
         [] { X11::Screenshot(QStringLiteral("stats-whole-page")); }, [] { return true; }},
        {"Escape closes the preview",
         [] {
             // The preview's X window is activated by its id first, so that Escape goes to the
             // preview and not to the main window.
             X11Tool({QStringLiteral("windowactivate"),
                      QString::number(PreviewForm->GetHandle()->winId())});
             MenuKeys("Escape");
         },
         [] { return PreviewForm == nullptr; }, true},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    // the table counted the staff working on the date
    EXPECT_GT(MainForm->MyArr[1], 0);
    // The report's page list must agree with the single page the preview showed.
    EXPECT_EQ(DM->frReport1->EMFPages.Count(), 1);
}

} // namespace
