// The small report dialogs: what each activation shows, and what their buttons leave.
#include "Clock.h"
#include "Dates.h"
#include "Dialogs.h"
#include "RecordDates.h"
#include "ReportDlgs.h"
#include "StdTestSupport.h"
#include "TypedDateCases.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Shows a dialog modally; Act plays the user once its loop runs.
TModalResult runModal(TForm* F, const std::function<void()>& Act) {
    // A repeating zero-interval timer checks on every turn of the event loop; it can only fire
    // once ShowModal below runs the form's loop, and it stops when t is destroyed after ShowModal
    // returns.
    QTimer t;
    // Repeating, not single-shot: a timeout that comes before the form reports fsModal does
    // nothing, so the check has to run again on later turns.
    t.setSingleShot(false);
    t.setInterval(0);
    // The timer keeps firing until ShowModal returns, so this flag is what limits Act to a single
    // run per call.
    bool done = false;
    QObject::connect(&t, &QTimer::timeout, [&] {
        // Act waits until the form is in its modal state, so its checks and clicks see the dialog
        // as shown.
        if (!done && F->GetFormState().Contains(fsModal)) {
            done = true;
            Act();
        }
    });
    t.start();
    // The result is whatever the button clicked in Act set, for example mrOk from BitBtn1 in the
    // tests below.
    return F->ShowModal();
}

TEST(ReportDialogsTest, EveryActivationShowsTodayWhateverWasChosenBefore) {
    TFakeClock clock(EncodeDate(2024, 3, 14) + 0.25);
    TClockSwap swap(&clock);
    std::unique_ptr<TTimeForm> time(CreateNewForm<TTimeForm>(nullptr));
    std::unique_ptr<TPeriodForm> period(CreateNewForm<TPeriodForm>(nullptr));
    std::unique_ptr<TQuetForm> quet(CreateNewForm<TQuetForm>(nullptr));
    // Two rounds: the second round's checks see what the first round left behind (01.01.2020
    // taken, 01.02.2023 typed then cancelled, December 2031), so a dialog that kept its last
    // values would fail there.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(runModal(time.get(),
                           [&] {
                               EXPECT_EQ(time->DateEdit1->GetText(), "14.03.2024") << round;
                               time->DateEdit1->SetText(QStringLiteral("01.01.2020"));
                               time->BitBtn1->Click();
                           }),
                  mrOk);
        // The taken date is still readable after the dialog closes; round two still expects today,
        // so the reset comes when the dialog is shown again, not when it closes.
        EXPECT_EQ(time->DateEdit1->GetDate(), EncodeDate(2020, 1, 1));
        EXPECT_EQ(runModal(period.get(),
                           [&] {
                               EXPECT_EQ(period->DateEdit1->GetText(), "14.03.2024") << round;
                               EXPECT_EQ(period->DateEdit2->GetText(), "14.03.2024") << round;
                               period->DateEdit1->SetText(QStringLiteral("01.02.2023"));
                               // BitBtn2 leaves the period dialog with mrCancel, after a start
                               // date was typed but not taken.
                               period->BitBtn2->Click();
                           }),
                  mrCancel);
        EXPECT_EQ(runModal(quet.get(),
                           [&] {
                               // The month index is zero-based: 2 is March, the fake clock's
                               // month, and 11 set below is December.
                               EXPECT_EQ(quet->ComboBox1->GetItemIndex(), 2) << round;
                               EXPECT_EQ(quet->ComboBox1->GetText(), "березень") << round;
                               EXPECT_EQ(quet->SpinEdit1->GetValue(), 2024) << round;
                               // the year selected: one typed replaces it
                               EXPECT_EQ(quet->SpinEdit1->GetSelLength(), 4) << round;
                               quet->ComboBox1->SetItemIndex(11);
                               quet->SpinEdit1->SetValue(2031);
                               quet->BitBtn1->Click();
                           }),
                  mrOk);
        EXPECT_EQ(quet->ComboBox1->GetItemIndex(), 11);
        EXPECT_EQ(quet->SpinEdit1->GetValue(), 2031);
        // In round two the clock has moved on but the date is the same, so the dialogs must still
        // show 14.03.2024.
        clock.SetNow(EncodeDate(2024, 3, 14) + 0.75); // later the same day
    }
}

