// What a paste or a typed number does to a field, as a table: pastes by Ctrl+V (whose character
// comes after the key, as on a real keyboard), Shift+Insert and the menu's "Вставити" into an
// empty, a filled and a selected masked edit and into an edit with a length limit; numbers with
// a comma, too large and negative in data-aware edits over whole-number and money fields. Each
// row asserts the text shown, the value stored and the message, which names the field by the
// label that captions it.
#include "Clipbrd.h"
#include "DBCtrls.h"
#include "MemDS.h"
#include "StdTestSupport.h"

namespace {

// How a paste is given.
enum TPasteWay { byCtrlV, byShiftInsert, byMenu };

void paste(TWinControl* C, TPasteWay Way) {
    switch (Way) {
    case byCtrlV:
        // the key, then the character Ctrl+V types: one paste
        SendKey(C, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
        break;
    case byShiftInsert:
        SendKey(C, Qt::Key_Insert, QString(), Qt::ShiftModifier);
        break;
    case byMenu: {
        TMenuAnswer menu(QStringLiteral("Вставити"));
        RightClick(C);
        break;
    }
    }
}

const char* wayName(TPasteWay Way) {
    return Way == byCtrlV ? "Ctrl+V" : Way == byShiftInsert ? "Shift+Insert" : "menu";
}

TLabel* caption(TTestForm* Form, TWinControl* Field, const char* Text) {
    auto* l = Form->Add<TLabel>(Field->GetLeft() - 100, Field->GetTop() + 3, 90, 17);
    l->SetCaption(QString::fromUtf8(Text));
    l->SetFocusControl(Field);
    return l;
}

class TypedValuesTest : public FormTest {
protected:
    QStringList Messages() const {
        QStringList l;
        for (const auto& a : dialogs.Script.Asked)
            l << a.Text;
        return l;
    }
    ScriptedDialogs dialogs;
};

struct TMaskPasteCase {
    const char* Start;  // the edit text first
    int SelStart;       // then the selection
    int SelLength;      //
    const char* Pasted; // the clipboard's text
    const char* Shown;  // the edit text after; the start's when refused
    bool Refused;       // refused, with the message
};

TEST_F(TypedValuesTest, APasteGoesThroughTheMaskOnceAndWholeOrNotAtAll) {
    const TMaskPasteCase cases[] = {
        // into an empty edit: typed in once, not twice, from the start
        {"__.__.____", 0, 0, "1", "1_.__.____", false},
        {"__.__.____", 0, 0, "05.03.1986", "05.03.1986", false},
        {"__.__.____", 0, 0, "05031986", "05.03.1986", false},
        // into a filled one: from the caret on, over what is there
        {"15.06.2021", 6, 0, "1990", "15.06.1990", false},
        {"15.06.2021", 3, 0, "07", "15.07.2021", false},
        // over a selection: the selection's place first
        {"15.06.2021", 0, 10, "07.08.2022", "07.08.2022", false},
        {"15.06.2021", 6, 4, " 1999 ", "15.06.1999", false},
        // more than there is room for, or a character the mask refuses: nothing changes
        {"15.06.2021", 6, 0, "19901", "15.06.2021", true},
        {"__.__.____", 0, 0, "05.03.19861", "__.__.____", true},
        {"15.06.2021", 0, 10, "12a4", "15.06.2021", true},
    };
    auto* m = form->Add<TMaskEdit>(110, 40, 150, 22);
    m->SetEditMask(QStringLiteral("!99/99/0000;1;_"));
    caption(form, m, "Дата:");
    for (TPasteWay way : {byCtrlV, byShiftInsert, byMenu})
        for (const TMaskPasteCase& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2 into «%3» at %4+%5")
                             .arg(QString::fromLatin1(wayName(way)), QString::fromLatin1(c.Pasted),
                                  QString::fromLatin1(c.Start))
                             .arg(c.SelStart)
                             .arg(c.SelLength)
                             .toStdString());
            m->SetFocus();
            m->SetEditText(QString::fromLatin1(c.Start));
            m->SetSelStart(c.SelStart);
            m->SetSelLength(c.SelLength);
            Clipboard()->SetAsText(QString::fromLatin1(c.Pasted));
            const qsizetype before = Messages().size();
            paste(m, way);
            EXPECT_EQ(m->GetEditText(), QString::fromLatin1(c.Shown));
            if (c.Refused) {
                ASSERT_EQ(Messages().size(), before + 1);
                EXPECT_EQ(Messages().back(),
                          QStringLiteral("Текст «%1» не вставлено у поле «Дата»: поле не вміщує "
                                         "його: у ньому є знаки, яких поле не приймає, або їх "
                                         "більше, ніж є місця.")
                              .arg(QString::fromLatin1(c.Pasted).trimmed()));
            } else {
                EXPECT_EQ(Messages().size(), before);
            }
        }
}

TEST_F(TypedValuesTest, APasteTooLongForAnEditIsRefusedNotCutShort) {
    auto* e = form->Add<TEdit>(110, 40, 150, 22);
    e->SetMaxLength(5);
    caption(form, e, "Таб.номер");
    for (TPasteWay way : {byCtrlV, byShiftInsert, byMenu}) {
        SCOPED_TRACE(wayName(way));
        e->SetFocus();
        e->SetText(QStringLiteral("12"));
        e->SetSelStart(2);
        Clipboard()->SetAsText(QStringLiteral("3456"));
        const qsizetype before = Messages().size();
        paste(e, way);
        EXPECT_EQ(e->GetText(), QStringLiteral("12"));
        ASSERT_EQ(Messages().size(), before + 1);
        EXPECT_EQ(Messages().back(), QStringLiteral("Текст «3456» не вставлено у поле «Таб.номер»: "
                                                    "поле вміщує не більше 5 знаків, а з ним їх "
                                                    "було б 6."));
        // over a selection it fits
        e->SelectAll();
        paste(e, way);
        EXPECT_EQ(e->GetText(), QStringLiteral("3456"));
        EXPECT_EQ(Messages().size(), before + 1);
    }
}

// Data-aware edits over a whole-number field (with a range of its own), a small whole number
// and a money field of two decimals.
class TypedNumbersTest : public TypedValuesTest {
protected:
    void SetUp() override {
        TypedValuesTest::SetUp();
        ds = new TMemDataSet(form);
        ds->GetFieldDefs()->Add(QStringLiteral("DAYS"), ftInteger);
        ds->GetFieldDefs()->Add(QStringLiteral("MONTHS"), ftSmallint);
        ds->GetFieldDefs()->Add(QStringLiteral("PAY"), ftBCD, 2)->SetPrecision(9);
        ds->Open();
        static_cast<TIntegerField*>(ds->FieldByName(QStringLiteral("DAYS")))->SetMinValue(0);
        static_cast<TIntegerField*>(ds->FieldByName(QStringLiteral("DAYS")))->SetMaxValue(366);
        ds->AppendRecord({14, 3, 1250.5});
        auto* src = new TDataSource(form);
        src->SetDataSet(ds);
        int top = 10;
        for (auto [edit, field, text] : {std::tuple{&days, "DAYS", "Кількість днів"},
                                         {&months, "MONTHS", "Строк випробування"},
                                         {&pay, "PAY", "Оклад"}}) {
            *edit = form->Add<TDBEdit>(110, top, 120, 22);
            (*edit)->SetDataSource(src);
            (*edit)->SetDataField(QString::fromLatin1(field));
            caption(form, *edit, text);
            top += 30;
        }
        other = form->Add<TEdit>(110, top, 120, 22);
    }
    TMemDataSet* ds = nullptr;
    TDBEdit *days = nullptr, *months = nullptr, *pay = nullptr;
    TEdit* other = nullptr;
};

struct TNumberCase {
    const char* Field;
    const char* Typed;
    const char* Stored;  // the field's text after; the one before when refused
    const char* Message; // empty: taken
};

TEST_F(TypedNumbersTest, ANumberIsStoredAsTypedOrRefusedWholeInWordsNamingItsField) {
    const TNumberCase cases[] = {
        {"MONTHS", "6", "6", ""},
        {"DAYS", "0", "0", ""},
        {"PAY", "1250,50", "1250,5", ""},
        {"PAY", "99.5", "99,5", ""},
        // a decimal comma in a whole number is shown and refused, never dropped ("1,5" is no 15)
        {"MONTHS", "1,5", "3",
         "Поле «Строк випробування» приймає лише цілі числа, а «1,5» — дробове. Введіть ціле "
         "число."},
        {"DAYS", "13.5", "14",
         "Поле «Кількість днів» приймає лише цілі числа, а «13.5» — дробове. Введіть ціле число."},
        // too large: said so, with the largest the field takes
        {"MONTHS", "70000", "3",
         "Число 70000 завелике для поля «Строк випробування»: найбільше — 32767."},
        {"DAYS", "400", "14", "Число 400 завелике для поля «Кількість днів»: найбільше — 366."},
        {"PAY", "123456789", "1250,5",
         "Число 123456789 завелике для поля «Оклад»: найбільше — 9999999,99."},
        // negative where the field's range starts at nothing; more decimals than are kept
        {"DAYS", "-1", "14", "Поле «Кількість днів» не приймає від'ємних чисел, а введено -1."},
        {"PAY", "12,345", "1250,5",
         "У числі «12,345» забагато знаків після коми: поле «Оклад» приймає не більше 2."},
        // a separator alone is no number
        {"MONTHS", ",", "3", "«,» — не число. Поле «Строк випробування» приймає лише цілі числа."},
    };
    for (const TNumberCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 «%2»")
                         .arg(QString::fromLatin1(c.Field), QString::fromUtf8(c.Typed))
                         .toStdString());
        ds->Cancel();
        ds->Edit();
        ds->FieldByName(QStringLiteral("DAYS"))->SetAsInteger(14);
        ds->FieldByName(QStringLiteral("MONTHS"))->SetAsInteger(3);
        ds->FieldByName(QStringLiteral("PAY"))->SetAsString(QStringLiteral("1250,5"));
        ds->Post();
        TDBEdit* e = QLatin1String(c.Field) == "DAYS"     ? days
                     : QLatin1String(c.Field) == "MONTHS" ? months
                                                          : pay;
        e->SetFocus();
        e->SelectAll();
        TypeText(e, QString::fromUtf8(c.Typed));
        // shown as typed, the comma too
        EXPECT_EQ(e->GetText(), QString::fromUtf8(c.Typed));
        const qsizetype before = Messages().size();
        PressKey(e, Qt::Key_Tab);
        TField* f = ds->FieldByName(QString::fromLatin1(c.Field));
        EXPECT_EQ(f->GetText(), QString::fromUtf8(c.Stored));
        if (*c.Message) {
            EXPECT_EQ(Messages().mid(before), QStringList{QString::fromUtf8(c.Message)});
            // the keyboard stays, the text as typed
            EXPECT_TRUE(e->Focused());
            EXPECT_EQ(e->GetText(), QString::fromUtf8(c.Typed));
            // nor does a post take it
            EXPECT_ANY_THROW(ds->Post());
            EXPECT_EQ(f->GetText(), QString::fromUtf8(c.Stored));
        } else {
            EXPECT_EQ(Messages().size(), before);
            EXPECT_FALSE(e->Focused());
            ds->Post();
        }
    }
    ds->Cancel();
}

} // namespace
