// The settings dialog as a person fills it: each showing starting in its first field, the
// staff table typed row by row with Tab, and nothing typed there landing in the database's path
// below it.
#include "AppFormsFixture.h"
#include "KeyboardFocus.h"
#include "Clipbrd.h"
#include "Opt2Unit.h"
#include "varer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace {

// A key as the keyboard sends it: to the widget that has the focus.
void key(int QtKey, const QString& Text = QString(), Qt::KeyboardModifiers M = {}) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QKeyEvent down(QEvent::KeyPress, QtKey, M, Text);
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, QtKey, M, Text);
    QCoreApplication::sendEvent(w, &up);
    QApplication::processEvents();
}

void type(const QString& Text) {
    for (QChar c : Text)
        key(c.unicode() < 128 && c.isLetterOrNumber() ? int(c.toUpper().unicode())
                                                      : int(Qt::Key_unknown),
            QString(c));
}

class SettingsDialogTest : public AppFormsTest {
protected:
    void SetUp() override {
        AppFormsTest::SetUp();
        PrepareSettings();
        Start();
    }
};

TEST_F(SettingsDialogTest, TheStaffTableIsTypedRowByRowWithTabAndThePathStays) {
    const QString path = PathFileSvr;
    ASSERT_FALSE(path.isEmpty());
    TOpt2Form* o = Opt2Form;
    TStringGrid* g = o->SGrid;
    QString leftTo;
    modal.Push([&](TCustomForm*) {
        // a click into the first position, then each row's position and name as typed
        g->SetFocus();
        g->FocusCell(1, 1, true);
        QApplication::processEvents();
        type(QStringLiteral("Начальник відділу кадрів"));
        key(Qt::Key_Tab);
        type(QStringLiteral("Мар'яна Петрук"));
        key(Qt::Key_Tab); // from the first row's name to the second row's position
        type(QStringLiteral("Інспектор"));
        key(Qt::Key_Backtab, QString(), Qt::ShiftModifier); // back to the first row's name
        EXPECT_EQ(g->GetCol(), 2);
        EXPECT_EQ(g->GetRow(), 1);
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        type(QStringLiteral("Ольга О'Ніл"));
        // past the last row's name the keyboard goes on to the server choice
        g->FocusCell(2, 5, true);
        key(Qt::Key_Tab);
        TWinControl* k = KeyboardIn();
        leftTo = k ? k->GetName() : QString();
        o->BitBtn1->Click();
    });
    EXPECT_EQ(o->ShowModal(), mrOk);
    EXPECT_EQ(leftTo, QStringLiteral("Radio2"));
    EXPECT_EQ(OK_Pos1, QStringLiteral("Начальник відділу кадрів"));
    EXPECT_EQ(OK_Pib1, QStringLiteral("Мар'яна Петрук"));
    EXPECT_EQ(OK_Pos2, QStringLiteral("Інспектор"));
    EXPECT_EQ(OK_Pib2, QStringLiteral("Ольга О'Ніл"));
    // nothing typed went into the database's path
    EXPECT_EQ(PathFileSvr, path);
}

// Enter in the staff table, pressed where Tab would be, moves as Tab does: from a row's position
// to its name, from its name to the next row's position (it stopped at the row's end), what was
// typed kept; Shift+Enter goes back; past the last row's name the keyboard goes on.
TEST_F(SettingsDialogTest, EnterInTheStaffTableMovesAsTabDoes) {
    TOpt2Form* o = Opt2Form;
    TStringGrid* g = o->SGrid;
    QString leftTo;
    std::vector<std::pair<int, int>> cells;
    modal.Push([&](TCustomForm*) {
        g->SetFocus();
        g->FocusCell(1, 1, true);
        QApplication::processEvents();
        for (const char* typed : {"Начальник відділу кадрів", "Мар'яна Петрук", "Інспектор"}) {
            type(QString::fromUtf8(typed));
            key(Qt::Key_Return, QStringLiteral("\r"));
            cells.emplace_back(g->GetCol(), g->GetRow());
        }
        key(Qt::Key_Return, QStringLiteral("\r"), Qt::ShiftModifier);
        cells.emplace_back(g->GetCol(), g->GetRow());
        g->FocusCell(2, 5, true);
        key(Qt::Key_Return, QStringLiteral("\r"));
        TWinControl* k = KeyboardIn();
        leftTo = k ? k->GetName() : QString();
        o->BitBtn1->Click();
    });
    EXPECT_EQ(o->ShowModal(), mrOk);
    const std::vector<std::pair<int, int>> expected = {{2, 1}, {1, 2}, {2, 2}, {1, 2}};
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(leftTo, QStringLiteral("Radio2"));
    EXPECT_EQ(OK_Pos1, QStringLiteral("Начальник відділу кадрів"));
    EXPECT_EQ(OK_Pib1, QStringLiteral("Мар'яна Петрук"));
    EXPECT_EQ(OK_Pos2, QStringLiteral("Інспектор"));
}

