// Dates typed as people type them into the date edit and the data-aware date edit: the table of
// typed keys (TypedDateCases.h) against the text shown, the date taken and the message; and the
// dates of the first centuries, which an edit shows as it reads them back.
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
