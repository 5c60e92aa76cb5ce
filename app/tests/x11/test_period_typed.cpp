// "Рух кадрів" on a real X server asked twice in a row, the period typed with dots each time as
// a user types it: the dialog shown again starts in the first date with its text selected, so
// the second period typed is the one the report counts over, not lost after the shown dates. A
// period typed end first is told and waits for its end in the dialog.
#include "MenuKeys.h"
#include "PreviewUnit.h"
#include "ReportDlgs.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"

#include <QDir>

namespace {

class PeriodTypedX11 : public X11Test {};

TEST_F(PeriodTypedX11, TheMovementReportTakesEachPeriodTypedAndTellsOneTypedEndFirst) {
    // the program runs in the folder of the compiled templates, as ./run.sh starts it
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(KADRION_RUN_DIR));
    {
        TProgramOnX11 program(20);
        ASSERT_TRUE(program.Started());
        const auto period = [](const char* From, const char* To) {
            return std::vector<TX11Step>{
                {"alt+З drops the reports menu", [] { MenuKeys("alt+Cyrillic_ze"); }, MenuShown},
                {"the movement report asks its period",
                 [] { MenuKeys("Down Down Down Down Down Down Down Down Return"); },
                 [] { return ModalShown(PeriodForm) && PeriodForm->DateEdit1->Focused(); }},
                {"the period typed with dots, Tab between",
                 [From, To] {
                     X11::Type(QString::fromLatin1(From));
                     X11::Key(QStringLiteral("Tab"));
                     X11::Type(QString::fromLatin1(To));
                 },
                 [From, To] {
                     return PeriodForm->DateEdit1->GetText() == QLatin1String(From) &&
                            PeriodForm->DateEdit2->GetText() == QLatin1String(To);
                 }},
                {"screenshot of the period", [] { Shot("period-typed"); }, [] { return true; }},
                {"Return in the second date shows the report", [] { MenuKeys("Return"); },
                 [] { return PreviewOf("ruh.frf"); }},
                {"the report is over the period typed", [] { Shot("period-report"); },
                 [From, To] {
                     return ReportVariable("Times") ==
                            QStringLiteral("з %1 до %2")
                                .arg(QLatin1String(From), QLatin1String(To));
                 }},
                ClosePreview(),
            };
        };
        std::vector<TX11Step> steps = period("01.01.2023", "31.12.2023");
        // the second time the keyboard was left in the second date by the first
        for (TX11Step& s : period("01.07.2023", "30.09.2023"))
            steps.push_back(std::move(s));
        // a period typed end first is told, and its end typed again where the keyboard waits
        std::vector<TX11Step> reversed = period("31.12.2023", "01.01.2023");
        reversed.erase(reversed.begin() + 4, reversed.end());
        reversed.push_back({"Return tells the end comes before the start",
                            [] { MenuKeys("Return"); },
                            [] { return MessageBoxShown(QStringLiteral("Кінець періоду")); }});
        reversed.push_back({"OK goes back to the end date, selected", [] { MenuKeys("Return"); },
                            [] {
                                return ModalShown(PeriodForm) && PeriodForm->DateEdit2->Focused() &&
                                       PeriodForm->DateEdit2->GetSelLength() == 10;
                            }});
        for (TX11Step& s : reversed)
            steps.push_back(std::move(s));
        std::vector<TX11Step> mended = period("", "31.12.2024");
        // from the end date: the start typed stays, the end typed over the selected one
        mended.erase(mended.begin(), mended.begin() + 2);
        mended[0] = {"the end typed again", [] { X11::Type(QStringLiteral("31.12.2024")); },
                     [] {
                         return PeriodForm->DateEdit1->GetText() == QStringLiteral("31.12.2023") &&
                                PeriodForm->DateEdit2->GetText() == QStringLiteral("31.12.2024");
                     }};
        mended[3].Done = [] {
            return ReportVariable("Times") == QStringLiteral("з 31.12.2023 до 31.12.2024");
        };
        for (TX11Step& s : mended)
            steps.push_back(std::move(s));
        EXPECT_EQ(RunX11Steps(steps), 0);
    }
    QDir::setCurrent(previous);
}

} // namespace