// A dialog shown again starts where it started the first time: in its first field, wherever the
// keyboard was when it closed (the month-and-year dialog opened in "Рік" after it was left
// there).
TEST(ReportDialogsTest, EveryShowingStartsInTheFirstField) {
    TFakeClock clock(EncodeDate(2024, 3, 14) + 0.25);
    TClockSwap swap(&clock);
    std::unique_ptr<TTimeForm> time(CreateNewForm<TTimeForm>(nullptr));
    std::unique_ptr<TPeriodForm> period(CreateNewForm<TPeriodForm>(nullptr));
    std::unique_ptr<TQuetForm> quet(CreateNewForm<TQuetForm>(nullptr));
    std::unique_ptr<TUdostForm> udost(CreateNewForm<TUdostForm>(nullptr));
    std::unique_ptr<TWrkForm> wrk(CreateNewForm<TWrkForm>(nullptr));
    struct TCase {
        TForm* Form;
        TWinControl* First;
        TWinControl* LeftIn; // where the keyboard is when the dialog closes
        // The button that ends the case: the period dialog is listed twice, once closed by BitBtn1
        // with the keyboard left in its end date, and once by BitBtn2.
        TButton* Close;
    } cases[] = {{time.get(), time->DateEdit1, time->BitBtn2, time->BitBtn2},
                 {period.get(), period->DateEdit1, period->DateEdit2, period->BitBtn1},
                 {period.get(), period->DateEdit1, period->BitBtn2, period->BitBtn2},
                 {quet.get(), quet->ComboBox1, quet->SpinEdit1, quet->BitBtn1},
                 {udost.get(), udost->Edit1, udost->Edit4, udost->BitBtn2},
                 {wrk.get(), wrk->CmbBox, wrk->BitBtn1, wrk->BitBtn1}};
    for (const TCase& c : cases) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(c.Form->GetName().toStdString() + " " + c.LeftIn->GetName().toStdString() +
                         " round " + std::to_string(round));
            // The result is ignored; only where the keyboard starts is checked, in both rounds.
            runModal(c.Form, [&] {
                // (the selection the keyboard then finds is seen on the X server)
                EXPECT_TRUE(c.First->Focused());
                // Moving the focus away before closing is what makes round one's focus visible to
                // round two.
                c.LeftIn->SetFocus();
                c.Close->Click();
            });
        }
    }
}

TEST(ReportDialogsTest, AYearAloneIsAskedWithTheMonthOffAndContinueTurnsItBackOn) {
    std::unique_ptr<TQuetForm> quet(CreateNewForm<TQuetForm>(nullptr));
    // The caller's year-only mode: the month and its label are turned off before the dialog is
    // shown.
    quet->Label1->SetEnabled(false);
    quet->ComboBox1->SetEnabled(false);
    EXPECT_EQ(runModal(quet.get(),
                       [&] {
                           EXPECT_FALSE(quet->ComboBox1->GetEnabled());
                           quet->SpinEdit1->SetValue(1985); // below the range
                           quet->BitBtn1->Click();
                       }),
              mrOk);
    // 1985 is below the spin edit's range, so the value read back is 1990; the month controls are
    // enabled again after BitBtn1.
    EXPECT_EQ(quet->SpinEdit1->GetValue(), 1990);
    EXPECT_TRUE(quet->Label1->GetEnabled());
    EXPECT_TRUE(quet->ComboBox1->GetEnabled());
}

// Keys as the keyboard sends them to a control it focused: Home, then the digits of Text.
void typeDate(TWinControl* C, const QString& Text) {
    // Focus comes first because the key events are sent to the control's own widget, as the
    // keyboard would send them.
    C->SetFocus();
    QWidget* w = C->GetHandle();
    auto key = [w](int Key, const QString& Ch) {
        QKeyEvent down(QEvent::KeyPress, Key, Qt::NoModifier, Ch);
        QCoreApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, Key, Qt::NoModifier, Ch);
        QCoreApplication::sendEvent(w, &up);
    };
    // Home puts the caret at the start of the masked field, so the digits fill it from the first
    // position: "01122026" shows as "01.12.2026".
    key(Qt::Key_Home, QString());
    // Each character maps to Qt::Key_0 plus its digit value ('7' gives Key_7), so Text must hold
    // digits only.
    for (QChar ch : Text)
        key(Qt::Key_0 + ch.digitValue(), QString(ch));
}

