// Dates typed as people type them into the date edit and the data-aware date edit: the table of
// typed keys (TypedDateCases.h) against the text shown, the date taken and the message; and the
// dates of the first centuries, which an edit shows as it reads them back.
#include "Clipbrd.h"
#include "ControlsTestSupport.h"
#include "MemDS.h"
#include "RXDBCtrl.h"
#include "TypedDateCases.h"

namespace {

class TypedDatesTest : public ControlsFormTest {
protected:
    void SetUp() override {
        ControlsFormTest::SetUp();
        ds = new TMemDataSet(form);
        ds->GetFieldDefs()->Add(QStringLiteral("BORN"), ftDate);
        ds->Open();
        ds->AppendRecord({Variant::FromDate(TypedDateStart())});
        auto* src = new TDataSource(form);
        src->SetDataSet(ds);
        plain = form->Add<TDateEdit>(10, 10, 120, 21);
        plain->SetYearDigits(dyFour);
        plain->SetCalendarStyle(csPopup);
        bound = form->Add<TDBDateEdit>(10, 40, 120, 21);
        bound->SetYearDigits(dyFour);
        bound->SetCalendarStyle(csPopup);
        bound->SetDataSource(src);
        bound->SetDataField(QStringLiteral("BORN"));
        other = form->Add<TEdit>(10, 70, 120, 21);
        QApplication::processEvents();
    }
    // Puts the keyboard into E and types the row's keys there, as the row says: over the text
    // selected by Ctrl+A, or from the start after Home.
    static void type(TCustomDateEdit* E, const TTypedDateCase& C) {
        E->SetFocus();
        if (C.FromHome)
            PressKey(E, Qt::Key_Home);
        else
            SendKey(E, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        if (*C.Keys)
            TypeText(E, QString::fromLatin1(C.Keys));
        else
            PressKey(E, Qt::Key_Delete);
    }
    static QString trace(const TTypedDateCase& C) {
        return QStringLiteral("\"%1\"%2")
            .arg(QString::fromLatin1(C.Keys),
                 C.FromHome ? QStringLiteral(" from Home") : QString());
    }
    TField* born() { return ds->FieldByName(QStringLiteral("BORN")); }
    TMemDataSet* ds = nullptr;
    TDateEdit* plain = nullptr;
    TDBDateEdit* bound = nullptr;
    TEdit* other = nullptr;
};

TEST_F(TypedDatesTest, TheDateEditTakesADateAsItIsTypedAndRefusesAHalfTypedOne) {
    for (const TTypedDateCase& c : TypedDateCases) {
        SCOPED_TRACE(trace(c).toStdString());
        plain->SetDate(TypedDateStart());
        const qsizetype before = Messages().size();
        type(plain, c);
        EXPECT_EQ(plain->GetText(), QString::fromLatin1(c.Shown));
        PressKey(plain, Qt::Key_Tab);
        if (c.Y == 0) {
            // the message at once, the keyboard stays, the text selected for typing again
            EXPECT_EQ(Messages().mid(before),
                      QStringList{TypedDateError(QString::fromLatin1(c.Shown))});
            EXPECT_EQ(form->GetActiveControl(), static_cast<TWinControl*>(plain));
            EXPECT_EQ(plain->GetSelLength(), 10);
            EXPECT_EQ(plain->GetText(), QString::fromLatin1(c.Shown));
            continue;
        }
        EXPECT_EQ(Messages().size(), before);
        EXPECT_NE(form->GetActiveControl(), static_cast<TWinControl*>(plain));
        const TDateTime want = c.Y < 0 ? NullDate : D(c.Y, c.M, c.D);
        EXPECT_EQ(plain->GetDate(), want);
        // a short form is shown in full once the edit is left
        if (c.Y > 0) {
            EXPECT_EQ(plain->GetText(), FormatDateTime(QStringLiteral("dd.mm.yyyy"), want));
        }
    }
}

TEST_F(TypedDatesTest, TheDataAwareDateEditStoresTheDateTypedAndKeepsTheStoredOneOnARefusal) {
    for (const TTypedDateCase& c : TypedDateCases) {
        SCOPED_TRACE(trace(c).toStdString());
        ds->Edit();
        born()->SetAsDateTime(TypedDateStart());
        ds->Post();
        const qsizetype before = Messages().size();
        type(bound, c);
        EXPECT_EQ(ds->GetState(), dsEdit);
        EXPECT_EQ(bound->GetText(), QString::fromLatin1(c.Shown));
        PressKey(bound, Qt::Key_Tab);
        if (c.Y == 0) {
            EXPECT_EQ(Messages().mid(before),
                      QStringList{TypedDateError(QString::fromLatin1(c.Shown))});
            EXPECT_EQ(form->GetActiveControl(), static_cast<TWinControl*>(bound));
            EXPECT_EQ(born()->GetAsDateTime(), TypedDateStart());
            // nor does a post take it: the record keeps its date until one is typed
            EXPECT_ANY_THROW(ds->Post());
            EXPECT_EQ(born()->GetAsDateTime(), TypedDateStart());
            ds->Cancel();
            EXPECT_EQ(bound->GetText(), QStringLiteral("30.07.1986"));
            continue;
        }
        EXPECT_EQ(Messages().size(), before);
        EXPECT_NE(form->GetActiveControl(), static_cast<TWinControl*>(bound));
        ds->Post();
        if (c.Y < 0) {
            EXPECT_TRUE(born()->IsNull());
        } else {
            EXPECT_EQ(born()->GetAsDateTime(), D(c.Y, c.M, c.D));
            EXPECT_EQ(bound->GetText(),
                      FormatDateTime(QStringLiteral("dd.mm.yyyy"), D(c.Y, c.M, c.D)));
        }
    }
}

// How a paste is given: Ctrl+V (its key, then the character it types), Shift+Insert, or the
// menu's "Вставити".
enum TPasteWay { byCtrlV, byShiftInsert, byMenu };

void pasteBy(TWinControl* C, TPasteWay Way) {
    if (Way == byCtrlV) {
        SendKey(C, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
    } else if (Way == byShiftInsert) {
        SendKey(C, Qt::Key_Insert, QString(), Qt::ShiftModifier);
    } else {
        TMenuAnswer menu(QStringLiteral("Вставити"));
        RightClick(C);
    }
}

struct TDatePasteCase {
    bool Empty;         // the field empty, else holding 30.07.1986
    int SelStart;       // the selection before the paste (SelLength -1: all of it)
    int SelLength;      //
    const char* Pasted; //
    const char* Shown;  // shown after; when refused, the text before
    int Y, M, D;        // the date taken when the field is left; Y 0: refused at once
    const char* Why;    // the end of the refusal's message
};

const char* const NotADate = "це не дата. Вставте дату як день.місяць.рік, наприклад 05.03.1986.";
const char* const NoRoom = "поле не вміщує його: у ньому є знаки, яких поле не приймає, або їх "
                           "більше, ніж є місця.";

const TDatePasteCase DatePasteCases[] = {
    // whole dates, in full or short, into an empty field or over the whole text: shown in
    // full, once
    {true, 0, 0, "5.3.19", "05.03.2019", 2019, 3, 5, nullptr},
    {false, 0, -1, "1.1.20", "01.01.2020", 2020, 1, 1, nullptr},
    {false, 0, -1, "12.5.21", "12.05.2021", 2021, 5, 12, nullptr},
    {false, 0, -1, " 05031986\n", "05.03.1986", 1986, 3, 5, nullptr},
    // at the start of a filled field a whole date takes the field
    {false, 0, 0, "5.3.86", "05.03.1986", 1986, 3, 5, nullptr},
    // a part pasted into its place, as typed there
    {false, 6, 0, "1990", "30.07.1990", 1990, 7, 30, nullptr},
    {false, 3, 0, "12", "30.12.1986", 1986, 12, 30, nullptr},
    {false, 6, 4, "2001", "30.07.2001", 2001, 7, 30, nullptr},
    // no whole date over the whole text, or more than the place holds: nothing changes
    {true, 0, 0, "5.3", "  .  .    ", 0, 0, 0, NotADate},
    {false, 0, -1, "1990", "30.07.1986", 0, 0, 0, NotADate},
    {false, 0, -1, "31.02.2024", "30.07.1986", 0, 0, 0, NotADate},
    {false, 6, 0, "19901", "30.07.1986", 0, 0, 0, NoRoom},
    {false, 3, 0, "1a", "30.07.1986", 0, 0, 0, NoRoom},
};

TEST_F(TypedDatesTest, APasteTakesAWholeDateOnceOrIsRefusedWithTheFieldAsItWas) {
    auto* plainCaption = form->Add<TLabel>(150, 13, 100, 17);
    plainCaption->SetCaption(QStringLiteral("Станом на:"));
    plainCaption->SetFocusControl(plain);
    auto* boundCaption = form->Add<TLabel>(150, 43, 100, 17);
    boundCaption->SetCaption(QStringLiteral("Дата народж."));
    boundCaption->SetFocusControl(bound);
    for (TCustomDateEdit* e : std::initializer_list<TCustomDateEdit*>{plain, bound})
        for (TPasteWay way : {byCtrlV, byShiftInsert, byMenu})
            for (const TDatePasteCase& c : DatePasteCases) {
                SCOPED_TRACE(QStringLiteral("%1, %2: «%3» into %4 at %5+%6")
                                 .arg(e == plain ? "date edit" : "data-aware")
                                 .arg(way == byCtrlV         ? "Ctrl+V"
                                      : way == byShiftInsert ? "Shift+Insert"
                                                             : "menu")
                                 .arg(QString::fromLatin1(c.Pasted),
                                      c.Empty ? QStringLiteral("empty") : QStringLiteral("filled"))
                                 .arg(c.SelStart)
                                 .arg(c.SelLength)
                                 .toStdString());
                const TDateTime start = c.Empty ? NullDate : TypedDateStart();
                ds->Edit();
                if (start == NullDate)
                    born()->Clear();
                else
                    born()->SetAsDateTime(start);
                ds->Post();
                plain->SetDate(start);
                e->SetFocus();
                e->SetSelStart(c.SelStart);
                e->SetSelLength(c.SelLength < 0 ? 10 : c.SelLength);
                Clipboard()->SetAsText(QString::fromLatin1(c.Pasted));
                const qsizetype before = Messages().size();
                pasteBy(e, way);
                EXPECT_EQ(e->GetText(), QString::fromLatin1(c.Shown));
                if (c.Y == 0) {
                    const QString caption =
                        e == plain ? QStringLiteral("Станом на") : QStringLiteral("Дата народж.");
                    EXPECT_EQ(Messages().mid(before),
                              QStringList{QStringLiteral("Текст «%1» не вставлено у поле «%2»: %3")
                                              .arg(QString::fromLatin1(c.Pasted).trimmed(), caption,
                                                   QString::fromUtf8(c.Why))});
                    // nothing begun: the record is not in edit, the field as it was
                    EXPECT_EQ(ds->GetState(), dsBrowse);
                    EXPECT_EQ(e->GetDate(), start);
                    continue;
                }
                EXPECT_EQ(Messages().size(), before);
                if (e == bound) {
                    EXPECT_EQ(ds->GetState(), dsEdit);
                }
                PressKey(e, Qt::Key_Tab);
                EXPECT_EQ(Messages().size(), before);
                EXPECT_EQ(e->GetDate(), D(c.Y, c.M, c.D));
                if (e == bound) {
                    ds->Post();
                    EXPECT_EQ(born()->GetAsDateTime(), D(c.Y, c.M, c.D));
                }
            }
}

// A point of a date edit's client area where a click puts the caret before position P.
int textX(TCustomDateEdit* E, int P) {
    QLineEdit* l = E->LineEdit();
    for (int x = 0; x < l->width(); ++x)
        if (l->cursorPositionAt(QPoint(x, l->height() / 2)) == P) return x + 1;
    return l->width() - E->GetButtonWidth() - 4;
}

TEST_F(TypedDatesTest, AClickIntoTheFocusedDateLetsTypingTakeTheWholeDate) {
    struct TClickCase {
        const char* Where;
        int Position;      // the character clicked at
        bool DoubleClick;  // a double click selects the part
        const char* Keys;  //
        const char* Shown; //
        int Y, M, D;       // the date taken; Y 0: refused, the one before kept
    };
    const TClickCase cases[] = {
        {"day", 1, false, "12041990", "12.04.1990", 1990, 4, 12},
        {"month", 4, false, "12041990", "12.04.1990", 1990, 4, 12},
        {"year", 8, false, "12041990", "12.04.1990", 1990, 4, 12},
        {"year", 8, false, "0503226", "05.03.226 ", 0, 0, 0},
        {"past the end", 10, false, "5.3.86", "05.03.86  ", 1986, 3, 5},
        // a part chosen by a double click takes what is typed; typed on past its end, the
        // digits take the whole date, never a mix of old and new
        {"year", 8, true, "1990", "30.07.1990", 1990, 7, 30},
        {"year", 8, true, "12041990", "12.04.1990", 1990, 4, 12},
        {"day", 1, true, "12041990", "12.04.1990", 1990, 4, 12},
    };
    for (TCustomDateEdit* e : std::initializer_list<TCustomDateEdit*>{plain, bound})
        for (const TClickCase& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1: %2click at the %3, «%4»")
                             .arg(e == plain ? "date edit" : "data-aware",
                                  c.DoubleClick ? "double " : "", c.Where,
                                  QString::fromLatin1(c.Keys))
                             .toStdString());
            ds->Edit();
            born()->SetAsDateTime(TypedDateStart());
            ds->Post();
            plain->SetDate(TypedDateStart());
            // the date has the keyboard already, the caret somewhere in it
            e->SetFocus();
            e->SetSelStart(2);
            const int x = textX(e, c.Position);
            const int y = e->GetClientHeight() / 2;
            SendMouse(e, QEvent::MouseButtonPress, x, y);
            SendMouse(e, QEvent::MouseButtonRelease, x, y);
            if (c.DoubleClick) {
                SendMouse(e, QEvent::MouseButtonDblClick, x, y);
                SendMouse(e, QEvent::MouseButtonRelease, x, y);
            }
            TypeText(e, QString::fromLatin1(c.Keys));
            EXPECT_EQ(e->GetText(), QString::fromLatin1(c.Shown));
            const qsizetype before = Messages().size();
            PressKey(e, Qt::Key_Tab);
            if (c.Y == 0) {
                EXPECT_EQ(Messages().mid(before),
                          QStringList{TypedDateError(QString::fromLatin1(c.Shown))});
                ds->Cancel();
                continue;
            }
            EXPECT_EQ(Messages().size(), before);
            EXPECT_EQ(e->GetDate(), D(c.Y, c.M, c.D));
            if (e == bound) {
                ds->Post();
                EXPECT_EQ(born()->GetAsDateTime(), D(c.Y, c.M, c.D));
            }
        }
}

TEST_F(TypedDatesTest, ADateOfTheFirstCenturiesReadsBackAsItself) {
    // shown with its four digits, read back as that year, not as one of today's century
    for (int year : {26, 226, 1986}) {
        SCOPED_TRACE(year);
        plain->SetDate(D(year, 3, 5));
        EXPECT_EQ(plain->GetText(), QStringLiteral("05.03.%1").arg(year, 4, 10, QChar(u'0')));
        EXPECT_EQ(plain->GetDate(), D(year, 3, 5));
        TDateTime d = 0;
        EXPECT_EQ(plain->ReadTyped(d), tdDate);
        EXPECT_EQ(d, D(year, 3, 5));
    }
    // the same text typed anew is read as typed: a year below 100 is placed near today
    plain->SetFocus();
    plain->SelectAll();
    TypeText(plain, QStringLiteral("05030026"));
    EXPECT_EQ(plain->GetDate(), D(2026, 3, 5));

    // a record that holds such a date keeps it when the field is only passed through
    ds->Edit();
    born()->SetAsDateTime(D(26, 3, 5));
    ds->Post();
    EXPECT_EQ(bound->GetText(), QStringLiteral("05.03.0026"));
    bound->SetFocus();
    SendKey(bound, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
    PressKey(bound, Qt::Key_Tab);
    ds->Edit();
    ds->Post();
    EXPECT_EQ(born()->GetAsDateTime(), D(26, 3, 5));
    // and the calendar opens on it
    bound->SetFocus();
    SendKey(bound, Qt::Key_Down, QString(), Qt::AltModifier);
    ASSERT_TRUE(bound->GetPopupVisible());
    EXPECT_EQ(bound->GetPopup()->GetValue().AsDate(), D(26, 3, 5));
    PressKey(bound, Qt::Key_Escape);
    EXPECT_TRUE(Messages().isEmpty());
}

} // namespace
