// The leave schedule on a real X server over generated employees: chosen from the "Звіти" menu
// with the mouse, shown in the report preview, paged to its end by the tool bar, printed from
// there to PDF through the print dialog and closed by its close button; over many employees,
// built in its progress window, stopped there by its Cancel and built whole the next time.
#include "DMUnit.h"
#include "Dialogs.h"
#include "FR_PrDlg.h"
#include "FR_Progr.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "PreviewUnit.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <QProcess>
#include <QWindow>

namespace {

class LeaveScheduleX11 : public X11Test {};

// Every Nth employee (by personnel number) goes on leave on one of Days days from From, every
// SecondEvery-th a second time on Second.
void GiveLeaves(int Every, int Days, const QString& From, int SecondEvery, const QString& Second) {
    TIBQuery q(nullptr);
    q.SetDatabase(DM->Database);
    q.GetSQL()->SetText(
        QStringLiteral(
            "update KADR set OTPDATE=DATEADD(MOD(CAST(TAB AS INTEGER), %1) DAY TO "
            "CAST('%2' AS DATE)), OTPSTR='основна' where MOD(CAST(TAB AS INTEGER), %3)=0")
            .arg(Days)
            .arg(From)
            .arg(Every));
    q.ExecSQL();
    q.GetSQL()->SetText(QStringLiteral("update KADR set OTPDATE1='%1', OTPSTR1='частина 2' where "
                                       "MOD(CAST(TAB AS INTEGER), %2)=0")
                            .arg(Second)
                            .arg(SecondEvery));
    q.ExecSQL();
    DM->IBTrans->CommitRetaining();
}

// A click on the leave schedule in the dropped reports menu.
void ClickLeaveSchedule() {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!m) return;
    for (QAction* a : m->actions())
        if (a->text().remove(u'&') == QStringLiteral("Графік відпусток")) {
            const QPoint p = m->mapToGlobal(m->actionGeometry(a).center());
            X11Tool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
        }
}