// A text longer than its field is never cut without a word: a letter typed past the field's
// length, and a paste that would pass it, are refused in words naming the field and its length;
// the text stays whole and the settings keep it: the head's name, position, the organisation's
// short name, and the staff table's positions and names.
TEST_F(SettingsDialogTest, ATextPastItsFieldIsRefusedNamingTheFieldAndItsLength) {
    TOpt2Form* o = Opt2Form;
    struct Case {
        const char* Caption;
        std::function<void()> In; // the keyboard into the field
        int Length;
        QString* Value;
    };
    TStringGrid* g = o->SGrid;
    const Case cases[] = {
        {"ПІБ начальника", [o] { o->Edit1->SetFocus(); }, 62, &Boss},
        {"Посада начальника", [o] { o->Edit5->SetFocus(); }, 100, &BossPos},
        {"Скорочена назва підприємства", [o] { o->Edit4->SetFocus(); }, 150, &NameOrg},
        {"Посада",
         [g] {
             g->SetFocus();
             g->FocusCell(1, 2, true);
         },
         100, &OK_Pos2},
        {"ПІБ працівника",
         [g] {
             g->SetFocus();
             g->FocusCell(2, 3, true);
         },
         62, &OK_Pib3},
    };
    const auto whole = [](const Case& C) { return QString(C.Length - 1, u'ї') + u'я'; };
    modal.Push([&](TCustomForm*) {
        // the dialog closes with OK however the checks below end
        struct TClose {
            TOpt2Form* F;
            ~TClose() { F->BitBtn1->Click(); }
        } close{o};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Caption);
            c.In();
            QApplication::processEvents();
            if (KeyboardIn() == g) key(Qt::Key_F2); // the cell's editor
            auto* e = dynamic_cast<TCustomEdit*>(FindControl(GetFocus()));
            ASSERT_NE(e, nullptr);
            e->SelectAll();
            e->SetSelText(whole(c).left(c.Length - 1));
            ui.Asked.clear();
            type(QStringLiteral("яю")); // the last that fits, then one more
            EXPECT_EQ(e->GetText(), whole(c));
            ASSERT_EQ(ui.Asked.size(), 1u);
            EXPECT_EQ(ui.Asked[0].Text.toStdString(),
                      QStringLiteral("Поле «%1» вміщує не більше %2 знаків: «ю» вже не вписано. "
                                     "Скоротіть текст, щоб дописати.")
                          .arg(QString::fromUtf8(c.Caption))
                          .arg(c.Length)
                          .toStdString());
            // a paste past it: refused whole, named too
            Clipboard()->SetAsText(QStringLiteral("ab"));
            ui.Asked.clear();
            key(Qt::Key_V, QString(), Qt::ControlModifier);
            EXPECT_EQ(e->GetText(), whole(c));
            ASSERT_EQ(ui.Asked.size(), 1u);
            EXPECT_TRUE(ui.Asked[0].Text.contains(
                QStringLiteral("у поле «%1»: поле вміщує не більше %2 знаків")
                    .arg(QString::fromUtf8(c.Caption))
                    .arg(c.Length)))
                << ui.Asked[0].Text.toStdString();
            if (KeyboardIn() == g) key(Qt::Key_Return, QStringLiteral("\r"));
        }
    });
    EXPECT_EQ(o->ShowModal(), mrOk);
    for (const Case& c : cases)
        EXPECT_EQ(*c.Value, whole(c)) << c.Caption;
}

