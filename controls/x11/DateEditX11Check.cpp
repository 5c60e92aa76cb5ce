// A form with a date edit, a data-aware date edit and a data-aware combo box with codes,
// driven on a real X server by xdotool: Cyrillic and digits typed into the date edit, the
// drop-down calendar opened with the keyboard and with the mouse, a day picked with each,
// the month buttons, an outside click, the numeric pad, a Cyrillic letter choosing a combo
// item, a date typed with the dot and comma keys of the Ukrainian layout, a year typed short
// refused with its message. Screenshots of the X screen go to the folder given as the first
// argument. Exit code 0 when every step saw what it waited for.
#include "MemDS.h"
#include "PickDate.h"
#include "RXDBCtrl.h"
#include "RxDBComb.h"
#include "X11Check.h"

#include <QMessageBox>

namespace {

// Builds one form that every step below drives: a date edit, a date edit and a combo box both
// bound to a one-record data set, and a plain edit used as a place to click or type away from the
// others.
class TDatesForm : public TForm {
public:
    explicit TDatesForm(TComponent* AOwner) : TForm(AOwner) {
        Data = new TMemDataSet(this);
        Data->GetFieldDefs()->Add(QStringLiteral("NAME"), ftString, 30);
        Data->GetFieldDefs()->Add(QStringLiteral("BORN"), ftDateTime);
        Data->GetFieldDefs()->Add(QStringLiteral("SEX"), ftString, 1);
        Data->Open();
        // The 09:15 time of day matters later: the step that picks a day for the bound date edit
        // checks that the field still holds 09:15 afterwards.
        Data->AppendRecord({QStringLiteral("Коваленко Олена"),
                            Variant::FromDate(EncodeDateTime(1985, 4, 12, 9, 15, 0, 0)),
                            QStringLiteral("Ч")});
        Source = new TDataSource(this);
        Source->SetDataSet(Data);
        BeginLoading();
        SetCaption(QStringLiteral("Перевірка дат"));
        SetBounds(40, 40, 480, 300);
        color = clBtnFace;
        // Each label sits 3 pixels lower than its row's top, in a left column at x 16; the
        // controls of the same rows start at x 170.
        auto label = [this](int Top, const char* Text) {
            auto* l = new TLabel(this);
            l->SetParent(this);
            l->SetBounds(16, Top + 3, 150, 17);
            l->SetCaption(QString::fromUtf8(Text));
        };
        label(20, "Дата наказу:");
        Date = new TDateEdit(this);
        Date->SetParent(this);
        Date->SetBounds(170, 20, 110, 21);
        // Four-digit years: a date typed as 05.03.86 is expected to read 05.03.1986 once the edit
        // loses focus, and a year typed as 226 into the bound edit is expected to be refused.
        Date->SetYearDigits(dyFour);
        Date->SetCalendarStyle(csPopup);
        Date->SetWeekends(TDaysOfWeek{Sat, Sun});
        label(60, "Дата народження:");
        Born = new TDBDateEdit(this);
        Born->SetParent(this);
        Born->SetBounds(170, 60, 110, 21);
        Born->SetYearDigits(dyFour);
        Born->SetCalendarStyle(csPopup);
        Born->SetDataSource(Source);
        Born->SetDataField(QStringLiteral("BORN"));
        label(100, "Стать:");
        Sex = new TRxDBComboBox(this);
        Sex->SetParent(this);
        Sex->SetBounds(170, 100, 110, 21);
        // Items and values are parallel lists, so choosing "Жінка" (the second item) stores "Ж"
        // (the second value) in the SEX field, as the step after the Cyrillic letter checks.
        Sex->GetItems()->SetCommaText(QStringLiteral("Чоловік,Жінка"));
        Sex->GetValues()->SetCommaText(QStringLiteral("Ч,Ж"));
        Sex->SetDataSource(Source);
        Sex->SetDataField(QStringLiteral("SEX"));
        label(140, "Примітка:");
        Note = new TEdit(this);
        Note->SetParent(this);
        Note->SetBounds(170, 140, 280, 21);
        EndLoading();
    }
    TMemDataSet* Data = nullptr;
    TDataSource* Source = nullptr;
    TDateEdit* Date = nullptr;
    TDBDateEdit* Born = nullptr;
    TRxDBComboBox* Sex = nullptr;
    TEdit* Note = nullptr;
};

// The cast holds for both date edits here because both are given csPopup as their calendar style.
TPopupCalendar* calendarOf(TCustomDateEdit* E) {
    return static_cast<TPopupCalendar*>(E->GetPopup());
}

// Both conditions must hold: the edit's own flag and the popup widget's visibility, so a calendar
// that is flagged but not yet mapped on the screen does not count as shown.
bool shown(TCustomDateEdit* E) {
    return E->GetPopupVisible() && E->GetPopup()->GetHandle()->isVisible();
}

} // namespace

