// The working calendar as a user keeps it on a real X server: the calendar window opened from
// the service menu by the keyboard, a year's calendar made with the year typed into the year
// dialog, a working day marked as a holiday through the menu a double click opens, the
// calendar saved, the window closed, and the year opened again showing the holiday.
#include "CalTable.h"
#include "CalUnit.h"
#include "DMUnit.h"
#include "Dates.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "ReportDlgs.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"

namespace {

// A click in the middle of one of the calendar's tool bar buttons.
void clickButton(TToolButton* B) {
    // The tool buttons are drawn on ToolBar1, so the click goes to the bar at the button's centre.
    ClickButtonOn(CalForm->ToolBar1, B);
}

// The grid cell of a day of a month in the calendar shown.
bool dayCell(int Month, int Day, int& Col, int& Row) {
    // Columns 1 to 6 and rows 0 to 6 of the month's grid are searched for a cell whose text is the
    // day's number; the first match sets Col and Row and gives true, while false leaves them
    // untouched.
    for (int c = 1; c < 7; ++c)
        for (int r = 0; r < 7; ++r)
            if (CalForm->CellAt(Month, c, r).Text == QString::number(Day)) {
                Col = c;
                Row = r;
                return true;
            }
    return false;
}

void doubleClickDay(int Month, int Day) {
    int col = 0, row = 0;
    // A day not found in the month's grid means no click at all, so the step's own check fails
    // instead of some other cell being double clicked.
    if (!dayCell(Month, Day, col, row)) return;
    // Grids is 0-based by month, so March is Grids[2].
    TStringGrid* g = CalForm->Grids[size_t(Month - 1)];
    const TRect r = g->CellRect(col, row);
    // The move to the cell's centre and a click of button 1 repeated twice, 80 milliseconds apart,
    // are sent as one xdotool call, so the program sees them as a double click.
    QStringList a = X11MoveTo(g, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    a << QStringLiteral("click") << QStringLiteral("--repeat") << QStringLiteral("2")
      << QStringLiteral("--delay") << QStringLiteral("80") << QStringLiteral("1");
    X11Tool(a);
}

class CalendarX11 : public X11Test {};

TEST_F(CalendarX11, AHolidayMarkedByDoubleClickIsSavedAndShownWhenTheYearIsOpenedAgain) {
    // The program starts with no employees at noon of 1 March 2024, the 0.5 being half a day.
    TProgramOnX11 program(0, EncodeDate(2024, 3, 1) + 0.5);
    ASSERT_TRUE(program.Started());
    // 3 March 2025 is a Monday: a new calendar marks each day with its weekday's name.
    const auto openCalendar = std::vector<TX11Step>{
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); },
         [] { return MenuWith(QStringLiteral("Календар")); }},
        {"down and return open the calendar", [] { MenuKeys("Down Return"); },
         [] { return ModalShown(CalForm); }},
    };
    // The pair is built by a function so it can be appended twice, after Створити and after
    // Відкрити: the first step does nothing and only waits for the year dialog, the second types
    // 2025 and holds once the calendar is back modal with the year's caption.
    const auto chooseYear = [](const char* Title) {
        return std::vector<TX11Step>{
            {Title, [] {}, [] { return ModalShown(QuetForm); }},
            {"2025 typed over the year and return", [] { MenuKeys("2 0 2 5 Return"); },
             [] {
                 return ModalShown(CalForm) &&
                        CalForm->Label13->GetCaption() == QStringLiteral("Календар на 2025 рік");
             }},
        };
    };
    // Steps are appended to a copy of the opening pair so the same pair can be run again later.
    std::vector<TX11Step> steps = openCalendar;
    steps.push_back({"screenshot of the empty calendar", [] { Shot("cal-empty"); },
                     [] { return !CalForm->ToolButton4->GetEnabled(); }});
    steps.push_back({"Створити asks for the year", [] { clickButton(CalForm->ToolButton1); },
                     [] { return ModalShown(QuetForm); }});
    steps.push_back({"screenshot of the year dialog: the month is not asked",
                     [] { Shot("cal-year"); }, [] { return !QuetForm->ComboBox1->GetEnabled(); }});
    for (const TX11Step& s : chooseYear("the year dialog is up"))
        steps.push_back(s);
    steps.push_back({"screenshot of the new calendar", [] { Shot("cal-made"); },
                     [] {
                         // Mark is read by month and day: in 2025, 3 March is a Monday and 8 March
                         // a Saturday, and Зберегти turns on once there is a calendar to save.
                         return CalForm->Mark(3, 3) == QStringLiteral("Пн") &&
                                CalForm->Mark(3, 8) == QStringLiteral("Сб") &&
                                CalForm->ToolButton4->GetEnabled();
                     }});
    steps.push_back({"a double click on 3 March opens the marks' menu",
                     [] { doubleClickDay(3, 3); },
                     [] { return MenuWith(QStringLiteral("святковий день")); }});
    steps.push_back({"screenshot of the menu", [] { Shot("cal-menu"); }, [] { return true; }});
    steps.push_back({"down three times and return: a holiday",
                     [] { MenuKeys("Down Down Down Return"); },
                     [] { return CalForm->Mark(3, 3) == QStringLiteral("п"); }});
    steps.push_back({"screenshot of the holiday", [] { Shot("cal-marked"); }, [] { return true; }});
    steps.push_back({"Зберегти saves and tells", [] { clickButton(CalForm->ToolButton4); },
                     [] { return MessageBoxShown(QString::fromUtf16(SCalendarSaved)); }});
    steps.push_back({"screenshot of the message", [] { Shot("cal-saved"); }, [] { return true; }});
    steps.push_back({"return closes the message",
                     [] {
                         // The wait ends when no modal widget is left or the calendar, itself
                         // modal, is the active modal form again; the check then also wants
                         // Зберегти off, the calendar now counting as saved.
                         X11::KeyClosing(QStringLiteral("Return"), [] {
                             return !QApplication::activeModalWidget() || ModalShown(CalForm);
                         });
                     },
                     [] { return ModalShown(CalForm) && !CalForm->ToolButton4->GetEnabled(); }});
    steps.push_back(
        {"Закрити closes the calendar", [] { clickButton(CalForm->ToolButton5); },
         [] { return !CalForm->GetVisible() && MainForm->GetHandle()->isActiveWindow(); }});
    for (const TX11Step& s : openCalendar)
        steps.push_back(s);
    // The action is empty: the reopened window shows no year until one is chosen, and only the
    // caption is checked.
    steps.push_back({"the calendar opens empty again", [] {},
                     [] { return CalForm->Label13->GetCaption() == QStringLiteral("Календар"); }});
    steps.push_back({"Відкрити asks for the year", [] { clickButton(CalForm->ToolButton2); },
                     [] { return ModalShown(QuetForm); }});
    for (const TX11Step& s : chooseYear("the year dialog is up again"))
        steps.push_back(s);
    steps.push_back({"the holiday is read back", [] { Shot("cal-reopened"); },
                     [] {
                         // 3 March reads back as "п" while 4 March keeps its weekday mark "Вт", so
                         // the save stored the holiday and left the other days as made.
                         return CalForm->Mark(3, 3) == QStringLiteral("п") &&
                                CalForm->Mark(3, 4) == QStringLiteral("Вт");
                     }});
    steps.push_back({"Закрити closes it", [] { clickButton(CalForm->ToolButton5); },
                     [] { return !CalForm->GetVisible(); }});
    // The scenario passes when RunX11Steps gives 0.
    EXPECT_EQ(RunX11Steps(steps), 0);

    TCalendarYear saved;
    // The year is read straight from the database through DM, after the window has closed.
    ASSERT_TRUE(DM->LoadYear(2025, saved));
    EXPECT_EQ(saved.Day(3, 3).Mark, QStringLiteral("п"));
    EXPECT_EQ(saved.Day(3, 4).Mark, QStringLiteral("Вт"));
}