TEST(ReportDialogsTest, TypedDatesAreTakenAndADialogWithAnImpossibleDateStaysOpen) {
    TFakeClock clock(EncodeDate(2024, 3, 14) + 0.25);
    TClockSwap swap(&clock);
    TScriptedInteraction ui;
    TUserInteractionSwap uiSwap(&ui);
    std::unique_ptr<TTimeForm> time(CreateNewForm<TTimeForm>(nullptr));
    std::unique_ptr<TPeriodForm> period(CreateNewForm<TPeriodForm>(nullptr));
    EXPECT_EQ(runModal(time.get(),
                       [&] {
                           typeDate(time->DateEdit1, QStringLiteral("01122026"));
                           EXPECT_EQ(time->DateEdit1->GetText(), "01.12.2026");
                           time->BitBtn1->Click();
                       }),
              mrOk);
    EXPECT_EQ(time->DateEdit1->GetDate(), EncodeDate(2026, 12, 1));
    // A valid date raises no message at all.
    EXPECT_TRUE(ui.Asked.empty());

    // an end that is no date: told, and the dialog waits for it
    int turns = 0;
    EXPECT_EQ(runModal(period.get(),
                       [&] {
                           typeDate(period->DateEdit1, QStringLiteral("01112026"));
                           // 31 November does not exist, so BitBtn1 below must be refused.
                           typeDate(period->DateEdit2, QStringLiteral("31112026"));
                           period->BitBtn1->Click();
                           // Queued from inside Act, this runs on a later turn of the same modal
                           // loop; it can only run if the refused click left that loop running.
                           QTimer::singleShot(0, [&] {
                               ++turns;
                               EXPECT_TRUE(period->GetVisible());
                               EXPECT_TRUE(period->DateEdit2->Focused());
                               typeDate(period->DateEdit2, QStringLiteral("30112026"));
                               period->BitBtn1->Click();
                           });
                       }),
              mrOk);
    // One turn means the dialog waited exactly once, and the corrected date then closed it with
    // mrOk.
    EXPECT_EQ(turns, 1);
    ASSERT_EQ(ui.Asked.size(), 1u);
    EXPECT_EQ(ui.Asked[0].Caption, QStringLiteral("Помилка"));
    // named by its caption
    EXPECT_EQ(ui.Asked[0].Text, TypedDateError(QStringLiteral("31.11.2026"), QStringLiteral("до")));
    EXPECT_EQ(period->DateEdit1->GetDate(), EncodeDate(2026, 11, 1));
    EXPECT_EQ(period->DateEdit2->GetDate(), EncodeDate(2026, 11, 30));

    // a period typed the wrong way round (its end first): told, and the dialog waits in the end
    // date with both dates as typed; a period of one day is taken
    ui.Asked.clear();
    turns = 0;
    EXPECT_EQ(runModal(period.get(),
                       [&] {
                           typeDate(period->DateEdit1, QStringLiteral("31122025"));
                           // The end date is earlier than the start date, so the period is the
                           // wrong way round.
                           typeDate(period->DateEdit2, QStringLiteral("01012024"));
                           period->BitBtn1->Click();
                           QTimer::singleShot(0, [&] {
                               ++turns;
                               EXPECT_TRUE(period->GetVisible());
                               EXPECT_TRUE(period->DateEdit2->Focused());
                               EXPECT_EQ(period->DateEdit1->GetText(), "31.12.2025");
                               EXPECT_EQ(period->DateEdit2->GetText(), "01.01.2024");
                               // The end is retyped to equal the start: a one-day period is taken.
                               typeDate(period->DateEdit2, QStringLiteral("31122025"));
                               period->BitBtn1->Click();
                           });
                       }),
              mrOk);
    EXPECT_EQ(turns, 1);
    ASSERT_EQ(ui.Asked.size(), 1u);
    EXPECT_EQ(ui.Asked[0].Text,
              PeriodOrderError(QStringLiteral("31.12.2025"), QStringLiteral("01.01.2024")));
    EXPECT_EQ(period->DateEdit1->GetDate(), EncodeDate(2025, 12, 31));
    EXPECT_EQ(period->DateEdit2->GetDate(), EncodeDate(2025, 12, 31));
}

