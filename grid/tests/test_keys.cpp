// The grid's keyboard: navigation, Tab leaving the grid at its ends, insert, append and delete
// under the allowed operations, record ranges with Shift, the character path (editor, search, check
// boxes), the editor's write-back, and the incremental search with its timer.
#include "Clipbrd.h"
#include "DBActns.h"
#include "DBCtrls.h"
#include "Dialogs.h"
#include "GridTestSupport.h"
#include "UiTestSupport.h"

#include <QInputMethodEvent>
#include <QWidget>

namespace {

class KeyTest : public StaffColumnsTest {
protected:
    // Types text into a field as key presses.
    static void TypeInto(TWinControl* C, const QString& Text) {
        for (QChar ch : Text)
            SendKey(C, ch.toUpper().unicode(), QString(ch));
    }
    void Key(WORD K, TShiftState S = {}) { grid->KeyDown(K, S); }
    // A character as the window receives it.
    void Char(QChar C) { grid->Perform(WM_CHAR, C.unicode(), 0); }
    QString Tab() { return ds.FieldByName("TAB")->GetAsString(); }
    int DataCol() { return grid->GetSelectedIndex(); }
};

TEST_F(KeyTest, KeysMoveTheRecordAndTheColumnAndAppendAtTheEnd) {
    struct Step {
        const char* what;
        WORD key;
        TShiftState shift;
        QString tab; // the current record afterwards ("" for a new one)
        int col;
        TDataSetState state;
    };
    // the columns are TAB, FAMILY, AGE, SEX; records 00001..00005
    const Step steps[] = {
        {"Down", VK_DOWN, {}, "00002", 0, dsBrowse},
        {"Right", VK_RIGHT, {}, "00002", 1, dsBrowse},
        {"End: the last column", VK_END, {}, "00002", 3, dsBrowse},
        {"Right at the last column stays", VK_RIGHT, {}, "00002", 3, dsBrowse},
        {"Tab at the last column leaves the grid", VK_TAB, {}, "00002", 3, dsBrowse},
        {"Shift+Tab: the column before", VK_TAB, {ssShift}, "00002", 2, dsBrowse},
        {"Home: the first column", VK_HOME, {}, "00002", 0, dsBrowse},
        {"PgDn: by the rows shown", VK_NEXT, {}, "00005", 0, dsBrowse},
        {"Down at the end appends", VK_DOWN, {}, "", 0, dsInsert},
        {"Down on the new record does nothing", VK_DOWN, {}, "", 0, dsInsert},
        {"Up on the untouched new record cancels it", VK_UP, {}, "00005", 0, dsBrowse},
        {"Ctrl+Home: the first record", VK_HOME, {ssCtrl}, "00001", 0, dsBrowse},
        {"Ctrl+Right: the last column", VK_RIGHT, {ssCtrl}, "00001", 3, dsBrowse},
        {"Ctrl+End: the last record", VK_END, {ssCtrl}, "00005", 3, dsBrowse},
        {"Insert inserts", VK_INSERT, {}, "", 3, dsInsert},
        {"Esc cancels the insert", VK_ESCAPE, {}, "00005", 3, dsBrowse},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Key(s.key, s.shift);
        EXPECT_EQ(Tab(), s.tab);
        EXPECT_EQ(DataCol(), s.col);
        EXPECT_EQ(ds.GetState(), s.state);
    }
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST_F(KeyTest, AllowedOperationsAndReadOnlyLimitInsertAppendAndDelete) {
    TScriptedInteraction ui;
    TUserInteractionSwap swap(&ui);
    struct Case {
        const char* what;
        TDBGridEhAllowedOperations ops;
        bool readOnly;
        WORD key;
        TShiftState shift;
        TDataSetState state;
        int records; // after posting or cancelling
        bool asked;
    };
    const Case cases[] = {
        {"Insert without insert: appends",
         {alopAppendEh},
         false,
         VK_INSERT,
         {},
         dsInsert,
         5,
         false},
        {"Insert with neither", {alopUpdateEh}, false, VK_INSERT, {}, dsBrowse, 5, false},
        {"Insert on a read-only grid",
         AllDBGridEhOperations,
         true,
         VK_INSERT,
         {},
         dsBrowse,
         5,
         false},
        {"Down at the end without append", {alopInsertEh}, false, VK_DOWN, {}, dsBrowse, 5, false},
        {"Ctrl+Delete asks and deletes",
         AllDBGridEhOperations,
         false,
         VK_DELETE,
         {ssCtrl},
         dsBrowse,
         4,
         true},
        {"Ctrl+Delete without delete",
         {alopUpdateEh},
         false,
         VK_DELETE,
         {ssCtrl},
         dsBrowse,
         5,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ds.Last();
        grid->SetAllowedOperations(c.ops);
        grid->SetReadOnly(c.readOnly);
        const size_t asked = ui.Asked.size();
        Key(c.key, c.shift);
        EXPECT_EQ(ds.GetState(), c.state);
        ds.Cancel();
        EXPECT_EQ(ds.RecordCount(), c.records);
        EXPECT_EQ(ui.Asked.size() > asked, c.asked);
        if (c.asked) {
            EXPECT_EQ(ui.Last().Text, "Delete record?");
        }
        if (ds.RecordCount() < 5) ds.AppendRecord({"00005", "Єрмак", 19, "Ч", 5100.0});
    }
}

// The tool bar's and the menu's dataset commands act on the dataset of the focused grid, also
// on a read-only grid of whole rows whose record is edited elsewhere; they enable from its
// state.
TEST_F(KeyTest, TheDatasetCommandsActOnTheFocusedGridsDataset) {
    grid->SetReadOnly(true);
    grid->SetOptions(grid->GetOptions() + TDBGridOptions{dgRowSelect} - TDBGridOptions{dgEditing});
    TDataSetInsert insert(nullptr);
    TDataSetPost post(nullptr);
    TDataSetCancel cancel(nullptr);
    struct Step {
        const char* what;
        TDataSetAction* action; // executed on the grid after the update
        bool postOn;            // before the action
        TDataSetState state;
    };
    const Step steps[] = {
        {"insert starts a record", &insert, false, dsInsert},
        {"cancel drops it", &cancel, true, dsBrowse},
        {"insert again", &insert, false, dsInsert},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        for (TDataSetAction* a :
             {static_cast<TDataSetAction*>(&insert), static_cast<TDataSetAction*>(&post)})
            ASSERT_TRUE(grid->UpdateAction(a));
        EXPECT_TRUE(insert.GetEnabled());
        EXPECT_EQ(post.GetEnabled(), s.postOn);
        ASSERT_TRUE(grid->UpdateAction(s.action));
        EXPECT_TRUE(grid->ExecuteAction(s.action));
        EXPECT_EQ(ds.GetState(), s.state);
    }
    ds.FieldByName("TAB")->SetAsString("00042");
    ds.FieldByName("FAMILY")->SetAsString("Жук");
    ASSERT_TRUE(grid->UpdateAction(&post));
    EXPECT_TRUE(post.GetEnabled());
    EXPECT_TRUE(grid->ExecuteAction(&post));
    EXPECT_EQ(ds.GetState(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 6);
}

TEST_F(KeyTest, ADeclinedDeleteKeepsTheRecordsAndManyMarkedAreAskedAboutTogether) {
    TScriptedInteraction ui;
    TUserInteractionSwap swap(&ui);
    grid->SetOptions(grid->GetOptions() + TDBGridOptions{dgMultiSelect});
    ui.Answer(mrCancel);
    Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ui.Last().Text, "Delete record?");

    ds.SetRecNo(2);
    grid->GetSelectedRows()->SetCurrentRowSelected(true);
    ds.SetRecNo(4);
    grid->GetSelectedRows()->SetCurrentRowSelected(true);
    Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(ui.Last().Text, "Delete all selected records?");
    EXPECT_EQ(ShownValues(grid, "TAB"), (QStringList{"00001", "00003", "00005"}));

    grid->SetOptions(grid->GetOptions() - TDBGridOptions{dgConfirmDelete});
    const size_t asked = ui.Asked.size();
    ds.First();
    Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(ui.Asked.size(), asked);
    EXPECT_EQ(ds.RecordCount(), 2);
}

TEST_F(KeyTest, ShiftArrowsMarkRecordsFromTheAnchorAndTakeThemBack) {
    grid->SetOptions(grid->GetOptions() + TDBGridOptions{dgMultiSelect, dgRowSelect});
    for (int i = 0; i < 3; ++i)
        Key(VK_DOWN, {ssShift});
    Key(VK_UP, {ssShift});
    EXPECT_EQ(Tab(), "00003");
    EXPECT_EQ(MarkedValues(grid, "TAB"), (QStringList{"00001", "00002", "00003"}));

    // without dghClearSelection the rows toggle: a marked anchor unmarks what is passed
    Key(VK_DOWN); // a plain move clears the selection and starts over
    EXPECT_TRUE(MarkedValues(grid, "TAB").isEmpty());
    grid->SetOptionsEh(grid->GetOptionsEh() - TDBGridEhOptions{dghClearSelection});
    ds.First();
    grid->GetSelectedRows()->SetCurrentRowSelected(true);
    ds.Next();
    grid->GetSelectedRows()->SetCurrentRowSelected(true);
    ds.First();
    Key(VK_DOWN, {ssShift});
    Key(VK_DOWN, {ssShift});
    EXPECT_EQ(MarkedValues(grid, "TAB"), QStringList{});
}

TEST_F(KeyTest, SpaceStepsACheckBoxAndAPlainDeleteClearsIt) {
    Column(3)->GetKeyList()->SetText("Ч\nЖ");
    Column(3)->SetCheckboxes(true);
    grid->SetSelectedIndex(3);
    ASSERT_EQ(Column(3)->GetColumnType(), ctkCheckboxes);
    Char(' ');
    EXPECT_EQ(ds.FieldByName("SEX")->GetAsString(), "Ж");
    EXPECT_FALSE(grid->GetEditorMode() && grid->GetInplaceEditor() &&
                 grid->GetInplaceEditor()->GetVisible());
    Key(VK_DELETE);
    EXPECT_TRUE(ds.FieldByName("SEX")->IsNull());
    ds.Cancel();

    // Ctrl+Delete deletes the record and leaves the next one's value alone
    TScriptedInteraction ui;
    TUserInteractionSwap swap(&ui);
    Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(Tab(), "00002");
    EXPECT_EQ(ds.FieldByName("SEX")->GetAsString(), "Ж");
    EXPECT_EQ(ds.GetState(), dsBrowse);
}

TEST_F(KeyTest, TypingOpensTheEditorEnterWritesItBack) {
    grid->SetFocus();
    QApplication::processEvents();
    grid->SetSelectedIndex(1);
    Char(QChar(u'Ш'));
    TInplaceEdit* ed = grid->GetInplaceEditor();
    ASSERT_TRUE(ed && ed->GetVisible());
    EXPECT_EQ(ed->GetText(), "Ш");
    ed->TypeChar(QChar(u'е'));
    ed->TypeChar(QChar(u'в'));
    Char(QChar(13));
    EXPECT_EQ(ds.FieldByName("FAMILY")->GetAsString(), "Шев");
    EXPECT_EQ(ds.GetState(), dsEdit);
    Key(VK_DOWN);
    ds.Prior();
    EXPECT_EQ(ds.FieldByName("FAMILY")->GetAsString(), "Шев");

    // text from the input method opens the editor the same way
    grid->HideEditor();
    grid->SetSelectedIndex(1);
    QInputMethodEvent im;
    im.setCommitString(QStringLiteral("Ґ"));
    QApplication::sendEvent(static_cast<QObject*>(grid->GetHandle()), &im);
    ASSERT_TRUE(ed->GetVisible());
    EXPECT_EQ(ed->GetText(), "Ґ");
}

TEST_F(KeyTest, AValueTheFieldRefusesKeepsTheEditorOpenWithItsText) {
    grid->SetFocus();
    QApplication::processEvents();
    grid->SetSelectedIndex(2); // AGE, an integer
    Char('4');
    TInplaceEdit* ed = grid->GetInplaceEditor();
    ASSERT_TRUE(ed && ed->GetVisible());
    ed->SetText("4x4");
    EXPECT_THROW(Char(QChar(13)), EConvertError);
    EXPECT_TRUE(ed->GetVisible());
    EXPECT_EQ(ed->GetText(), "4x4");
    EXPECT_EQ(ds.FieldByName("AGE")->GetAsInteger(), 45);
    EXPECT_THROW(Key(VK_DOWN), EConvertError);
    EXPECT_EQ(Tab(), "00001");
    EXPECT_TRUE(ed->GetVisible());
    ed->SetText("44");
    Char(QChar(13));
    Key(VK_DOWN);
    ds.First();
    EXPECT_EQ(ds.FieldByName("AGE")->GetAsInteger(), 44);
}

TEST_F(KeyTest, LeavingTheGridCancelsAnUntouchedInsertAndWritesAnEditedCell) {
    TScriptedInteraction ui;
    TUserInteractionSwap swap(&ui);
    auto* other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(0, 310, 100, 20);
    auto enterGrid = [&] {
        grid->SetFocus();
        QApplication::processEvents();
    };
    enterGrid();
    Key(VK_INSERT);
    ASSERT_EQ(ds.GetState(), dsInsert);
    other->SetFocus();
    EXPECT_EQ(ds.GetState(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 5);

    // typed into a new record: the text reaches its field
    enterGrid();
    Key(VK_INSERT);
    grid->SetSelectedIndex(1);
    Char(QChar(u'Ю'));
    other->SetFocus();
    EXPECT_EQ(ds.GetState(), dsInsert);
    EXPECT_EQ(ds.FieldByName("FAMILY")->GetAsString(), "Ю");
    ds.Cancel();

    // a value the field refuses keeps the focus in the grid with the text
    enterGrid();
    grid->SetSelectedIndex(2);
    Char('4');
    Char('x');
    TInplaceEdit* ed = grid->GetInplaceEditor();
    ed->SetText("4x");
    const size_t asked = ui.Asked.size();
    other->SetFocus(); // the error is reported to the user
    QApplication::processEvents();
    ASSERT_GT(ui.Asked.size(), asked);
    EXPECT_TRUE(ui.Last().Text.contains("4x"));
    EXPECT_TRUE(grid->Focused() || ed->Focused());
    EXPECT_EQ(ed->GetText(), "4x");
}

// The grid among other controls: Tab walks its columns and goes on to the next control from the
// last one, Shift+Tab back from the first; Ctrl+Tab and Ctrl+Shift+Tab leave from any column,
// from the editor too, which writes its cell first.
TEST_F(KeyTest, TabLeavesTheGridFromItsEndsAndCtrlTabFromAnywhere) {
    auto* before = new TEdit(form);
    before->SetParent(form);
    before->SetBounds(0, 310, 100, 20);
    before->SetTabOrder(0);
    auto* after = new TEdit(form);
    after->SetParent(form);
    after->SetBounds(120, 310, 100, 20);
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier,
                                ctrl = Qt::ControlModifier;
    struct Step {
        const char* What;
        int StartCol;
        int QtKey;
        Qt::KeyboardModifiers Mods;
        TWinControl* FocusAfter;
        int ColAfter;
    };
    const Step steps[] = {
        {"Tab to the next column", 1, Qt::Key_Tab, none, grid, 2},
        {"Tab from the last column", 3, Qt::Key_Tab, none, after, 3},
        {"Shift+Tab to the column before", 2, Qt::Key_Backtab, shift, grid, 1},
        {"Shift+Tab from the first column", 0, Qt::Key_Backtab, shift, before, 0},
        {"Ctrl+Tab in the middle", 1, Qt::Key_Tab, ctrl, after, 1},
        {"Ctrl+Shift+Tab in the middle", 2, Qt::Key_Backtab, ctrl | shift, before, 2},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.What);
        grid->SetFocus();
        grid->SetSelectedIndex(st.StartCol);
        SendKey(grid, st.QtKey, QString(), st.Mods);
        EXPECT_TRUE(st.FocusAfter->Focused());
        EXPECT_EQ(DataCol(), st.ColAfter);
        EXPECT_EQ(Tab(), "00001"); // no other record
    }
    // a list only read is one stop: Tab leaves it from any column, either way
    const TDBGridOptions editing = grid->GetOptions();
    grid->SetOptions(editing - TDBGridOptions{dgEditing});
    for (const Step& st :
         {Step{"Tab in the middle of a list only read", 1, Qt::Key_Tab, none, after, 1},
          Step{"Shift+Tab in the middle of a list only read", 2, Qt::Key_Backtab, shift, before,
               2}}) {
        SCOPED_TRACE(st.What);
        grid->SetFocus();
        grid->SetSelectedIndex(st.StartCol);
        SendKey(grid, st.QtKey, QString(), st.Mods);
        EXPECT_TRUE(st.FocusAfter->Focused());
        EXPECT_EQ(DataCol(), st.ColAfter);
    }
    grid->SetOptions(editing);
    // typed into the last column: Tab writes the cell and leaves
    grid->SetFocus();
    grid->SetSelectedIndex(3);
    Char(QChar(u'Ж'));
    TInplaceEdit* ed = grid->GetInplaceEditor();
    ASSERT_TRUE(ed && ed->Focused());
    SendKey(ed, Qt::Key_Tab, QString());
    EXPECT_TRUE(after->Focused());
    EXPECT_EQ(ds.FieldByName("SEX")->GetAsString(), "Ж");
    EXPECT_EQ(Tab(), "00001");
}

// A record begun in the list and filled in the window's fields of the same dataset stays a new
// record: leaving the list for those fields does not drop it, and what is typed there is the new
// record's, not the current one's. A field of another dataset (or a plain one) does drop an
// untouched new record, as before.
TEST_F(KeyTest, ANewRecordBegunInTheListStaysWhileItsFieldsAreFilled) {
    auto* family = new TDBEdit(form);
    family->SetParent(form);
    family->SetBounds(0, 310, 150, 22);
    family->SetDataSource(source);
    family->SetDataField("FAMILY");
    TMemDataSet other(nullptr);
    FillNumbers(&other, 3);
    auto* otherSource = new TDataSource(form);
    otherSource->SetDataSet(&other);
    auto* number = new TDBEdit(form);
    number->SetParent(form);
    number->SetBounds(200, 310, 100, 22);
    number->SetDataSource(otherSource);
    number->SetDataField("N");

    grid->SetFocus();
    ds.SetRecNo(2);
    Key(VK_INSERT);
    ASSERT_EQ(ds.GetState(), dsInsert);
    family->SetFocus();
    EXPECT_EQ(ds.GetState(), dsInsert) << "the new record went when the list lost the keyboard";
    TypeInto(family, QStringLiteral("Бондар"));
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_TRUE(ds.Locate("TAB", Variant(QStringLiteral("00002")), {}));
    EXPECT_EQ(ds.FieldByName("FAMILY")->GetAsString(), "Петренко");
    EXPECT_TRUE(ds.Locate("FAMILY", Variant(QStringLiteral("Бондар")), {}));

    // another dataset's field: the untouched new record goes
    grid->SetFocus();
    Key(VK_INSERT);
    number->SetFocus();
    EXPECT_EQ(ds.GetState(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 6);
}

// Every new record starts in its first column: begun by Insert, by Down past the last record or
// by a command from outside (the tool bar's "+") while the grid has the keyboard.
TEST_F(KeyTest, ANewRecordStartsInItsFirstColumn) {
    grid->SetFocus();
    struct Case {
        const char* What;
        std::function<void()> Begin;
    };
    const Case cases[] = {
        {"Insert", [&] { Key(VK_INSERT); }},
        {"Down at the last record",
         [&] {
             ds.Last();
             Key(VK_DOWN);
         }},
        {"the dataset's own insert", [&] { ds.Insert(); }},
        {"an insert that gives the record values of its own",
         [&] {
             ds.AfterInsert = [](TDataSet* D) { D->FieldByName("SEX")->SetAsString("Ж"); };
             Key(VK_INSERT);
             ds.AfterInsert = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        grid->SetSelectedIndex(2);
        c.Begin();
        QApplication::processEvents();
        EXPECT_EQ(ds.GetState(), dsInsert);
        EXPECT_EQ(DataCol(), 0);
        ds.Cancel();
    }
    // Down and Tab pressed at once, both read before the grid is idle: the new record starts in
    // the column Tab went to, where typing goes next (it went back to the first column)
    grid->SetSelectedIndex(0);
    ds.Last();
    Key(VK_DOWN);
    SendKey(grid, Qt::Key_Tab, QString());
    QApplication::processEvents();
    EXPECT_EQ(ds.GetState(), dsInsert);
    EXPECT_EQ(DataCol(), 1);
    ds.Cancel();
}

// Ctrl+A while a cell is being edited selects the cell's text, not the grid's records, under
// either layout (the Ukrainian one gives the key of A as "Ф", which the editor did not take and
// passed on to the grid).
TEST_F(KeyTest, CtrlAInTheEditorSelectsTheCellsText) {
    grid->SetEditActions(TDBGridEhEditActions{geaSelectAllEh, geaCopyEh});
    for (int key : {int(Qt::Key_A), 0x424}) {
        SCOPED_TRACE(key);
        grid->SetFocus();
        grid->SetSelectedIndex(1);
        Char(QChar(u'К'));
        TInplaceEdit* ed = grid->GetInplaceEditor();
        ASSERT_TRUE(ed && ed->Focused());
        TypeInto(ed, QStringLiteral("оваленко"));
        SendKey(ed, key, QString(), Qt::ControlModifier);
        EXPECT_EQ(ed->GetSelText(), "Коваленко");
        EXPECT_EQ(grid->GetSelection()->GetSelectionType(), gskNone);
        EXPECT_TRUE(ed->GetVisible());
        Key(VK_ESCAPE);
        ds.Cancel();
    }
}

// In a cell that takes typing but has no editor open yet (a click or Tab left it selected),
// Ctrl+A (either layout) selects the cell's text, not the rows, and the digits typed next
// replace it; Ctrl+A again selects the rows, and typing still goes into the cell. Ctrl+V and
// Shift+Insert paste into the cell as typing does. A grid whose cells are not edited keeps
// Ctrl+A for its rows.
TEST_F(KeyTest, CtrlAAndAPasteInACellNotYetEditedGoToItsText) {
    grid->SetEditActions(TDBGridEhEditActions{geaSelectAllEh, geaCopyEh});
    for (int key : {int(Qt::Key_A), 0x424}) {
        SCOPED_TRACE(key);
        grid->SetFocus();
        grid->SetSelectedIndex(2);
        ASSERT_FALSE(grid->GetEditorMode());
        SendKey(grid, key, QString(), Qt::ControlModifier);
        EXPECT_EQ(grid->GetSelection()->GetSelectionType(), gskNone);
        TInplaceEdit* ed = grid->GetInplaceEditor();
        ASSERT_TRUE(ed && ed->Focused());
        EXPECT_EQ(ed->GetSelText(), ds.FieldByName("AGE")->GetAsString());
        // Ctrl+A again, the text selected whole: the rows; what is typed then goes into the
        // cell all the same
        SendKey(ed, key, QString(), Qt::ControlModifier);
        EXPECT_EQ(grid->GetSelection()->GetSelectionType(), gskAll);
        Char(QChar(u'4'));
        EXPECT_EQ(grid->GetSelection()->GetSelectionType(), gskNone);
        ed = grid->GetInplaceEditor();
        ASSERT_TRUE(ed && ed->Focused());
        TypeInto(ed, QStringLiteral("7"));
        SendKey(ed, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(ds.FieldByName("AGE")->GetAsString(), QStringLiteral("47"));
        Key(VK_ESCAPE);
        ds.Cancel();
    }
    struct Paste {
        const char* What;
        int QtKey;
        Qt::KeyboardModifiers Mods;
    };
    for (const Paste& p : {Paste{"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
                           Paste{"Ctrl+М", 0x41c, Qt::ControlModifier},
                           Paste{"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier}}) {
        SCOPED_TRACE(p.What);
        Clipboard()->SetAsText(QStringLiteral("Ґудзь"));
        grid->SetFocus();
        grid->SetSelectedIndex(1);
        ASSERT_FALSE(grid->GetEditorMode());
        SendKey(grid, p.QtKey, QString(), p.Mods);
        TInplaceEdit* ed = grid->GetInplaceEditor();
        ASSERT_TRUE(ed && ed->Focused());
        EXPECT_EQ(ed->GetText(), QStringLiteral("Ґудзь"));
        SendKey(ed, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(ds.FieldByName("FAMILY")->GetAsString(), QStringLiteral("Ґудзь"));
        Key(VK_ESCAPE);
        ds.Cancel();
    }
    // a list only read: Ctrl+A marks its rows
    grid->SetReadOnly(true);
    grid->SetFocus();
    SendKey(grid, Qt::Key_A, QString(), Qt::ControlModifier);
    EXPECT_NE(grid->GetSelection()->GetSelectionType(), gskNone);
}

TEST_F(KeyTest, IncrementalSearchFindsCyrillicNamesWhateverTheirCase) {
    grid->SetOptionsEh(grid->GetOptionsEh() + TDBGridEhOptions{dghIncSearch});
    Column(1)->SetReadOnly(true); // searching, not editing
    grid->SetSelectedIndex(1);
    ds.AppendRecord({"00006", "Петрук", 40, "Ч", 1.0});
    ds.AppendRecord({"00007", "Коваленко", 30, "Ж", 1.0});
    ds.First();
    struct Step {
        const char* what;
        std::function<void()> act;
        QString family, text;
        bool active;
    };
    const Step steps[] = {
        {"a small letter finds the capital", [&] { Char(QChar(u'п')); }, "Петренко", "П", true},
        {"the next letter narrows", [&] { Char(QChar(u'Е')); }, "Петренко", "Пе", true},
        {"a letter nothing continues is dropped", [&] { Char(QChar(u'щ')); }, "Петренко", "Пе",
         true},
        {"Ctrl+Enter: the next match", [&] { Key(VK_RETURN, {ssCtrl}); }, "Петрук", "Пе", true},
        {"no match after the last: it stays", [&] { Key(VK_RETURN, {ssCtrl}); }, "Петрук", "Пе",
         true},
        {"Ctrl+Shift+Enter: the previous",
         [&] {
             Key(VK_RETURN, {ssCtrl, ssShift});
         },
         "Петренко", "Пе", true},
        {"Backspace drops a letter", [&] { Key(VK_BACK); }, "Петренко", "П", true},
        {"the time-out ends it", [&] { grid->Perform(WM_TIMER, 2, 0); }, "Петренко", "", false},
        {"Ctrl+F starts one without a time limit", [&] { Key('F', {ssCtrl}); }, "Петренко", "",
         true},
        {"typing on",
         [&] {
             Char(QChar(u'к'));
             Char(QChar(u'о'));
         },
         "Коваль", "Ко", true},
        {"Esc ends it", [&] { Key(VK_ESCAPE); }, "Коваль", "", false},
        {"a record change ends it",
         [&] {
             Char(QChar(u'є'));
             ds.Next();
         },
         "Петрук", "", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(ds.FieldByName("FAMILY")->GetAsString(), s.family);
        EXPECT_EQ(grid->GetIncSearchText(), s.text);
        EXPECT_EQ(grid->GetIncSearchActive(), s.active);
    }
}

TEST_F(KeyTest, ASearchStartedByTypingEndsAfterItsTimeOut) {
    grid->SetOptionsEh(grid->GetOptionsEh() + TDBGridEhOptions{dghIncSearch});
    grid->SetReadOnly(true);
    grid->SetSelectedIndex(1);
    Char(QChar(u'к'));
    EXPECT_EQ(grid->GetIncSearchTimeout(), 1500);
    EXPECT_TRUE(grid->GetIncSearchTimerOn());
    Key('F', {ssCtrl});
    EXPECT_EQ(grid->GetIncSearchTimeout(), -1);
    EXPECT_FALSE(grid->GetIncSearchTimerOn());
    // a column change ends the search
    Key(VK_RIGHT);
    EXPECT_FALSE(grid->GetIncSearchActive());
}

} // namespace