// Marks not saved, then "Закрити": the question comes; "Скасувати" keeps the window with the
// marks and "Зберегти" on; "Закрити" again and "Так" save the calendar and close the window.
TEST_F(CalendarX11, UnsavedMarksAreAskedForWhenTheCalendarCloses) {
    TProgramOnX11 program(0, EncodeDate(2024, 3, 1) + 0.5);
    ASSERT_TRUE(program.Started());
    std::vector<TX11Step> steps = {
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); },
         [] { return MenuWith(QStringLiteral("Календар")); }},
        {"down and return open the calendar", [] { MenuKeys("Down Return"); },
         [] { return ModalShown(CalForm); }},
        {"Створити asks for the year", [] { clickButton(CalForm->ToolButton1); },
         [] { return ModalShown(QuetForm); }},
        {"2025 typed over the year and return", [] { MenuKeys("2 0 2 5 Return"); },
         [] {
             return ModalShown(CalForm) &&
                    CalForm->Label13->GetCaption() == QStringLiteral("Календар на 2025 рік");
         }},
        {"a double click on 3 March opens the marks' menu", [] { doubleClickDay(3, 3); },
         [] { return MenuWith(QStringLiteral("святковий день")); }},
        {"down three times and return: a holiday", [] { MenuKeys("Down Down Down Return"); },
         [] { return CalForm->Mark(3, 3) == QStringLiteral("п"); }},
        {"Закрити asks to save", [] { clickButton(CalForm->ToolButton5); },
         [] { return MessageBoxShown(QStringLiteral("В базах проводились зміни")); }},
        {"screenshot of the question", [] { Shot("cal-close-question"); }, [] { return true; }},
        {"Скасувати keeps the window and the marks",
         [] { ClickMessageBoxButton(QStringLiteral("Скасувати")); },
         [] {
             // After Скасувати the calendar is still the active modal form, the holiday mark is
             // still there and Зберегти is still on, so nothing was saved or thrown away.
             return ModalShown(CalForm) && CalForm->Mark(3, 3) == QStringLiteral("п") &&
                    CalForm->ToolButton4->GetEnabled();
         }},
        {"screenshot of the kept marks", [] { Shot("cal-close-kept"); }, [] { return true; }},
        {"Закрити again asks again", [] { clickButton(CalForm->ToolButton5); },
         [] { return MessageBoxShown(QStringLiteral("В базах проводились зміни")); }},
        {"Так saves and tells", [] { ClickMessageBoxButton(QStringLiteral("Так")); },
         [] { return MessageBoxShown(QString::fromUtf16(SCalendarSaved)); }},
        {"screenshot of the message", [] { Shot("cal-close-saved"); }, [] { return true; }},
        {"return: the calendar closes",
         [] {
             // Here the wait is for no modal widget at all, since after Так and the message the
             // calendar has closed too.
             X11::KeyClosing(QStringLiteral("Return"),
                             [] { return !QApplication::activeModalWidget(); });
         },
         [] { return !CalForm->GetVisible() && !QApplication::activeModalWidget(); }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);

    TCalendarYear saved;
    // The year read from the database holds the holiday, so Так saved the marks before the window
    // closed.
    ASSERT_TRUE(DM->LoadYear(2025, saved));
    EXPECT_EQ(saved.Day(3, 3).Mark, QStringLiteral("п"));
}

} // namespace
