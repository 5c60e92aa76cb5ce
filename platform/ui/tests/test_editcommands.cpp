// The commands every text field shares, given as a user gives them: the clipboard keys (taken by
// the key's place, so that the Ukrainian layout gives the same commands) and the usual menu of a
// right click, on an edit, a memo and an editable combo box; and the text selected when a field
// is entered by the keyboard.
#include "Clipbrd.h"
#include "StdTestSupport.h"

#include <QLineEdit>

namespace {

class EditCommandsTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        edit = form->Add<TEdit>(10, 10, 150, 22);
        memo = form->Add<TMemo>(10, 40, 150, 60);
        combo = form->Add<TComboBox>(10, 110, 150, 22);
        combo->GetItems()->Add(QStringLiteral("нормальні"));
        combo->GetItems()->Add(QStringLiteral("шкідливі"));
        last = form->Add<TEdit>(10, 140, 150, 22);
    }
    TEdit* edit = nullptr;
    TMemo* memo = nullptr;
    TComboBox* combo = nullptr;
    TEdit* last = nullptr;
};

const QStringList AllEntries = {QStringLiteral("Скасувати"), QStringLiteral("Вирізати"),
                                QStringLiteral("Копіювати"), QStringLiteral("Вставити"),
                                QStringLiteral("Видалити"),  QStringLiteral("Виділити все")};

// Each field's menu has the six entries, on in the state the field is in; each entry does to
// the field's own text what its key does.
TEST_F(EditCommandsTest, TheMenuOfEveryFieldWorksOnItsOwnText) {
    for (TWinControl* field : std::initializer_list<TWinControl*>{edit, memo, combo}) {
        SCOPED_TRACE(field->ClassName().toStdString());
        field->SetFocus();
        field->SetText(QStringLiteral("Петренко Іван"));
        field->Perform(EM_SETSEL, 0, 8);
        Clipboard()->SetAsText(QStringLiteral("Шевченко\n"));
        {
            TMenuAnswer menu;
            RightClick(field);
            ASSERT_EQ(menu.Shown, 1);
            QStringList captions;
            for (const auto& e : menu.Entries)
                captions << e.first;
            EXPECT_EQ(captions, AllEntries);
            EXPECT_EQ(menu.Enabled(),
                      (QStringList{QStringLiteral("Вирізати"), QStringLiteral("Копіювати"),
                                   QStringLiteral("Вставити"), QStringLiteral("Видалити"),
                                   QStringLiteral("Виділити все")}));
        }
        // "Вставити" puts the clipboard's text in place of the selection (a one-line field
        // drops the line's break, the memo keeps it)
        {
            TMenuAnswer menu(QStringLiteral("Вставити"));
            RightClick(field);
        }
        EXPECT_EQ(field->GetText(), field == memo ? QStringLiteral("Шевченко\n Іван")
                                                  : QStringLiteral("Шевченко Іван"));
        // "Скасувати" takes the paste back
        {
            TMenuAnswer menu(QStringLiteral("Скасувати"));
            RightClick(field);
        }
        EXPECT_EQ(field->GetText(), QStringLiteral("Петренко Іван"));
        // "Виділити все", then "Вирізати": the text on the clipboard, the field empty
        {
            TMenuAnswer menu(QStringLiteral("Виділити все"));
            RightClick(field);
        }
        {
            TMenuAnswer menu(QStringLiteral("Вирізати"));
            RightClick(field);
        }
        EXPECT_EQ(Clipboard()->GetAsText(), QStringLiteral("Петренко Іван"));
        EXPECT_TRUE(field->GetText().isEmpty());
        // an empty field offers to take the cut back and to paste
        {
            TMenuAnswer menu;
            RightClick(field);
            EXPECT_EQ(menu.Enabled(),
                      (QStringList{QStringLiteral("Скасувати"), QStringLiteral("Вставити")}));
        }
    }
}