// The table of typed dates in the date dialog ("Введіть дату"): a date typed the ways people
// type it is taken by "Продовжити" and read in full; a half-typed one, a cleared field or a
// year no record holds is told, and the dialog waits (left by "Скасувати").
TEST(ReportDialogsTest, TheDateDialogTakesTheDatesPeopleTypeAndTellsWhatIsNoDate) {
    // Today is 15 June 2026, the date against which the shared cases are checked.
    TFakeClock clock(EncodeDate(2026, 6, 15) + 0.25);
    TClockSwap swap(&clock);
    TScriptedInteraction ui;
    TUserInteractionSwap uiSwap(&ui);
    std::unique_ptr<TTimeForm> time(CreateNewForm<TTimeForm>(nullptr));
    // The shared case table is copied so that one row can be added for this dialog only.
    std::vector<TTypedDateCase> rows(std::begin(TypedDateCases), std::end(TypedDateCases));
    rows.push_back({"05.03.0226", false, "05.03.0226", 0, 0, 0});
    for (const TTypedDateCase& c : rows) {
        const QString keys = QString::fromLatin1(c.Keys);
        SCOPED_TRACE(keys.toStdString() + (c.FromHome ? " from Home" : ""));
        ui.Asked.clear();
        TDateEdit* e = time->DateEdit1;
        bool waited = false;
        const TModalResult result = runModal(time.get(), [&] {
            // Every row starts from the same date, so no row depends on what the row before it
            // left.
            e->SetDate(TypedDateStart());
            e->SetFocus();
            // Either the caret goes to the start of the field, or Ctrl+A selects the whole field
            // (QChar(1) is the control character that Ctrl+A produces) so the typing replaces it.
            if (c.FromHome)
                PressKey(e, Qt::Key_Home);
            else
                SendKey(e, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
            // No keys at all means the field is cleared with Delete: the cleared-field case.
            if (keys.isEmpty())
                PressKey(e, Qt::Key_Delete);
            else
                TypeText(e, keys);
            EXPECT_EQ(e->GetText(), QString::fromLatin1(c.Shown));
            time->BitBtn1->Click();
            // An accepted row has already ended the loop with mrOk.
            if (c.Y > 0) return;
            // A refused row: on the next turn, record that the dialog is still visible with the
            // keyboard in the field, then leave it with BitBtn2 so that ShowModal returns.
            QTimer::singleShot(0, [&] {
                waited = time->GetVisible() && e->Focused();
                time->BitBtn2->Click();
            });
        });
        if (c.Y > 0) {
            EXPECT_EQ(result, mrOk);
            EXPECT_TRUE(ui.Asked.empty());
            EXPECT_EQ(e->GetDate(), EncodeDate(c.Y, c.M, c.D));
            // The date is read in full and shown again as dd.mm.yyyy, whatever form it was typed
            // in.
            EXPECT_EQ(e->GetText(),
                      FormatDateTime(QStringLiteral("dd.mm.yyyy"), EncodeDate(c.Y, c.M, c.D)));
            continue;
        }
        EXPECT_EQ(result, mrCancel);
        EXPECT_TRUE(waited);
        // A negative Y means the field was cleared and asks for a date; the 0226 row gets the
        // record-year message with no field name; every other refused row names the text as shown.
        const QString told = c.Y < 0 ? QStringLiteral("Введіть дату.")
                             : keys == QLatin1String("05.03.0226")
                                 ? RecordYearError(QString(), EncodeDate(226, 3, 5))
                                 : TypedDateError(QString::fromLatin1(c.Shown));
        ASSERT_EQ(ui.Asked.size(), 1u);
        EXPECT_EQ(ui.Asked[0].Text, told);
    }
}

} // namespace
