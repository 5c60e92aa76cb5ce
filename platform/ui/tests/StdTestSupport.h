// Helpers of the standard-control tests: typing text as real key events, and a form to put
// controls on.
#pragma once

#include "Menus.h"
#include "StdCtrls.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>

inline int QtKeyOfChar(QChar Ch) {
    if (Ch.isDigit() && Ch.unicode() < 128) return Qt::Key_0 + (Ch.unicode() - '0');
    if (Ch.unicode() < 128 && Ch.isLetter()) return Qt::Key_A + (Ch.toUpper().unicode() - 'A');
    if (Ch == u' ') return Qt::Key_Space;
    return Ch.toUpper().unicode();
}

// Types each character of Text into the control as a key press and release.
inline void TypeText(TWinControl* C, const QString& Text) {
    for (QChar ch : Text)
        SendKey(C, QtKeyOfChar(ch), QString(ch));
}

inline void PressKey(TWinControl* C, int QtKey, Qt::KeyboardModifiers M = {}) {
    QString text;
    if (QtKey == Qt::Key_Backspace)
        text = QString(QChar(8));
    else if (QtKey == Qt::Key_Return)
        text = QString(QChar(13));
    else if (QtKey == Qt::Key_Escape)
        text = QString(QChar(27));
    SendKey(C, QtKey, text, M);
}

// An empty form, shown, that owns what the test puts on it.
class TTestForm : public TForm {
    KADRION_CLASS(TTestForm)
    explicit TTestForm(TComponent* AOwner) : TForm(AOwner) { SetBounds(20, 20, 420, 320); }
    template <typename T> T* Add(int L, int Tp, int W, int H, TWinControl* Parent = nullptr) {
        T* c = new T(this);
        c->SetBounds(L, Tp, W, H);
        c->SetParent(Parent ? Parent : this);
        return c;
    }
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = CreateNewForm<TTestForm>(nullptr);
        form->Show();
        QApplication::processEvents();
    }
    void TearDown() override {
        delete form;
        QApplication::processEvents();
    }
    TTestForm* form = nullptr;
};

// A card with two edits, a label "&Місто:" for the second and a button "&Зберегти" that
// counts its clicks: the accelerators a user reaches with Alt.
struct TAcceleratorCard {
    explicit TAcceleratorCard(TTestForm* Form) {
        Name = Form->Add<TEdit>(100, 10, 150, 22);
        City = Form->Add<TEdit>(100, 40, 150, 22);
        auto* cityLabel = new TLabel(Form);
        cityLabel->SetParent(Form);
        cityLabel->SetBounds(10, 42, 80, 17);
        cityLabel->SetCaption(QStringLiteral("&Місто:"));
        cityLabel->SetFocusControl(City);
        Save = Form->Add<TButton>(10, 80, 90, 25);
        Save->SetCaption(QStringLiteral("&Зберегти"));
        Save->OnClick = [this](TObject*) { ++Saves; };
    }
    TEdit* Name;
    TEdit* City;
    TButton* Save;
    int Saves = 0;
};

// Answers the pop-up menus shown while it lives: keeps each entry's caption and whether it was
// enabled, and chooses the entry captioned Choose (none when empty).
class TMenuAnswer {
public:
    explicit TMenuAnswer(QString Choose = QString()) : choose(std::move(Choose)) {
        previous = SetPopupRunner([this](TPopupMenu* M, TPoint) -> TMenuItem* {
            ++Shown;
            Entries.clear();
            TMenuItem* chosen = nullptr;
            for (int i = 0; i < M->GetItems()->GetCount(); ++i) {
                TMenuItem* it = M->GetItems()->GetItems(i);
                if (it->IsLine()) continue;
                Entries.push_back({it->GetCaption(), it->GetEnabled()});
                if (it->GetCaption() == choose && it->GetEnabled()) chosen = it;
            }
            return chosen;
        });
    }
    ~TMenuAnswer() { SetPopupRunner(previous); }
    QStringList Enabled() const {
        QStringList l;
        for (const auto& [caption, enabled] : Entries)
            if (enabled) l << caption;
        return l;
    }
    std::vector<std::pair<QString, bool>> Entries;
    int Shown = 0;

private:
    QString choose;
    TPopupRunner previous;
};

// A right click on a field: on the control's window, or on the text field inside a combo box.
inline void RightClick(TWinControl* C) {
    if (auto* cb = qobject_cast<QComboBox*>(static_cast<QWidget*>(C->GetHandle()));
        cb && cb->lineEdit()) {
        QLineEdit* field = cb->lineEdit();
        const QPoint at(5, 5);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
        QCoreApplication::sendEvent(field, &e);
        return;
    }
    SendMouse(C, QEvent::MouseButtonPress, 5, 5, Qt::RightButton);
    SendMouse(C, QEvent::MouseButtonRelease, 5, 5, Qt::RightButton);
}
