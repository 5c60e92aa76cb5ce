// The lookup controls over two in-memory datasets (employees with a subdivision code, and the
// subdivisions): the incremental search on the injected clock, the key written to the field,
// lookup-field mode, refused links, and the list and the combo box driven by keys, the mouse
// and the wheel.
#include "ControlsTestSupport.h"
#include "DBActns.h"
#include "MemDS.h"
#include "RxLookup.h"

#include <QWheelEvent>

namespace {

void Wheel(TWinControl* C, int X, int Y, int Clicks) {
    QWidget* w = C->GetHandle();
    const QPoint p = WidgetPoint(C, X, Y);
    QWheelEvent e(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, -120 * Clicks),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

void TypeChar(TWinControl* C, QChar Ch) {
    SendKey(C, QtKeyOfChar(Ch), QString(Ch));
}

class LookupTest : public ControlsFormTest {
protected:
    void SetUp() override {
        ControlsFormTest::SetUp();
        podr = new TMemDataSet(form);
        podr->GetFieldDefs()->Add(QStringLiteral("CODE"), ftInteger);
        podr->GetFieldDefs()->Add(QStringLiteral("NAME"), ftString, 40);
        podr->Open();
        int code = 10;
        for (const char* n :
             {"Бухгалтерія", "Бюро пропусків", "Відділ кадрів", "Гараж", "Дирекція", "Канцелярія",
              "Лабораторія", "Склад", "Цех №1", "Цех №2", "Юридичний відділ"})
            podr->AppendRecord({code++, QString::fromUtf8(n)});
        podr->First();
        podrSrc = new TDataSource(form);
        podrSrc->SetDataSet(podr);

        emp = new TMemDataSet(form);
        emp->GetFieldDefs()->Add(QStringLiteral("FAMILY"), ftString, 30);
        emp->GetFieldDefs()->Add(QStringLiteral("PODR"), ftInteger);
        emp->Open();
        emp->AppendRecord({QStringLiteral("Коваленко"), 12});
        emp->AppendRecord({QStringLiteral("Мельник"), Null()});
        emp->First();
        empSrc = new TDataSource(form);
        empSrc->SetDataSet(emp);
    }
    template <typename T> T* make(int L, int Tp, int W, int H) {
        T* c = form->Add<T>(L, Tp, W, H);
        c->SetLookupSource(podrSrc);
        c->SetLookupField(QStringLiteral("CODE"));
        c->SetLookupDisplay(QStringLiteral("NAME"));
        c->OnChange = [this](TObject*) { ++changes; };
        return c;
    }
    QString podrName() { return podr->FieldByName(QStringLiteral("NAME"))->GetAsString(); }
    TField* empPodr() { return emp->FieldByName(QStringLiteral("PODR")); }
    TMemDataSet* podr = nullptr;
    TMemDataSet* emp = nullptr;
    TDataSource* podrSrc = nullptr;
    TDataSource* empSrc = nullptr;
    int changes = 0;
};

TEST_F(LookupTest, TypedLettersSearchWithinTwoSeconds) {
    auto* list = make<TRxDBLookupList>(10, 10, 200, 120);
    list->SetFocus();
    struct Step {
        const char* Key; // "\b" Backspace, "\t" Tab
        int WaitMs;
        const char* Typed;
        const char* Value;
        bool Unmatched;
    };
    // lower case finds the record and takes its letters; a letter after which no record begins
    // so stays typed, marked, and the key held before the typing comes back (none here);
    // Backspace takes it back, and takes letters back keeping the record chosen
    const Step steps[] = {
        {"б", 0, "Б", "10", false},    {"ю", 500, "Бю", "11", false},
        {"я", 500, "Бюя", "", true},   {"р", 500, "Бюяр", "", true},
        {"\b", 300, "Бюя", "", true},  {"\b", 300, "Бю", "11", false},
        {"\b", 300, "Б", "11", false}, {"\b", 300, "", "11", false},
        {"ц", 100, "Ц", "18", false},  {"е", 1999, "Це", "18", false},
        {"г", 2001, "Г", "13", false}, {"\t", 0, "", "13", false},
        {"л", 100, "Л", "16", false},  {"я", 100, "Ля", "13", true},
        {"\x1b", 0, "", "13", false},  {"ю", 0, "Ю", "20", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Key);
        clock.Advance(s.WaitMs);
        const QString k = QString::fromUtf8(s.Key);
        if (k == QStringLiteral("\b"))
            PressKey(list, Qt::Key_Backspace);
        else if (k == QStringLiteral("\t"))
            list->Perform(WM_CHAR, 9, 0);
        else if (k == QStringLiteral("\x1b"))
            PressKey(list, Qt::Key_Escape);
        else
            TypeChar(list, k[0]);
        EXPECT_EQ(list->GetTypedText(), QString::fromUtf8(s.Typed));
        EXPECT_EQ(list->GetValue(), QString::fromLatin1(s.Value));
        EXPECT_EQ(list->GetTypedUnmatched(), s.Unmatched);
    }
    EXPECT_EQ(list->GetShownText(), QStringLiteral("Юридичний відділ"));
    // the typed text holds 32 letters at most: the 33rd is refused
    podr->AppendRecord({99, QString(40, u'Я')});
    clock.Advance(2500);
    for (int i = 0; i < 32; ++i)
        TypeChar(list, u'я');
    EXPECT_EQ(list->GetTypedText(), QString(32, u'Я'));
    EXPECT_EQ(list->GetValue(), QStringLiteral("99"));
    TypeChar(list, u'я');
    EXPECT_EQ(list->GetTypedText(), QString(32, u'Я'));
    // read-only: no search
    list->SetReadOnly(true);
    clock.Advance(3000);
    TypeChar(list, u'б');
    EXPECT_EQ(list->GetValue(), QStringLiteral("99"));
}

TEST_F(LookupTest, TheKeyReachesTheFieldAndSetValueTellsOnce) {
    auto* list = make<TRxDBLookupList>(10, 10, 200, 120);
    list->SetDataSource(empSrc);
    list->SetDataField(QStringLiteral("PODR"));
    EXPECT_EQ(list->GetValue(), QStringLiteral("12"));
    EXPECT_EQ(list->GetShownText(), QStringLiteral("Відділ кадрів"));
    list->SetValue(QStringLiteral("12"));
    EXPECT_EQ(changes, 0);
    list->SetValue(QStringLiteral("15"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(empPodr()->GetAsString(), QStringLiteral("15"));
    EXPECT_EQ(emp->GetState(), dsEdit);
    // moving the main dataset shows the other record's key; a null field is no value
    emp->Post();
    emp->Next();
    EXPECT_EQ(list->GetValue(), QString());
    // the empty value clears the field (EmptyStrIsNull), otherwise it is stored as it is
    emp->Prior();
    list->SetValue(QString());
    EXPECT_TRUE(empPodr()->IsNull());
    list->SetEmptyValue(QStringLiteral("0"));
    list->SetValue(QStringLiteral("13"));
    list->SetValue(QStringLiteral("0"));
    EXPECT_EQ(empPodr()->GetAsString(), QStringLiteral("0"));
    // without a data source the key is only kept
    auto* loose = make<TRxDBLookupList>(220, 10, 150, 120);
    loose->SetValue(QStringLiteral("13"));
    EXPECT_EQ(loose->GetValue(), QStringLiteral("13"));
    EXPECT_EQ(podrName(), QStringLiteral("Гараж"));
}

TEST_F(LookupTest, LookupFieldModeAndRefusedLinks) {
    // a lookup field of the employees names the lookup dataset, its key and result
    emp->Close();
    emp->GetFieldDefs()->Clear();
    for (const auto& [name, type, size] :
         {std::tuple{"FAMILY", ftString, 30}, std::tuple{"PODR", ftInteger, 0}}) {
        TField* f = type == ftString ? static_cast<TField*>(new TStringField(emp))
                                     : static_cast<TField*>(new TIntegerField(emp));
        f->SetFieldName(QString::fromLatin1(name));
        if (size) f->SetSize(size);
        f->SetDataSet(emp);
    }
    auto* lf = new TStringField(emp);
    lf->SetFieldName(QStringLiteral("PODR_NAME"));
    lf->SetFieldKind(fkLookup);
    lf->SetSize(40);
    lf->SetKeyFields(QStringLiteral("PODR"));
    lf->SetLookupDataSet(podr);
    lf->SetLookupKeyFields(QStringLiteral("CODE"));
    lf->SetLookupResultField(QStringLiteral("NAME"));
    lf->SetDataSet(emp);
    emp->Open();
    emp->AppendRecord({QStringLiteral("Бойко"), 14});
    auto* combo = form->Add<TRxDBLookupCombo>(10, 10, 200, 21);
    combo->SetDataSource(empSrc);
    combo->SetDataField(QStringLiteral("PODR_NAME"));
    EXPECT_TRUE(combo->GetLookupMode());
    EXPECT_EQ(combo->GetLookupSource(), nullptr);
    EXPECT_EQ(combo->GetLookupField(), QString());
    EXPECT_EQ(combo->GetValue(), QStringLiteral("14"));
    EXPECT_EQ(combo->GetText(), QStringLiteral("Дирекція"));
    EXPECT_EQ(combo->GetDisplayField()->GetFieldName(), QStringLiteral("NAME"));
    // the key goes into the key field, and the lookup field follows
    combo->SetFocus();
    PressKey(combo, Qt::Key_Down);
    EXPECT_EQ(empPodr()->GetAsString(), QStringLiteral("15"));
    EXPECT_EQ(combo->GetText(), QStringLiteral("Канцелярія"));
    try {
        combo->SetLookupField(QStringLiteral("CODE"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Property already defined by lookup field"));
    }

    // the key and the records shown cannot come from one dataset
    auto* list = make<TRxDBLookupList>(10, 60, 200, 120);
    try {
        list->SetDataSource(podrSrc);
        list->SetDataField(QStringLiteral("CODE"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Circular datalinks are not allowed"));
    }
}

TEST_F(LookupTest, ASearchThatFailsOtherwiseReachesTheApplication) {
    auto* list = make<TRxDBLookupList>(10, 10, 200, 120);
    list->SetFocus();
    // the records cannot be read any more while the search runs through them
    bool broken = false;
    podr->OnFilterRecord = [&broken](TDataSet*, bool& Accept) {
        if (broken) throw EDatabaseError(QStringLiteral("з'єднання втрачено"));
        Accept = true;
    };
    podr->SetFiltered(true);
    broken = true;
    TypeChar(list, u'ц');
    broken = false;
    EXPECT_EQ(list->GetTypedText(), QString());
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].contains(QStringLiteral("з'єднання втрачено")));
}

TEST_F(LookupTest, TheListMovesByKeysMouseWheelAndScrollBar) {
    auto* list = make<TRxDBLookupList>(10, 10, 200, 100);
    list->SetRowCount(4);
    EXPECT_EQ(list->GetRowCount(), 4);
    list->SetFocus();
    QApplication::processEvents();
    const int ih = list->GetItemHeight();
    EXPECT_EQ(list->GetClientHeight(), 4 * ih);
    struct Move {
        int Key;
        const char* Value;
    };
    for (Move m : {Move{Qt::Key_Down, "10"},
                   {Qt::Key_Down, "11"},
                   {Qt::Key_PageDown, "14"},
                   {Qt::Key_End, "20"},
                   {Qt::Key_PageUp, "17"},
                   {Qt::Key_Up, "16"},
                   {Qt::Key_Home, "10"},
                   {Qt::Key_Up, "10"}}) {
        PressKey(list, m.Key);
        EXPECT_EQ(list->GetValue(), QString::fromLatin1(m.Value)) << m.Key;
    }
    // a click chooses the row under it
    Click(list, 20, 2 * ih + 2);
    EXPECT_EQ(list->GetValue(), QStringLiteral("12"));
    // the wheel scrolls the rows by one (the current record goes just past the last row); the
    // scroll bar is in the middle then
    Wheel(list, 20, 20, 1);
    EXPECT_EQ(list->GetRecordIndex(), 3);
    EXPECT_EQ(podrName(), QStringLiteral("Дирекція"));
    EXPECT_EQ(GetScrollPos(list->GetHandle(), SB_VERT), 2);
    Wheel(list, 20, 20, 1);
    Wheel(list, 20, 20, 1);
    EXPECT_EQ(podrName(), QStringLiteral("Лабораторія"));
    Wheel(list, 20, 20, -1);
    EXPECT_EQ(list->GetRecordIndex(), 0);
    EXPECT_EQ(podrName(), QStringLiteral("Відділ кадрів"));
    list->Perform(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(GetScrollPos(list->GetHandle(), SB_VERT), 4);
    list->Perform(WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(GetScrollPos(list->GetHandle(), SB_VERT), 0);
    // the chosen key never moved
    EXPECT_EQ(list->GetValue(), QStringLiteral("12"));
    // row counts are kept within 1..50
    list->SetRowCount(0);
    EXPECT_EQ(list->GetRowCount(), 1);
    list->SetRowCount(60);
    EXPECT_EQ(list->GetRowCount(), 50);
}

TEST_F(LookupTest, TheNoValueRowAndDelimitedRows) {
    auto* list = make<TRxDBLookupList>(10, 10, 300, 100);
    list->SetLookupDisplay(QStringLiteral("NAME;CODE"));
    list->SetDisplayEmpty(QStringLiteral("(немає)"));
    list->SetRowCount(4);
    list->SetFocus();
    PressKey(list, Qt::Key_Down);
    EXPECT_EQ(list->GetValue(), QStringLiteral("10"));
    PressKey(list, Qt::Key_Up); // above the first record: the no-value row
    EXPECT_EQ(list->GetValue(), QString());
    EXPECT_EQ(changes, 0); // the list has no OnChange of its own to fire
    PressKey(list, Qt::Key_Down);
    list->SetListStyle(lsDelimited);
    list->SetFieldsDelimiter(u';');
    TTextRecorder texts;
    list->GetCanvas()->SetRecorder(&texts);
    list->Repaint();
    list->GetCanvas()->SetRecorder(nullptr);
    TBitmap b(300, 100);
    list->PaintTo(b.GetCanvas(), 0, 0);
    QStringList seen;
    for (const TTextRecord& r : texts.Items)
        seen << r.Text;
    EXPECT_TRUE(seen.contains(QStringLiteral("(немає)"))) << seen.join(u'|').toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Бухгалтерія; 10"))) << seen.join(u'|').toStdString();
    // the selected row has the highlight
    const int ih = list->GetItemHeight();
    EXPECT_EQ(ColorToRGB(b.GetCanvas()->GetPixels(250, ih + ih / 2)), ColorToRGB(clHighlight));
}

// ---- the combo box ----------------------------------------------------------------------------

class LookupComboTest : public LookupTest {
protected:
    void SetUp() override {
        LookupTest::SetUp();
        combo = make<TRxDBLookupCombo>(10, 10, 160, 21);
        combo->SetDisplayEmpty(QStringLiteral(" "));
        combo->SetFocus();
        QApplication::processEvents();
    }
    TRxDBLookupCombo* combo = nullptr;
};

TEST_F(LookupComboTest, TheListDropsWhereTheScreenHasRoom) {
    EXPECT_EQ(combo->GetDropDownCount(), TRxDBLookupCombo::DefaultDropDownCount);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        int FormLeft, FormTop;
        TDropDownAlign Align;
        int Width;
        bool Above;
    };
    for (Case c : {Case{20, 20, daLeft, 0, false},
                   {20, sh - 120, daLeft, 0, true},
                   {sw - 100, 20, daLeft, 0, false},
                   {0, 20, daRight, 300, false},
                   {20, 20, daCenter, -1, false}}) {
        form->SetBounds(c.FormLeft, c.FormTop, 420, 100);
        QApplication::processEvents();
        combo->SetDropDownAlign(c.Align);
        combo->SetDropDownWidth(c.Width);
        combo->DropDown();
        ASSERT_TRUE(combo->GetListVisible());
        TRxPopupDataList* l = combo->GetDataList();
        const TPoint at = combo->ClientToScreen(TPoint{0, 0});
        const TRect r = l->GetBoundsRect();
        SCOPED_TRACE(c.FormLeft);
        if (c.Above)
            EXPECT_EQ(r.Bottom, at.Y - (combo->GetHeight() - combo->GetClientHeight()) / 2);
        else
            EXPECT_GE(r.Top, at.Y + combo->GetClientHeight());
        EXPECT_GE(r.Left, 0);
        EXPECT_LE(r.Right, sw);
        const int want = c.Width > 0 ? c.Width : c.Width == 0 ? combo->GetWidth() : 0;
        if (want > 0) {
            EXPECT_EQ(r.Width(), want);
        } else {
            EXPECT_GE(r.Width(), std::max(combo->GetWidth(), combo->LookupListWidth()));
        }
        // the no-value row and seven of eleven records: the scroll bar is there
        EXPECT_EQ(l->GetRowCount(), 8);
        EXPECT_TRUE(ScrollBarVisible(l->GetHandle(), SB_VERT));
        PressKey(combo, Qt::Key_Escape);
        EXPECT_FALSE(combo->GetListVisible());
    }
}

TEST_F(LookupComboTest, KeysAndTypingDriveTheOpenList) {
    // a click opens and closes the list, and is no choice
    Click(combo, combo->GetClientWidth() - 5, 5);
    EXPECT_TRUE(combo->GetListVisible());
    Click(combo, 5, 5);
    EXPECT_FALSE(combo->GetListVisible());
    EXPECT_EQ(changes, 0);
    // typing opens the list and searches; Enter takes the found record
    TypeChar(combo, u'г');
    ASSERT_TRUE(combo->GetListVisible());
    TRxPopupDataList* l = combo->GetDataList();
    EXPECT_EQ(l->GetValue(), QStringLiteral("13"));
    EXPECT_EQ(l->GetTypedText(), QStringLiteral("Г"));
    EXPECT_EQ(changes, 0);
    PressKey(combo, Qt::Key_Return);
    EXPECT_FALSE(combo->GetListVisible());
    EXPECT_EQ(combo->GetValue(), QStringLiteral("13"));
    EXPECT_EQ(combo->GetText(), QStringLiteral("Гараж"));
    EXPECT_EQ(changes, 1);
    // Alt+Down opens it again; the search text was forgotten; Page Down and the wheel move
    PressKey(combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->GetListVisible());
    EXPECT_EQ(l->GetTypedText(), QString());
    PressKey(combo, Qt::Key_PageDown); // a page is the rows but one, less the no-value row
    EXPECT_EQ(l->GetValue(), QStringLiteral("19"));
    PressKey(combo, Qt::Key_PageUp);
    EXPECT_EQ(l->GetValue(), QStringLiteral("13"));
    for (int i = 0; i < 3; ++i)
        Wheel(l, 10, 10, 1);
    EXPECT_EQ(l->GetRecordIndex(), 6);
    EXPECT_EQ(l->GetValue(), QStringLiteral("13"));
    // Escape closes without taking it
    PressKey(combo, Qt::Key_Escape);
    EXPECT_EQ(combo->GetValue(), QStringLiteral("13"));
    EXPECT_EQ(changes, 1);
    // choosing the record that is the value already fires nothing
    combo->DropDown();
    PressKey(combo, Qt::Key_Return);
    EXPECT_EQ(changes, 1);
    // a click on a row of the open list takes it
    combo->DropDown();
    const int ih = l->GetItemHeight();
    Click(l, 10, 2 * ih + ih / 2);
    EXPECT_FALSE(combo->GetListVisible());
    EXPECT_EQ(combo->GetValue(), QStringLiteral("11"));
    EXPECT_EQ(changes, 2);
    // Down on the closed combo takes the next record
    PressKey(combo, Qt::Key_Down);
    EXPECT_EQ(combo->GetValue(), QStringLiteral("12"));
}

// Tab on an open list takes its highlighted record, as Return does, and goes on to the next
// control, so that the next thing typed lands there; Shift+Tab goes back the same way. Leaving
// by a click elsewhere takes nothing and lets the focus go.
TEST_F(LookupComboTest, TabTakesTheHighlightedRecordAndGoesOn) {
    combo->SetDataSource(empSrc);
    combo->SetDataField(QStringLiteral("PODR"));
    auto* before = form->Add<TEdit>(200, 10, 80, 21);
    before->SetTabOrder(0);
    auto* after = form->Add<TEdit>(200, 40, 80, 21);
    struct Case {
        const char* What;
        int QtKey;
        Qt::KeyboardModifiers Mods;
        TWinControl* Next;
    };
    const Case cases[] = {{"Tab", Qt::Key_Tab, Qt::NoModifier, after},
                          {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, before}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        emp->First();
        combo->SetFocus();
        TypeChar(combo, u'л');
        ASSERT_TRUE(combo->GetListVisible());
        ASSERT_EQ(combo->GetDataList()->GetValue(), QStringLiteral("16"));
        SendKey(combo, c.QtKey, QString(), c.Mods);
        EXPECT_FALSE(combo->GetListVisible());
        EXPECT_TRUE(c.Next->Focused());
        EXPECT_EQ(combo->GetText(), QStringLiteral("Лабораторія"));
        EXPECT_EQ(empPodr()->GetAsString(), QStringLiteral("16"));
        TypeText(c.Next, QStringLiteral("12"));
        EXPECT_EQ(c.Next->GetText(), QStringLiteral("12"));
        emp->Cancel();
    }
    // a click on another control: nothing taken, the focus stays where it went
    combo->SetFocus();
    TypeChar(combo, u'с');
    ASSERT_TRUE(combo->GetListVisible());
    after->SetFocus();
    EXPECT_FALSE(combo->GetListVisible());
    EXPECT_TRUE(after->Focused());
    EXPECT_EQ(empPodr()->GetAsString(), QStringLiteral("12"));
}

// Letters after which no row begins so are never taken for the row highlighted before them:
// the box shows them as typed (in red), Tab, Shift+Tab and Return take nothing, say so and keep
// the keyboard; the field keeps the key it held.
TEST_F(LookupComboTest, ATypedTextThatBeginsNoRowChoosesNothing) {
    combo->SetDataSource(empSrc);
    combo->SetDataField(QStringLiteral("PODR"));
    form->Add<TEdit>(200, 10, 80, 21)->SetTabOrder(0);
    form->Add<TEdit>(200, 40, 80, 21);
    struct Case {
        const char* What;
        int QtKey;
        Qt::KeyboardModifiers Mods;
    };
    const Case cases[] = {{"Tab", Qt::Key_Tab, Qt::NoModifier},
                          {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier},
                          {"Return", Qt::Key_Return, Qt::NoModifier}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        emp->First();
        combo->SetFocus();
        dialogs.Script.Asked.clear();
        TypeText(combo, QStringLiteral("лах"));
        ASSERT_TRUE(combo->GetListVisible());
        TRxPopupDataList* list = combo->GetDataList();
        EXPECT_EQ(list->GetTypedText(), QStringLiteral("Лах"));
        EXPECT_TRUE(list->GetTypedUnmatched());
        // the list gives back the key the box held, not Лабораторія of "ла"
        EXPECT_EQ(list->GetValue(), QStringLiteral("12"));
        SendKey(combo, c.QtKey, c.QtKey == Qt::Key_Return ? QStringLiteral("\r") : QString(),
                c.Mods);
        EXPECT_FALSE(combo->GetListVisible());
        EXPECT_TRUE(combo->Focused());
        EXPECT_EQ(empPodr()->GetAsString(), QStringLiteral("12"));
        EXPECT_EQ(combo->GetText(), QStringLiteral("Відділ кадрів"));
        EXPECT_EQ(emp->GetState(), dsBrowse);
        ASSERT_EQ(Messages().size(), 1);
        EXPECT_EQ(Messages()[0].toStdString(),
                  "У списку цього поля немає жодного рядка, що починається з «Лах». Нічого не "
                  "вибрано: у полі лишилося те, що було.");
        // the next Tab goes on
        if (c.QtKey == Qt::Key_Tab) {
            SendKey(combo, Qt::Key_Tab, QString());
            EXPECT_FALSE(combo->Focused());
        }
    }
    // Esc closes the list over such letters; opened again, the list holds none of them, and
    // Return takes its row without a word
    emp->First();
    combo->SetFocus();
    dialogs.Script.Asked.clear();
    TypeText(combo, QStringLiteral("лах"));
    SendKey(combo, Qt::Key_Escape, QString());
    ASSERT_FALSE(combo->GetListVisible());
    SendKey(combo, Qt::Key_Down, QString(), Qt::AltModifier);
    ASSERT_TRUE(combo->GetListVisible());
    EXPECT_FALSE(combo->GetDataList()->GetTypedUnmatched());
    SendKey(combo, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(combo->GetListVisible());
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(empPodr()->GetAsString(), QStringLiteral("12"));
}

// Up and Down with the list closed step through the list; at its ends the box's own key comes
// again and begins no edit of the record (a box left as it was found changes nothing).
TEST_F(LookupComboTest, UpAndDownAtTheListsEndsBeginNoEdit) {
    emp->Edit();
    empPodr()->SetAsInteger(10);
    emp->Post();
    combo->SetDataSource(empSrc);
    combo->SetDataField(QStringLiteral("PODR"));
    combo->SetFocus();
    SendKey(combo, Qt::Key_Up, QString());
    EXPECT_EQ(emp->GetState(), dsBrowse);
    EXPECT_EQ(combo->GetText(), QStringLiteral("Бухгалтерія"));
    SendKey(combo, Qt::Key_Down, QString());
    EXPECT_EQ(emp->GetState(), dsEdit);
    EXPECT_EQ(empPodr()->GetAsString(), QStringLiteral("11"));
    emp->Cancel();
    // the last row
    emp->Edit();
    empPodr()->SetAsInteger(20);
    emp->Post();
    SendKey(combo, Qt::Key_Down, QString());
    EXPECT_EQ(emp->GetState(), dsBrowse);
    EXPECT_EQ(combo->GetText(), QStringLiteral("Юридичний відділ"));
}

TEST_F(LookupComboTest, EscapeClearsFirstAndThenReachesTheForm) {
    auto* cancel = form->Add<TButton>(200, 10, 80, 25);
    cancel->SetCancel(true);
    int cancelled = 0;
    cancel->OnClick = [&](TObject*) { ++cancelled; };
    combo->SetValue(QStringLiteral("14"));
    EXPECT_EQ(changes, 1);
    PressKey(combo, Qt::Key_Escape);
    EXPECT_EQ(combo->GetValue(), QString());
    EXPECT_EQ(combo->GetText(), QStringLiteral(" "));
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(changes, 2);
    PressKey(combo, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
}

TEST_F(LookupComboTest, AnUnknownKeyStaysTheValue) {
    combo->SetDataSource(empSrc);
    combo->SetDataField(QStringLiteral("PODR"));
    EXPECT_EQ(combo->GetText(), QStringLiteral("Відділ кадрів"));
    combo->SetValue(QStringLiteral("77"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo->GetValue(), QStringLiteral("77"));
    EXPECT_EQ(empPodr()->GetAsString(), QStringLiteral("77"));
    EXPECT_EQ(combo->GetText(), QStringLiteral("77"));
    // the list is read again and holds the key now (a detail list opened for another master):
    // its name shows, the key the same
    podrSrc->SetEnabled(false);
    podr->AppendRecord({77, QStringLiteral("Архів")});
    podr->First();
    podrSrc->SetEnabled(true);
    EXPECT_EQ(combo->GetText(), QStringLiteral("Архів"));
    EXPECT_EQ(combo->GetValue(), QStringLiteral("77"));
    EXPECT_EQ(changes, 1);
    // the list's rows change as it stays open: a row being typed into it is left as it is
    // (looking would move the list), and once stored its name shows
    combo->SetValue(QStringLiteral("78"));
    EXPECT_EQ(combo->GetText(), QStringLiteral("78"));
    podr->Append();
    podr->FieldByName(QStringLiteral("CODE"))->SetAsInteger(78);
    podr->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Склад"));
    EXPECT_EQ(podr->GetState(), dsInsert);
    EXPECT_EQ(combo->GetText(), QStringLiteral("78"));
    podr->Post();
    EXPECT_EQ(combo->GetText(), QStringLiteral("Склад"));
    EXPECT_EQ(combo->GetValue(), QStringLiteral("78"));
    EXPECT_EQ(changes, 2);
    // all the fields in the text, in columns
    combo->SetValue(QStringLiteral("10"));
    combo->SetLookupDisplay(QStringLiteral("NAME;CODE"));
    combo->SetListStyle(lsDelimited);
    combo->SetDisplayAllFields(true);
    EXPECT_EQ(combo->GetText(), QStringLiteral("Бухгалтерія, 10"));
}

// The record commands (the tool bar's +, -, edit...) act on the dataset of the focused control:
// a focused combo gives its own dataset, not the one it looks its values up in.
TEST_F(LookupComboTest, TheRecordCommandsReachTheComboBoxsDataset) {
    TDataSetInsert insert(form);
    EXPECT_FALSE(insert.HandlesTarget(combo)); // no data source yet
    combo->SetDataSource(empSrc);
    combo->SetDataField(QStringLiteral("PODR"));
    ASSERT_TRUE(insert.HandlesTarget(combo));
    insert.UpdateTarget(combo);
    EXPECT_TRUE(insert.GetEnabled());
    insert.ExecuteTarget(combo);
    EXPECT_EQ(emp->GetState(), dsInsert);
    EXPECT_EQ(podr->GetState(), dsBrowse);
    emp->Cancel();
}

} // namespace