TEST_F(LeaveScheduleX11, ChosenFromTheMenuPreviewedAndPrinted) {
    TProgramOnX11 program(120);
    ASSERT_TRUE(program.Started());
    NameOrg = QStringLiteral("ТОВ «Зоряна Гавань»");
    // every fifth employee goes on leave in summer, every tenth a second time in autumn
    GiveLeaves(5, 60, QStringLiteral("01.06.2024"), 10, QStringLiteral("01.10.2024"));
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("графік.pdf"));
    TScriptedInteraction ui;
    TUserInteractionSwap uiSwap(&ui);
    ui.AnswerFile(pdf);
    int pages = 0;
    std::vector<TX11Step> steps = {
        {"alt+З drops the reports menu", [] { MenuKeys("alt+Cyrillic_ze"); },
         [] { return MenuShown(); }},
        {"a click on the leave schedule", ClickLeaveSchedule,
         [&] {
             if (!PreviewForm || !PreviewForm->GetHandle()->isVisible()) return false;
             pages = PreviewForm->frPreview1->AllPages();
             return pages >= 1;
         }},
        {"screenshot of the preview", [] { X11::Screenshot(QStringLiteral("graf-preview")); },
         [] { return true; }},
        {"the last page", [] { ClickPreviewButton(PreviewForm->frSpeedButton7); },
         [&] { return PreviewForm->frPreview1->Window()->CurPage == pages; }},
        {"whole page", [] { ClickPreviewButton(PreviewForm->frSpeedButton1); },
         [] { return PreviewForm->frSpeedButton1->GetDown(); }},
        {"screenshot of the whole last page", [] { X11::Screenshot(QStringLiteral("graf-page")); },
         [] { return true; }},
        {"the print button opens the print dialog",
         [] { ClickPreviewButton(PreviewForm->frSpeedButton10); },
         [] { return PrintDialog() != nullptr; }},
        {"Return prints the schedule to PDF", [] { MenuKeys("Return"); },
         [&] { return PrintDialog() == nullptr && QFile(pdf).size() > 0; }},
        {"the close button closes the preview",
         [] { ClickPreviewButton(PreviewForm->frSpeedButton11); },
         [] { return PreviewForm == nullptr; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    EXPECT_FALSE(DM->Select->GetActive());
    // The printed schedule holds the organisation and an employee on leave.
    QString family;
    {
        TIBQuery q(nullptr);
        q.SetDatabase(DM->Database);
        q.GetSQL()->SetText(QStringLiteral(
            "select FAMILY from KADR where OTPDATE1 IS NOT NULL and ENDEND IS NULL rows 1"));
        q.Open();
        family = q.Fields(0)->GetAsString();
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(NameOrg)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("01.10.2024"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(family)) << family.toStdString();
    const QString keep = qEnvironmentVariable("KADRION_SCREENSHOT_DIR");
    if (!keep.isEmpty()) QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("graf.pdf")));
}

// Whether a label's text fits its width in the label's font.
bool Fits(TLabel* L) {
    const QFontMetrics m(L->GetFont()->ToQFont());
    return m.horizontalAdvance(L->GetCaption()) <= L->GetWidth();
}

// A click on the close button of a window's title bar, which the window manager draws at the
// right end of the frame above the window.
void ClickTitleBarClose(QWidget* W) {
    const QRect frame = W->frameGeometry(), inner = W->geometry();
    const int title = inner.top() - frame.top();
    X11Tool({"mousemove", QString::number(frame.right() - title / 2),
             QString::number(frame.top() + title / 2), "click", "1"});
}

// The schedule over 300 employees, each on leave once and every second one twice, takes dozens
// of pages in two passes: its progress window shows one line that counts them. Its Cancel
// stops the build, and so does closing the window by its title bar: no preview, no message,
// and the schedule chosen again is built whole.
TEST_F(LeaveScheduleX11, ALongScheduleShowsItsProgressAndStopsOnCancelOrClose) {
    TProgramOnX11 program(300);
    ASSERT_TRUE(program.Started());
    // everybody goes on leave in spring to autumn, every second one a second time in November
    GiveLeaves(1, 200, QStringLiteral("01.04.2024"), 2, QStringLiteral("01.11.2024"));
    TScriptedInteraction ui;
    TUserInteractionSwap uiSwap(&ui);
    const struct {
        const char* Name;
        const char* Shot;
        void (*Stop)(TfrProgressForm* F);
    } ways[] = {
        {"Cancel", "graf-progress", [](TfrProgressForm* F) { ClickMiddle(F->Button1); }},
        {"the title bar's close button", "graf-progress-closing",
         [](TfrProgressForm* F) { ClickTitleBarClose(F->GetHandle()); }},
    };
    TfrReport* report = DM->frReport1;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        QString caption, shown, button;
        bool oneLine = false, fits = false, cancelled = false, stopped = false;
        int pages = 0;
        // The schedule builds in a few hundredths of a second here; a user's slower machine, or
        // a longer list, keeps the window up longer. The test stands in for that: the build
        // waits at its third page of the second pass until the user, on the X server, has seen
        // the window and stopped it.
        report->OnBeginPage = [&](int Page) {
            if (cancelled || !report->FinalPass || Page != 2) return;
            cancelled = true;
            TfrProgressForm* f = ShownProgress();
            if (!f || !X11::WaitFor([f] {
                    return f->GetHandle()->windowHandle() &&
                           f->GetHandle()->windowHandle()->isExposed();
                }))
                return;
            caption = f->GetCaption();
            oneLine = !f->Label1->GetVisible() && f->Label2->GetVisible();
            shown = f->Label2->GetCaption();
            button = f->Button1->GetCaption();
            fits = Fits(f->Label2);
            Shot(way.Shot);
            way.Stop(f);
            stopped = X11::WaitFor([report] { return report->Terminated; });
        };
        std::vector<TX11Step> steps = {
            {"alt+З drops the reports menu", [] { MenuKeys("alt+Cyrillic_ze"); },
             [] { return MenuShown(); }},
            {"the schedule, built in the progress window, stops there: no preview",
             ClickLeaveSchedule,
             [&] {
                 return cancelled && !ShownProgress() && !PreviewForm && !DM->Select->GetActive();
             }},
            {"alt+З drops the reports menu again", [] { MenuKeys("alt+Cyrillic_ze"); },
             [] { return MenuShown(); }},
            {"the schedule chosen again is built whole and previewed", ClickLeaveSchedule,
             [&] {
                 if (ShownProgress() || !PreviewForm || !ModalShown(PreviewForm)) return false;
                 pages = PreviewForm->frPreview1->AllPages();
                 return pages > 0;
             }},
            {"screenshot of the preview", [] { Shot("graf-long-preview"); }, [] { return true; }},
            {"the close button closes the preview",
             [] { ClickPreviewButton(PreviewForm->frSpeedButton11); },
             [] { return PreviewForm == nullptr; }},
        };
        EXPECT_EQ(RunX11Steps(steps), 0);
        report->OnBeginPage = nullptr;
        EXPECT_EQ(caption, QStringLiteral("Підготовка звіту - Графік відпусток"));
        // one line, the second pass counting its pages out of the first's count
        EXPECT_TRUE(stopped) << "the build went on";
        EXPECT_TRUE(oneLine) << "the work named twice";
        EXPECT_EQ(shown, QStringLiteral("Формується сторінка:  3 з %1").arg(pages));
        EXPECT_EQ(button, QStringLiteral("Скасування"));
        EXPECT_TRUE(fits) << "the line is not cut";
        EXPECT_TRUE(ui.Asked.empty()) << "a stopped build says nothing";
        EXPECT_GT(pages, 10);
    }
}

} // namespace