int main(int argc, char** argv) {
    // Without a display there is no X server to drive, so the program reports the run as skipped
    // rather than failed.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return X11SkippedExit; // tools/x11_run.sh gives one
    QApplication app(argc, argv);
    const QString shots = X11Start(argc, argv);
    auto* f = CreateNewForm<TDatesForm>(nullptr);
    Application->SetMainForm(f);
    f->Show();
    auto screen = [&](const QString& Name) { X11Screenshot(shots, Name); };
    // Searches grid rows 1 to 6 (row 0 is never searched) and returns the centre of the first cell
    // showing Day, in calendar coordinates; a cell spanning 40–60 across and 20–36 down gives (50,
    // 28). If no cell matches, (0, 0) is returned.
    auto cellCentre = [](TRxCalendar* Cal, int Day) {
        for (int r = 1; r < 7; ++r)
            for (int c = 0; c < 7; ++c)
                if (Cal->DayOfCell(c, r) == Day) {
                    TRect cr = Cal->CellRect(c, r);
                    return TPoint{(cr.Left + cr.Right) / 2, (cr.Top + cr.Bottom) / 2};
                }
        return TPoint{0, 0};
    };
    TDateEdit* date = f->Date;
    TWinControl* button = date->GetButtonContainer();
    // Each step has a name, an action and a condition that is waited for. The steps share state
    // and run in order, so each one starts from the text, focus and keyboard layout that the steps
    // before it left behind.
    std::vector<TX11Step> steps = {
        X11WindowShown(f),
        {"a click focuses the date edit", [&] { X11ClickAt(date, 10, 10); },
         [&] { return date->Focused(); }},
        {"Cyrillic letters stay out of the date",
         [&] {
             X11ToolDetached({"key", "--delay", "120", "Cyrillic_ze", "Cyrillic_HA"});
         },
         [&] { return date->GetText() == QStringLiteral("  .  .    "); }},
        {"digits fill the date",
         [&] {
             // the click put the cursor where it landed
             X11Tool({"key", "Home"});
             // Home moves the cursor to the start of the mask, since the click left it where it
             // landed; the eight digits then fill the day, month and year slots.
             X11Tool({"type", "--delay", "20", "05032026"});
         },
         [&] { return date->GetText() == QStringLiteral("05.03.2026"); }},
        {"screenshot typed", [&] { screen(QStringLiteral("dates-typed")); }, [] { return true; }},
        {"alt+down opens the calendar",
         [&] {
             X11Tool({"key", "alt+Down"});
         },
         [&] { return shown(date) && date->Focused(); }},
        {"arrows move in the open calendar",
         [&] {
             // Starting from 05.03.2026, Right moves one day to the 6th and Down moves one week to
             // the 13th, which is the date the condition expects.
             X11Tool({"key", "Right", "Down"});
         },
         [&] {
             return calendarOf(date)->GetCalendar()->GetCalendarDate() == EncodeDate(2026, 3, 13);
         }},
        {"screenshot calendar", [&] { screen(QStringLiteral("dates-calendar-keys")); },
         [] { return true; }},
        {"return takes the day",
         [&] {
             X11Tool({"key", "Return"});
         },
         [&] { return !shown(date) && date->GetText() == QStringLiteral("13.03.2026"); }},
        {"the button opens the calendar", [&] { X11ClickAt(button, 6, 8); },
         [&] { return shown(date); }},
        {"the next-month button turns the page",
         [&] {
             // The button is positioned inside its parent, so the click goes to that parent at the
             // button's offset plus 7 pixels, which lands inside the button.
             TRxTimerSpeedButton* next = calendarOf(date)->GetButton(2);
             X11ClickAt(static_cast<TWinControl*>(next->GetParent()), next->GetLeft() + 7,
                        next->GetTop() + 7);
         },
         [&] { return calendarOf(date)->GetCalendar()->GetMonth() == 4; }},
        {"screenshot calendar month", [&] { screen(QStringLiteral("dates-calendar-mouse")); },
         [] { return true; }},
        {"a click on a day takes it",
         [&] {
             // The month was turned from March to April, so day 20 is picked on the April page.
             TLocCalendar* cal = calendarOf(date)->GetCalendar();
             TPoint p = cellCentre(cal, 20);
             X11ClickAt(cal, p.X, p.Y);
         },
         [&] { return !shown(date) && date->GetText() == QStringLiteral("20.04.2026"); }},
        {"a click outside closes the calendar without a change", [&] { X11ClickAt(button, 6, 8); },
         [&] { return shown(date); }},
        // the right part of the note, clear of the calendar
        {"... the click lands on the note", [&] { X11ClickAt(f->Note, 200, 10); },
         [&] {
             // The click at x 200 on the note lies to the right of the calendar, so it both closes
             // the calendar and gives the note focus; the date must stay 20.04.2026.
             return !shown(date) && f->Note->Focused() &&
                    date->GetText() == QStringLiteral("20.04.2026");
         }},
        {"the numeric pad steps the date",
         [&] {
             X11ClickAt(date, 10, 10);
             // On 20.04.2026 the pad keys give +1, +1 and −1, which leaves 21.04.2026.
             X11Tool({"key", "KP_Add", "KP_Add", "KP_Subtract"});
         },
         [&] { return date->GetText() == QStringLiteral("21.04.2026"); }},
        {"the bound date edit shows its field", [] {},
         [&] { return f->Born->GetText() == QStringLiteral("12.04.1985"); }},
        {"a day picked for the bound date edit keeps the field's time",
         [&] {
             X11ClickAt(f->Born, 10, 10);
             // The field holds 12.04.1985 09:15; Right moves the open calendar to the 13th, and
             // Return takes it.
             X11Tool({"key", "alt+Down", "Right", "Return"});
         },
         [&] {
             TField* born = f->Data->FieldByName(QStringLiteral("BORN"));
             return !shown(f->Born) &&
                    born->GetAsDateTime() == EncodeDateTime(1985, 4, 13, 9, 15, 0, 0);
         }},
        {"the combo takes the focus",
         [&] {
             X11ClickAt(f->Sex, 20, 10);
             // Escape closes the list that the click dropped, so that the next key goes to the
             // combo's own search.
             X11Tool({"key", "Escape"}); // the click dropped the list
         },
         [&] { return f->Sex->Focused(); }},
        {"a Cyrillic letter chooses the combo's item",
         [&] {
             X11ToolDetached({"key", "--delay", "120", "Cyrillic_ZHE"});
         },
         [&] { return f->Sex->GetText() == QStringLiteral("Жінка"); }, true},
        {"leaving the combo stores the code",
         [&] {
             X11Tool({"key", "Tab"});
         },
         [&] {
             // CheckBrowseMode posts the record if it is still being edited, so the field read
             // below holds what leaving the combo stored.
             f->Data->CheckBrowseMode();
             return f->Data->FieldByName(QStringLiteral("SEX"))->GetAsString() ==
                    QStringLiteral("Ж");
         }},
        {"Cyrillic text in the note",
         [&] {
             // The note is emptied first, so the check compares against exactly the typed word.
             f->Note->SetText(QString());
             f->Note->SetFocus();
             X11ToolDetached({"type", "--delay", "120", "Відпустка"});
         },
         [&] { return f->Note->GetText() == QStringLiteral("Відпустка"); }, true},
        // The Ukrainian layout: "." is the key right of "ю", "," the same key with Shift.
        {"the Ukrainian layout, and a click into the date edit",
         [&] {
             // The ua layout stays in force until the Escape step below; it is set back to us
             // again after the run in case a step failed before that.
             QProcess::execute(QStringLiteral("setxkbmap"), {"-layout", "ua"});
             // the keyboard's new map reaches the program before any key does
             QGuiApplication::sync();
             QApplication::processEvents();
             X11ClickAt(date, 10, 10);
         },
         [&] { return date->Focused(); }},
        {"a date typed with the dot key and the comma key (the same key with Shift)",
         [&] {
             // Home with shift+End selects the whole text. The check expects the separator key to
             // pad the one-digit day and month to 05 and 03, and the year to stay two digits
             // followed by two blanks.
             X11Tool({"key", "Home", "shift+End", "5", "period", "3", "comma", "8", "6"});
         },
         [&] { return date->GetText() == QStringLiteral("05.03.86  "); }},
        {"screenshot of the date typed with dots", [&] { screen(QStringLiteral("dates-dots")); },
         [] { return true; }},
        {"leaving shows it in full",
         [&] {
             // Leaving the edit expands the two-digit year 86 to 1986, as dyFour requires.
             X11Tool({"key", "Tab"});
         },
         [&] { return date->GetText() == QStringLiteral("05.03.1986") && !date->Focused(); }},
        {"a click into the bound date edit", [&] { X11ClickAt(f->Born, 10, 10); },
         [&] { return f->Born->Focused(); }},
        {"a year typed short into it is refused on tab, with the message",
         [&] {
             // These seven digits leave the year as 226, which the check expects to see quoted at
             // the start of the message.
             X11Tool({"key", "Home", "shift+End", "0", "5", "0", "3", "2", "2", "6"});
             X11ToolDetached({"key", "Tab"});
         },
         [&] {
             auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
             return box && box->isVisible() &&
                    box->text().startsWith(QStringLiteral("«05.03.226»"));
         }},
        {"screenshot of the refusal", [&] { screen(QStringLiteral("dates-refused")); },
         [] { return true; }},
        {"return closes it: the keyboard stays, the field keeps its date",
         [&] {
             // Return dismisses the message. The field keeps 13.04.1985 09:15 from the earlier
             // step, because the refused text was never stored.
             X11ToolDetached({"key", "Return"});
         },
         [&] {
             return !QApplication::activeModalWidget() && f->Born->Focused() &&
                    f->Data->FieldByName(QStringLiteral("BORN"))->GetAsDateTime() ==
                        EncodeDateTime(1985, 4, 13, 9, 15, 0, 0);
         }},
        {"escape shows the field's date again",
         [&] {
             // Escape brings back the field's stored date in place of the refused text; the
             // keyboard layout goes back to us here.
             X11Tool({"key", "Escape"});
             QProcess::execute(QStringLiteral("setxkbmap"), {"-layout", "us"});
         },
         [&] { return f->Born->GetText() == QStringLiteral("13.04.1985"); }},
        {"screenshot end", [&] { screen(QStringLiteral("dates-end")); }, [] { return true; }},
    };
    // RunX11Steps returns the number of failed steps. The second callable closes whichever of the
    // two calendars is still dropped, passing false to PopupCloseUp.
    int failures = RunX11Steps(steps, [&] {
        for (TCustomDateEdit* e :
             {static_cast<TCustomDateEdit*>(date), static_cast<TCustomDateEdit*>(f->Born)})
            if (e->GetPopupVisible()) e->PopupCloseUp(e->GetPopup(), false);
    });
    QProcess::execute(QStringLiteral("setxkbmap"), {"-layout", "us"});
    // The form stops being the main form before it is deleted.
    Application->SetMainForm(nullptr);
    delete f;
    // Any failed step turns into exit code 1.
    return failures == 0 ? 0 : 1;
}