// A read-only field lets its text be copied and selected, nothing more; a password is not
// copied.
TEST_F(EditCommandsTest, ReadOnlyAndPasswordFieldsOfferWhatTheyAllow) {
    edit->SetText(QStringLiteral("Полтава"));
    edit->SetReadOnly(true);
    edit->SetFocus();
    edit->Perform(EM_SETSEL, 0, 3);
    Clipboard()->SetAsText(QStringLiteral("Київ"));
    {
        TMenuAnswer menu(QStringLiteral("Вставити"));
        RightClick(edit);
        EXPECT_EQ(menu.Enabled(),
                  (QStringList{QStringLiteral("Копіювати"), QStringLiteral("Виділити все")}));
    }
    EXPECT_EQ(edit->GetText(), QStringLiteral("Полтава"));
    last->SetText(QStringLiteral("таємниця"));
    last->SetPasswordChar(u'*');
    last->SetFocus();
    last->Perform(EM_SETSEL, 0, -1);
    TMenuAnswer menu;
    RightClick(last);
    // neither cut nor copy; the whole text is selected already
    EXPECT_EQ(menu.Enabled(),
              (QStringList{QStringLiteral("Вставити"), QStringLiteral("Видалити")}));
}

// The keys: Ctrl+V and Shift+Insert paste, Ctrl+X and Shift+Delete cut, Ctrl+C copies, Ctrl+A
// selects everything, Ctrl+Z takes back; the Ukrainian layout's letters on the same keys give
// the same commands.
TEST_F(EditCommandsTest, ClipboardKeysInEitherLayout) {
    struct Step {
        const char* What;
        int Key;
        Qt::KeyboardModifiers Mods;
        const char16_t* FieldAfter;
        const char16_t* ClipboardAfter;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    const Step steps[] = {
        {"Ctrl+A selects all, Ctrl+C copies", Qt::Key_A, ctrl, u"Бойко", u"Бойко"},
        {"Ctrl+X cuts", Qt::Key_X, ctrl, u"", u"Бойко"},
        {"Ctrl+V pastes", Qt::Key_V, ctrl, u"Бойко", u"Бойко"},
        {"Shift+Insert pastes", Qt::Key_Insert, shift, u"БойкоБойко", u"Бойко"},
        {"Ctrl+Z takes it back", Qt::Key_Z, ctrl, u"Бойко", u"Бойко"},
        // the Ukrainian layout: the keys of A and V are "Ф" and "М"
        {"Ctrl+Ф selects all, Ctrl+C copies", 0x424, ctrl, u"Бойко", u"Бойко"},
        {"Shift+Delete cuts", Qt::Key_Delete, shift, u"", u"Бойко"},
        {"Ctrl+М pastes", 0x41C, ctrl, u"Бойко", u"Бойко"},
    };
    for (TWinControl* field : std::initializer_list<TWinControl*>{edit, combo}) {
        SCOPED_TRACE(field->ClassName().toStdString());
        field->SetText(QStringLiteral("Бойко"));
        field->SetFocus();
        Clipboard()->SetAsText(QString());
        for (const Step& s : steps) {
            SCOPED_TRACE(s.What);
            SendKey(field, s.Key, QString(), s.Mods);
            if (s.Key == Qt::Key_A || s.Key == 0x424) SendKey(field, Qt::Key_C, QString(), ctrl);
            EXPECT_EQ(field->GetText(), QString::fromUtf16(s.FieldAfter));
            EXPECT_EQ(Clipboard()->GetAsText(), QString::fromUtf16(s.ClipboardAfter));
        }
    }
}

// Entering a field by the keyboard selects its text, so that typing replaces it; a click puts
// the caret where it went.
TEST_F(EditCommandsTest, EnteringAFieldByTabSelectsItsText) {
    edit->SetText(QStringLiteral("ОРЗ, ОРВІ"));
    combo->SetText(QStringLiteral("шкідливі"));
    last->SetText(QStringLiteral("Суми"));
    memo->SetTabStop(false);
    edit->SetFocus();
    for (TWinControl* field : std::initializer_list<TWinControl*>{combo, last}) {
        SCOPED_TRACE(field->ClassName().toStdString());
        SendKey(static_cast<TWinControl*>(FindControl(GetFocus())), Qt::Key_Tab, QString());
        ASSERT_TRUE(field->Focused());
        const LRESULT sel = field->Perform(EM_GETSEL, 0, 0);
        EXPECT_EQ(LOWORD(sel), 0);
        EXPECT_EQ(HIWORD(sel), field->GetText().size());
        TypeText(field, QStringLiteral("інше"));
        EXPECT_EQ(field->GetText(), QStringLiteral("інше"));
    }
}

} // namespace