TEST_F(SettingsDialogTest, EveryShowingStartsInTheOrganisationsName) {
    TOpt2Form* o = Opt2Form;
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        QString startedIn;
        modal.Push([&](TCustomForm*) {
            TWinControl* k = KeyboardIn();
            startedIn = k ? k->GetName() : QString();
            // the dialog left from its OK button, as a person leaves it
            o->BitBtn1->SetFocus();
            QApplication::processEvents();
            o->BitBtn1->Click();
        });
        EXPECT_EQ(o->ShowModal(), mrOk);
        EXPECT_EQ(startedIn, QStringLiteral("Edit3"));
    }
}

// The sign-in on a server: its frame is off for a local database and on once the server is
// chosen; the user and the password are typed by the keys, the password masked and never copied
// out; "OK" keeps them; the next showing has them (masked), and "Скасувати" after changes keeps
// them as they were.
TEST_F(SettingsDialogTest, TheSignInIsTypedMaskedAndKeptOnlyByOK) {
    TOpt2Form* o = Opt2Form;
    ASSERT_EQ(TypeSvr, 0);
    const QString password = QStringLiteral("Кадри-2024");
    modal.Push([&](TCustomForm*) {
        for (TControl* c : std::initializer_list<TControl*>{o->GroupBox4, o->Edit7, o->Edit8})
            EXPECT_FALSE(c->GetEnabled()) << c->GetName().toStdString();
        o->Radio2->SetItemIndex(1);
        QApplication::processEvents();
        for (TControl* c : std::initializer_list<TControl*>{o->GroupBox4, o->Label7, o->Edit7,
                                                            o->Label8, o->Edit8})
            EXPECT_TRUE(c->GetEnabled()) << c->GetName().toStdString();
        o->Edit2->SetFocus();
        QApplication::processEvents();
        type(QStringLiteral("srv"));
        key(Qt::Key_Tab);
        EXPECT_EQ(KeyboardIn(), o->Edit7);
        type(QStringLiteral("officer"));
        key(Qt::Key_Tab);
        EXPECT_EQ(KeyboardIn(), o->Edit8);
        type(password);
        EXPECT_EQ(o->Edit8->LineEdit()->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(o->Edit8->LineEdit()->displayText().contains(QStringLiteral("Кадри")));
        // selected and copied, it does not reach the clipboard
        Clipboard()->SetAsText(QStringLiteral("before"));
        key(Qt::Key_A, QString(), Qt::ControlModifier);
        key(Qt::Key_C, QString(), Qt::ControlModifier);
        EXPECT_EQ(Clipboard()->GetAsText(), QStringLiteral("before"));
        key(Qt::Key_Tab);
        EXPECT_EQ(KeyboardIn(), o->Edit6);
        o->BitBtn1->Click();
    });
    EXPECT_EQ(o->ShowModal(), mrOk);
    EXPECT_EQ(TypeSvr, 1);
    EXPECT_EQ(NameSvr, QStringLiteral("srv"));
    EXPECT_EQ(UserNameSvr, QStringLiteral("officer"));
    EXPECT_TRUE(PasswordSvr == password);

    modal.Push([&](TCustomForm*) {
        EXPECT_TRUE(o->Edit7->GetEnabled());
        EXPECT_EQ(o->Edit7->GetText(), QStringLiteral("officer"));
        EXPECT_TRUE(o->Edit8->GetText() == password);
        EXPECT_EQ(o->Edit8->LineEdit()->echoMode(), QLineEdit::Password);
        o->Edit7->SetText(QStringLiteral("other"));
        o->Edit8->SetText(QStringLiteral("other"));
        o->BitBtn2->Click();
    });
    EXPECT_EQ(o->ShowModal(), mrCancel);
    EXPECT_EQ(UserNameSvr, QStringLiteral("officer"));
    EXPECT_TRUE(PasswordSvr == password);
}

} // namespace
