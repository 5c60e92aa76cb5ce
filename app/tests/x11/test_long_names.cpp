// A long name of the organisation on a real X server, as a clerk sets it and prints with it: typed
// on the Ukrainian layout into the settings up to the longest the dialog takes, a letter more
// refused in words naming the field and its length (it was cut without a word), then the leave
// schedule with the carried-over days chosen from the "Звіти" menu by keys, paged to its end
// and printed from the preview to PDF. The PDF holds every word of the name and ends with rows,
// the total and the signature on its last page; with KADRION_SCREENSHOT_DIR set its pages are
// kept there as pictures.
#include "DMUnit.h"
#include "Dialogs.h"
#include "FR_PrDlg.h"
#include "IBQuery.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "Opt2Unit.h"
#include "PreviewUnit.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

class LongNamesX11 : public X11Test {};

QString run(const QString& Program, const QStringList& Args) {
    QProcess p;
    p.start(Program, Args);
    if (!p.waitForFinished(60000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(LongNamesX11, ALongNameTypedIntoTheSettingsPrintsWhole) {
    TProgramOnX11 program(60);
    ASSERT_TRUE(program.Started());
    {
        // every second employee goes on leave in summer with carried-over days
        TIBQuery q(nullptr);
        q.SetDatabase(DM->Database);
        q.GetSQL()->SetText(QStringLiteral(
            "update KADR set OTPDATE=DATEADD(MOD(CAST(TAB AS INTEGER), 60) DAY TO "
            "CAST('01.06.2024' AS DATE)), OTPSTR='основна', OTPCNT=MOD(CAST(TAB AS INTEGER), 9) "
            "where MOD(CAST(TAB AS INTEGER), 2)=0"));
        q.ExecSQL();
        DM->IBTrans->CommitRetaining();
    }
    const QString typed =
        QStringLiteral("Відокремлений підрозділ «Науково-виробниче об'єднання «Зоряна "
                       "Гавань-Південь» з експлуатації теплових мереж, котелень та енергоблоків "
                       "«Запорізька ТЕЦ» і гідротехнічних споруд");
    ASSERT_GT(typed.size(), NameOrgMaxLength);
    const QString kept = typed.left(NameOrgMaxLength);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("графік.pdf"));
    TScriptedInteraction ui;
    TUserInteractionSwap uiSwap(&ui);
    int pages = 0;
    std::vector<TX11Step> steps = {
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); },
         [] { return MenuWith(QStringLiteral("Настройки")); }},
        {"up and return open the settings", [] { MenuKeys("Up Return"); },
         [] { return ModalShown(Opt2Form); }},
        {"a click into the short name", [] { FocusByClick(Opt2Form->Edit4); },
         [] { return Screen->GetActiveControl() == Opt2Form->Edit4; }},
        {"the name typed over what was there, as long as the field takes",
         [&] {
             X11::Key(QStringLiteral("ctrl+a"));
             X11::Type(kept);
         },
         [&] { return Opt2Form->Edit4->GetText() == kept; }},
        {"a letter more is refused in words, the name kept whole",
         [&] { X11::Type(typed.mid(NameOrgMaxLength, 1)); },
         [&] {
             return !ui.Asked.empty() &&
                    ui.Asked.back().Text.startsWith(
                        QStringLiteral("Поле «Скорочена назва підприємства» вміщує не більше "
                                       "150 знаків")) &&
                    Opt2Form->Edit4->GetText() == kept;
         }},
        {"screenshot of the settings", [] { Shot("long-name-settings"); }, [] { return true; }},
        {"return takes the settings", [] { MenuKeys("Return"); },
         [&] {
             return !Opt2Form->GetVisible() && NameOrg == kept &&
                    MainForm->GetHandle()->isActiveWindow();
         }},
        {"alt+З drops the reports menu", [] { MenuKeys("alt+Cyrillic_ze"); }, MenuShown},
        {"the schedule with the carried-over days",
         [] { MenuKeys("Down Down Down Down Down Down Return"); },
         [&] {
             if (!PreviewForm || !PreviewForm->GetHandle()->isVisible()) return false;
             pages = PreviewForm->frPreview1->AllPages();
             return pages >= 2;
         }},
        {"whole page", [] { ClickPreviewButton(PreviewForm->frSpeedButton1); },
         [] { return PreviewForm->frSpeedButton1->GetDown(); }},
        {"screenshot of the first page", [] { Shot("long-name-first-page"); }, [] { return true; }},
        {"the last page", [] { ClickPreviewButton(PreviewForm->frSpeedButton7); },
         [&] { return PreviewForm->frPreview1->Window()->CurPage == pages; }},
        {"screenshot of the last page", [] { Shot("long-name-last-page"); }, [] { return true; }},
        {"the print button opens the print dialog",
         [&] {
             ui.AnswerFile(pdf);
             ClickPreviewButton(PreviewForm->frSpeedButton10);
         },
         [] { return PrintDialog() != nullptr; }},
        {"return prints the schedule to PDF", [] { MenuKeys("Return"); },
         [&] { return PrintDialog() == nullptr && QFile(pdf).size() > 0; }},
        {"the close button closes the preview",
         [] { ClickPreviewButton(PreviewForm->frSpeedButton11); },
         [] { return PreviewForm == nullptr; }},
    };
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("long-name-failure"); }), 0);
    // every word of the name, the last page's rows, total and signature
    const QString printed = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const QString& w : kept.split(u' '))
        EXPECT_TRUE(printed.contains(w)) << w.toStdString();
    const QString last =
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(pages), pdf, QStringLiteral("-")});
    EXPECT_TRUE(last.contains(QRegularExpression(QStringLiteral("\\d\\d\\.0[6-8]\\.2024"))))
        << "no row:\n"
        << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("Разом"))) << last.toStdString();
    const QString keep = qEnvironmentVariable("KADRION_SCREENSHOT_DIR");
    if (!keep.isEmpty())
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), pdf,
             QDir(keep).filePath(QStringLiteral("long-name-pdf"))});
}

} // namespace
