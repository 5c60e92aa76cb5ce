// The employee card window over generated employees in the embedded database: opening it from
// the main menu, its list with the filters, sort markers and footers, editing a card on its
// tabs, the photo through the clipboard, and the question on close.
#include "AppFormsFixture.h"
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "Clipbrd.h"
#include "DMUnit.h"
#include "Dates.h"
#include "FillDb.h"
#include "GridInput.h"
#include "MainUnit.h"
#include "ReportDlgs.h"
#include "SqlText.h"
#include "StdTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

class CardTest : public AppFormsTest {
protected:
    void SetUp() override {
        AppFormsTest::SetUp();
        PrepareSettings();
        Start();
        people = TEmployeeGenerator(3, EncodeDate(2024, 3, 1)).Employees(40);
        FillDatabase(TEmployeeGenerator::Directories(), people);
        ui.Asked.clear();
        MainForm->Show();
    }
    void TearDown() override {
        // a window left open with a change is taken away without questions
        if (CardForm && DM->IBQuery->GetActive()) DM->IBQuery->Cancel();
        AppFormsTest::TearDown();
    }
    // Opens the window from the menu; the program is then idle, as it is before a user can act.
    TCardForm* Open() {
        OpenWithoutIdle();
        Application->DoIdle();
        return CardForm;
    }
    TCardForm* OpenWithoutIdle() {
        MainForm->N2->Click();
        QApplication::processEvents();
        return CardForm;
    }
    // Closes the card window as the user does, answering the save question when one comes.
    void CloseCard(int Answer = 0) {
        if (Answer) ui.Answer(Answer);
        CardForm->Close();
        QApplication::processEvents();
    }
    // The values of one field over the whole list, in its order.
    QStringList Column(const char* Field) {
        QStringList out;
        TDataSet* q = DM->IBQuery;
        TField* f = q->FieldByName(QString::fromLatin1(Field));
        q->DisableControls();
        for (q->First(); !q->GetEof(); q->Next())
            out << f->GetAsString();
        q->EnableControls();
        q->First();
        return out;
    }
    int Employed(TDateTime At) const {
        int n = 0;
        for (const TGenEmployee& e : people)
            if ((e.DismissalDate == 0 || e.DismissalDate >= At) &&
                (e.HireDate == 0 || e.HireDate <= At))
                ++n;
        return n;
    }
    std::vector<TGenEmployee> people;
};

TEST_F(CardTest, OpensOnTodaysEmployeesByNameAndTheFiltersNarrowIt) {
    TCardForm* f = Open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(MainForm->GetMDIChildCount(), 1);
    EXPECT_EQ(f->GetCaption(), QStringLiteral("Особові картки"));
    EXPECT_EQ(f->PageControl1->GetPageCount(), 12);
    EXPECT_EQ(f->DBGridEh1->GetColumns()->Count(), 73);
    // the documents button stands at the right end of the maximised window's name bar
    const int barWidth = f->Panel1->GetClientWidth();
    EXPECT_LE(f->BitBtn3->GetLeft() + f->BitBtn3->GetWidth(), barWidth);
    EXPECT_GT(f->BitBtn3->GetLeft() + f->BitBtn3->GetWidth(), barWidth - 40);
    const TDateTime today = EncodeDate(2024, 3, 14);
    EXPECT_EQ(f->DateEd->GetText(), QStringLiteral("14.03.2024"));
    // today's staff, sorted by surname, counted in the footer
    const QStringList names = Column("FAMILY");
    EXPECT_EQ(names.size(), Employed(today));
    ASSERT_LT(names.size(), int(people.size())); // the fixture has dismissed people
    // (the database's collation places Є, І, Ї and Ґ its own way: the other letters show it)
    const QString alphabet = QStringLiteral("АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЩЮЯ");
    int last = -1;
    for (const QString& n : names) {
        const int at = alphabet.indexOf(n.left(1).toUpper());
        if (at < 0) continue;
        EXPECT_GE(at, last) << n.toStdString();
        last = at;
    }
    EXPECT_EQ(DM->QueryLine(1).trimmed(), QStringLiteral("order by FAMILY"));
    Application->DoIdle();
    EXPECT_EQ(f->DBGridEh1->GetFooterValue(0, f->DBGridEh1->GetColumns()->GetItems(1)).toInt(),
              names.size());

    // everybody, the dismissed too
    f->RadioButton3->SetChecked(true);
    EXPECT_EQ(Column("TAB").size(), int(people.size()));
    EXPECT_FALSE(f->DateEd->GetEnabled());
    Application->DoIdle();
    EXPECT_EQ(f->DBGridEh1->GetFooterValue(0, f->DBGridEh1->GetColumns()->GetItems(1)).toInt(),
              int(people.size()));

    // "Підрозділ" with nothing chosen changes nothing; a choice narrows to its code
    f->RadioButton2->SetChecked(true);
    EXPECT_TRUE(f->RxDBLookupCombo4->GetEnabled());
    EXPECT_EQ(Column("TAB").size(), int(people.size()));
    const int code = people.front().Appointments.back().Subdivision;
    f->RxDBLookupCombo4->SetValue(QString::number(code));
    const QStringList codes = Column("KODP_2");
    int expected = 0;
    for (const TGenEmployee& e : people)
        expected += e.Appointments.back().Subdivision == code;
    EXPECT_EQ(codes.size(), expected);
    EXPECT_EQ(codes.count(QString::number(code)), expected);
    f->RadioButton1->SetChecked(true);
    EXPECT_EQ(Column("TAB").size(), int(people.size()));

    // the date: typing through an incomplete or impossible date keeps the list as it is
    f->RadioButton4->SetChecked(true);
    const TDateTime earlier = EncodeDate(2010, 1, 1);
    for (const char* typed : {"01.01.20", "31.02.2010", "ab.cd.efgh"}) {
        f->DateEd->SetText(QString::fromLatin1(typed));
        EXPECT_EQ(Column("TAB").size(), Employed(today)) << typed;
    }
    EXPECT_TRUE(ui.Asked.empty());
    f->DateEd->SetText(QStringLiteral("01.01.2010"));
    EXPECT_EQ(Column("TAB").size(), Employed(earlier));

    // the subdivision filter does not outlive the window; the date is today's again
    f->RadioButton2->SetChecked(true);
    f->RxDBLookupCombo4->SetValue(QString::number(code));
    CloseCard();
    EXPECT_EQ(CardForm, nullptr);
    EXPECT_TRUE(DM->QueryLine(2).isEmpty());
    f = Open();
    EXPECT_TRUE(f->RadioButton1->GetChecked());
    EXPECT_EQ(Column("TAB").size(), Employed(today));
}

// The rows read when the window opens show their position names: the positions are there
// before the list is read, so the first employee's documents do not print an empty position.
// Labels, controls and the units written after them ("днів", "міс.") sit apart on every tab:
// a unit after a control of the first column once ran into the second column's label.
TEST_F(CardTest, NothingOnATabRunsIntoItsNeighbour) {
    TCardForm* f = Open();
    ASSERT_NE(f, nullptr);
    for (int p = 0; p < f->PageControl1->GetPageCount(); ++p) {
        TTabSheet* sheet = f->PageControl1->GetPages(p);
        for (int i = 0; i < sheet->GetControlCount(); ++i)
            for (int j = i + 1; j < sheet->GetControlCount(); ++j) {
                TControl* a = sheet->GetControls(i);
                TControl* b = sheet->GetControls(j);
                const bool sameRow = a->GetTop() < b->GetTop() + b->GetHeight() &&
                                     b->GetTop() < a->GetTop() + a->GetHeight();
                if (!sameRow) continue;
                const int gap = std::max(b->GetLeft() - (a->GetLeft() + a->GetWidth()),
                                         a->GetLeft() - (b->GetLeft() + b->GetWidth()));
                EXPECT_GE(gap, 4) << sheet->GetCaption().toStdString() << ": "
                                  << a->ClassName().toStdString() << " at " << a->GetLeft()
                                  << " and " << b->ClassName().toStdString() << " at "
                                  << b->GetLeft();
            }
    }
}

// The first screen has the first tab's fields; every other tab's are made when the tab is
// shown, or once the program is idle, and show the current employee as if they had been there,
// also in the middle of an edit.
TEST_F(CardTest, TheOtherTabsAreMadeWhenShownOrIdleAndShowTheCurrentEmployee) {
    TCardForm* f = OpenWithoutIdle();
    ASSERT_NE(f, nullptr);
    f->RadioButton3->SetChecked(true);
    const TGenEmployee& e = people[5];
    ASSERT_FALSE(e.Passport.isEmpty());
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), e.Tab, {}));
    // a surname being typed on the first tab when the user turns to the passport's
    DM->IBQuery->Edit();
    f->DBEdit1->SetText(QStringLiteral("Тестенко"));
    // the position's box of the second tab shows the position's name
    f->PageControl1->SetActivePageIndex(1);
    ASSERT_NE(f->ProfCombo, nullptr);
    QString position;
    for (const TGenPosition& p : TEmployeeGenerator::Directories().Positions)
        if (p.Code == e.Position) position = p.Name;
    ASSERT_FALSE(position.isEmpty());
    EXPECT_EQ(f->ProfCombo->GetShownText(), position);
    f->PageControl1->SetActivePageIndex(3);
    TTabSheet* sheet = f->PageControl1->GetPages(3);
    TDBEdit* passport = nullptr;
    for (int i = 0; i < sheet->GetControlCount(); ++i)
        if (auto* d = dynamic_cast<TDBEdit*>(sheet->GetControls(i));
            d && d->GetDataField() == QLatin1String("PASP"))
            passport = d;
    ASSERT_NE(passport, nullptr);
    EXPECT_EQ(passport->GetText(), e.Passport);
    EXPECT_EQ(f->DBEdit1->GetText(), QStringLiteral("Тестенко"));
    EXPECT_EQ(DM->IBQuery->GetState(), dsEdit);
    // idle: every tab has its fields, the appointments' grid shows the employee's appointments
    Application->DoIdle();
    for (int p = 0; p < f->PageControl1->GetPageCount(); ++p)
        EXPECT_GT(f->PageControl1->GetPages(p)->GetControlCount(), 0) << p;
    ASSERT_NE(f->DBGridEh3, nullptr);
    EXPECT_EQ(f->DBGridEh3->GetDataSource(), DM->DSnazn);
    EXPECT_EQ(DM->IBnazn->FieldByName(QStringLiteral("TAB2"))->GetAsString(), e.Tab);
    EXPECT_NE(f->FieldControl(QStringLiteral("V_GROUP")), nullptr);
}

// The group's box on "Призначення" names the employee's group as the list moves from one
// subdivision's employee to another's: the groups are the subdivision's, read again as the list
// moves, and the box looks again in what they read.
TEST_F(CardTest, TheGroupBoxNamesTheGroupOfEachEmployeeAsTheListMoves) {
    TCardForm* f = Open();
    ASSERT_NE(f, nullptr);
    f->BuildAllTabs();
    f->RadioButton3->SetChecked(true);
    f->PageControl1->SetActivePageIndex(1);
    ASSERT_NE(f->GroupCombo, nullptr);
    QHash<int, QString> names;
    for (const TGenGroup& g : TEmployeeGenerator::Directories().Groups)
        names.insert(g.Code, g.Name);
    int seen = 0, subdivision = 0, moves = 0;
    for (const TGenEmployee& e : people) {
        if (e.Group == 0) continue;
        SCOPED_TRACE(e.Tab.toStdString());
        ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), e.Tab, {}));
        QApplication::processEvents();
        EXPECT_EQ(f->GroupCombo->GetText(), names.value(e.Group));
        ++seen;
        const int s = DM->IBQuery->FieldByName(QStringLiteral("KODP_2"))->GetAsInteger();
        if (s != subdivision) ++moves;
        subdivision = s;
    }
    // employees of several subdivisions, the list moving between them
    EXPECT_GT(seen, 3);
    EXPECT_GT(moves, 2);
}

TEST_F(CardTest, TheFirstRowsReadShowTheirPositionNames) {
    DM->IBprof->Close();
    TCardForm* f = Open();
    ASSERT_NE(f, nullptr);
    ASSERT_FALSE(DM->IBQuery->IsEmpty());
    QHash<QString, QString> names;
    for (const TGenPosition& p : TEmployeeGenerator::Directories().Positions)
        names.insert(p.Code, p.Name);
    const QString code = DM->IBQuery->FieldByName(QStringLiteral("CPROF"))->GetAsString();
    ASSERT_TRUE(names.contains(code)) << code.toStdString();
    EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("L_PROF"))->GetAsString(), names[code]);
}

TEST_F(CardTest, TitleClicksSortByMarkersAndTheSubdivisionByItsCode) {
    TCardForm* f = Open();
    f->RadioButton3->SetChecked(true);
    TDBGridColumnsEh* cols = f->DBGridEh1->GetColumns();
    TColumnEh* family = cols->GetItems(0);
    TColumnEh* look = nullptr;
    for (int i = 0; i < cols->Count(); ++i)
        if (cols->GetItems(i)->GetFieldName() == QLatin1String("LOOK")) look = cols->GetItems(i);
    ASSERT_NE(look, nullptr);
    auto click = [&](TColumnEh* C, bool KeepOthers) {
        C->GetTitle()->ToggleSortMarker(KeepOthers);
        f->DBGridEh1SortMarkingChanged(f->DBGridEh1);
    };
    click(look, false);  // the subdivision ascending
    click(family, true); // then the surname
    EXPECT_EQ(DM->QueryLine(1), QStringLiteral(" ORDER BY KODP_2, FAMILY"));
    QStringList codes = Column("KODP_2");
    QStringList byCode = codes;
    std::stable_sort(byCode.begin(), byCode.end(),
                     [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(codes, byCode);
    click(look, true); // descending now
    EXPECT_EQ(DM->QueryLine(1), QStringLiteral(" ORDER BY KODP_2 DESC , FAMILY"));
    codes = Column("KODP_2");
    EXPECT_GT(codes.first().toInt(), codes.last().toInt());
    // every marker gone: no ORDER BY at all
    look->GetTitle()->SetSortMarker(smNoneEh);
    family->GetTitle()->SetSortMarker(smNoneEh);
    f->DBGridEh1SortMarkingChanged(f->DBGridEh1);
    EXPECT_TRUE(DM->QueryLine(1).isEmpty());
    EXPECT_EQ(Column("TAB").size(), int(people.size()));
}

// A value typed into the card as a user would: into the edit itself where it is one, else
// chosen into the field.
void Enter(TCardForm* F, const QString& Field, const QString& Value) {
    TControl* c = F->FieldControl(Field);
    ASSERT_NE(c, nullptr) << Field.toStdString();
    if (auto* e = dynamic_cast<TCustomEdit*>(c); e && !dynamic_cast<TDBLookupComboboxEh*>(c))
        e->SetText(Value);
    else
        DM->IBQuery->FieldByName(Field)->SetAsString(Value);
}

// What the list's footer shows under the count.
QString FooterText(TCardForm* F) {
    return F->DBGridEh1->GetFooterValue(0, F->DBGridEh1->GetColumns()->GetItems(1));
}

// The list's footer count once the program has been idle.
int Footer(TCardForm* F) {
    Application->DoIdle();
    return FooterText(F).toInt();
}

TEST_F(CardTest, TheFooterCountsTheListWithoutReadingItAndFollowsFiltersInsertsAndDeletes) {
    TCardForm* f = OpenWithoutIdle();
    const int today = Employed(EncodeDate(2024, 3, 14));
    const int all = int(people.size());
    TDBGridEhSumList* sums = f->DBGridEh1->GetSumList();
    // the count waits until the list is on the screen and the program is idle: empty till then
    EXPECT_TRUE(sums->GetRecalcPending());
    EXPECT_EQ(FooterText(f), QString());
    // the first screen is all that was read: the server counted the rest
    EXPECT_EQ(Footer(f), today);
    EXPECT_FALSE(sums->GetRecalcPending());
    EXPECT_LT(DM->IBQuery->RecordCount(), today);
    f->RadioButton3->SetChecked(true);
    EXPECT_EQ(Footer(f), all);
    EXPECT_LT(DM->IBQuery->RecordCount(), all);
    // a subdivision, then every one again
    const int code = people.front().Appointments.back().Subdivision;
    int inCode = 0;
    for (const TGenEmployee& e : people)
        inCode += e.Appointments.back().Subdivision == code;
    f->RadioButton2->SetChecked(true);
    f->RxDBLookupCombo4->SetValue(QString::number(code));
    EXPECT_EQ(Footer(f), inCode);
    f->RadioButton1->SetChecked(true);

    // an insert counts at once, and again when the list is read anew (sorted the same way);
    // made before the count was taken, it has the count taken first and adds to it
    ASSERT_TRUE(sums->GetRecalcPending());
    DM->IBQuery->Insert();
    EXPECT_FALSE(sums->GetRecalcPending());
    EXPECT_EQ(FooterText(f).toInt(), all);
    Enter(f, QStringLiteral("TAB"), QStringLiteral("77777"));
    Enter(f, QStringLiteral("FAMILY"), QStringLiteral("Нововведенська"));
    DM->IBQuery->Post();
    EXPECT_EQ(Footer(f), all + 1);
    f->DBGridEh1SortMarkingChanged(f->DBGridEh1);
    EXPECT_EQ(Footer(f), all + 1);
    // a delete asked and refused changes nothing; agreed, it counts at once and after reading
    for (const int answer : {IDNO, IDYES}) {
        ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), QStringLiteral("77777"), {}));
        ui.Answer(answer);
        try {
            DM->IBQuery->Delete();
        } catch (EAbort&) {
        }
        EXPECT_EQ(Footer(f), answer == IDYES ? all : all + 1);
    }
    f->DBGridEh1SortMarkingChanged(f->DBGridEh1);
    EXPECT_EQ(Footer(f), all);
    EXPECT_EQ(Column("TAB").size(), all);
}

// A key pressed in a grid with Ctrl.
void CtrlKey(TDBGridEh* Grid, char Key) {
    WORD k = WORD(Key);
    Grid->KeyDown(k, TShiftState{ssCtrl});
}

// Ctrl+Delete in each grid of the card asks once, in the data module's words ("Delete record?"
// of the grid no more), keeps the row on No and deletes it on Yes.
TEST_F(CardTest, CtrlDeleteInEachGridAsksOnceAndInUkrainian) {
    const auto it = std::find_if(people.begin(), people.end(), [](const TGenEmployee& e) {
        return !e.Children.empty() && !e.Appointments.empty();
    });
    ASSERT_NE(it, people.end());
    TCardForm* f = Open();
    f->RadioButton3->SetChecked(true);
    const QString tab = SqlStr(it->Tab);
    const struct {
        const char* Name;
        TDBGridEh* Grid;
        QString Count; // the rows of the employee the grid's delete takes one of
    } cases[] = {
        {"a child", f->DBGridEh2, "select count(*) from KIDS where KID_TAB = " + tab},
        {"an appointment", f->DBGridEh3, "select count(*) from NAZN where TAB2 = " + tab},
        {"the employee", f->DBGridEh1, "select count(*) from KADR where TAB = " + tab},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), it->Tab, {}));
        for (const int answer : {IDNO, IDYES}) {
            const int before = ReadElsewhere(DbPath(), c.Count).toInt();
            ui.Asked.clear();
            ui.Answer(answer);
            WORD key = VK_DELETE;
            try {
                c.Grid->KeyDown(key, TShiftState{ssCtrl});
            } catch (EAbort&) {
            }
            ASSERT_EQ(ui.Asked.size(), 1u) << Texts().join(u'|').toStdString();
            EXPECT_TRUE(
                ui.Last().Text.startsWith(QStringLiteral("Ви дійсно бажаєте видалити запис?")));
            EXPECT_EQ(ui.Last().Caption, QStringLiteral("Видалити"));
            EXPECT_EQ(ReadElsewhere(DbPath(), c.Count).toInt(), before - (answer == IDYES));
            // the employee's question names the rows that go with him
            if (c.Grid == f->DBGridEh1) {
                EXPECT_TRUE(ui.Last().Text.contains(
                    QStringLiteral("Разом з карткою працівника буде видалено: діти")))
                    << ui.Last().Text.toStdString();
            }
        }
    }
    // nothing of his is left for the next one given his number
    for (const char* rows : {"NAZN where TAB2", "KIDS where KID_TAB"})
        EXPECT_EQ(ReadElsewhere(DbPath(), QStringLiteral("select count(*) from %1 = %2")
                                              .arg(QString::fromLatin1(rows), tab)),
                  QStringLiteral("0"));
}

TEST_F(CardTest, EachGridSelectsAllAndCopiesByItsKeysAndPastesNothing) {
    TCardForm* f = Open();
    f->RadioButton3->SetChecked(true);
    const auto parent = std::find_if(people.begin(), people.end(), [](const TGenEmployee& e) {
        return e.Children.size() > 1 && e.Appointments.size() > 1;
    });
    ASSERT_NE(parent, people.end());
    QStringList employees, children, appointments;
    for (const TGenEmployee& e : people)
        employees << e.Family;
    for (const TGenChild& c : parent->Children)
        children << c.Name;
    for (const TGenAppointment& a : parent->Appointments)
        appointments << DateToStr(a.Date);
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), parent->Tab, {}));
    const struct {
        TDBGridEh* Grid;
        int Page;
        TDataSet* Data;
        QStringList Copied;
    } cases[] = {{f->DBGridEh1, 0, DM->IBQuery, employees},
                 {f->DBGridEh2, 5, DM->IBkids, children},
                 {f->DBGridEh3, 6, DM->IBnazn, appointments}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Grid->GetName().toStdString());
        f->PageControl1->SetActivePageIndex(c.Page);
        QApplication::processEvents();
        c.Grid->SetFocus();
        CtrlKey(c.Grid, 'A');
        if (c.Grid != f->DBGridEh1) {
            // a list whose cells are typed into selects the current cell's text first; Ctrl+A
            // again, in the cell, the rows
            ASSERT_TRUE(c.Grid->GetEditorMode());
            TInplaceEdit* ed = c.Grid->GetInplaceEditor();
            EXPECT_EQ(ed->GetSelLength(), int(ed->GetText().size()));
            EXPECT_EQ(c.Grid->GetSelection()->GetSelectionType(), gskNone);
            WORD k = 'A';
            ed->KeyDown(k, TShiftState{ssCtrl});
        }
        EXPECT_EQ(c.Grid->GetSelection()->GetSelectionType(), gskAll);
        Clipboard()->Clear();
        CtrlKey(c.Grid, 'C');
        const QString copied = Clipboard()->GetAsText();
        for (const QString& s : c.Copied)
            EXPECT_TRUE(copied.contains(s)) << s.toStdString();
        // the rows copied are not pasted back in
        CtrlKey(c.Grid, 'V');
        EXPECT_EQ(c.Data->GetState(), dsBrowse);
        EXPECT_EQ(c.Data->RecordCount(), c.Copied.size());
        c.Grid->GetSelection()->Clear();
    }
}

TEST_F(CardTest, AnEmployeeWithEveryTabFilledIsSavedOnCloseAndReadBackAfterReconnecting) {
    TCardForm* f = Open();
    // a pasted photo: a small picture in the clipboard
    TBitmap pic;
    pic.SetWidth(40);
    pic.SetHeight(50);
    pic.GetCanvas()->GetBrush()->SetColor(TColor(0xC87820));
    pic.GetCanvas()->FillRect(TRect{0, 0, 40, 50});
    Clipboard()->Assign(&pic);

    DM->IBQuery->Insert();
    ASSERT_EQ(DM->IBQuery->GetState(), dsInsert);
    EXPECT_EQ(f->PageControl1->GetActivePageIndex(), 0);
    const std::vector<std::pair<QString, QString>> values = {
        {"TAB", "77777"},
        {"FAMILY", "О'Нейл-Коваль"},
        {"NAME", "Мар'яна"},
        {"PATR", "Ігорівна"},
        {"ID", "2934567891"},
        {"SEX", "Ж"},
        {"BDATE", "05.06.1990"},
        {"BPLACE", "м. Кам'янець-Подільський"},
        {"WOWORK", "01.09.2012"},
        {"LPWORK", "ТОВ «Ґрунт»"},
        {"OKLAD", "12500"},
        {"NKAT", "1 КАТ"},
        {"KAT", "Фахівець"},
        {"PENS", "1"},
        {"PENSP", "За віком"},
        {"WWORK", "01.02.2020"},
        {"PRJ_NOM", "15-к"},
        {"PRJ_RAB", "основна"},
        {"NOVO", "1"},
        {"PASP", "КВ 123456"},
        {"WHOOUT", "Подільським РВ УМВС"},
        {"OUTDATE", "12.12.2006"},
        {"ADRHOME", "вул. Зелена, 3, кв. 9"},
        {"EDUC", "Повна вища"},
        {"ENDHDATE", "30.06.2012"},
        {"STATFAM", "Одружена"},
        {"MEMBFAM", "чоловік, син"},
        {"V_ZVAN", "ст. лейтенант"},
        {"V_UCHET", "1"},
        {"V_SLZ", "01.07.2012"},
        {"GRINV", "3"},
        {"CH_KAT", "2"},
        {"CH_DATE", "03.03.2003"},
        {"WIN", "Грамота «Сумлінна праця»"},
        {"DATEWIN", "24.08.2021"},
        {"OTPDATE", "01.07.2024"},
        {"OTPCNT", "24"},
        {"OTPSTR1", "друга частина"},
    };
    for (const auto& [field, value] : values)
        Enter(f, field, value);
    f->N1Click(f->N1);
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'\n').toStdString();

    CloseCard(IDYES);
    ASSERT_EQ(CardForm, nullptr);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("В базах проводились зміни. Зберегти зміни?")});
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Повідомлення"));

    DM->Database->SetConnected(false);
    DM->Database->SetConnected(true);
    f = Open();
    f->RadioButton3->SetChecked(true);
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), QStringLiteral("77777"), {}));
    for (const auto& [field, value] : values)
        EXPECT_EQ(DM->IBQuery->FieldByName(field)->GetAsString().trimmed(), value)
            << field.toStdString();
    EXPECT_FALSE(DM->IBQuery->FieldByName(QStringLiteral("FOTO"))->IsNull());
    EXPECT_EQ(f->DBText1->GetCaption(), QStringLiteral("О'Нейл-Коваль"));
}

// What the list's filter controls and sort markers show.
QStringList FilterLook(TCardForm* F) {
    QStringList out;
    for (TRadioButton* r : {F->RadioButton1, F->RadioButton2, F->RadioButton3, F->RadioButton4})
        out << (r->GetChecked() ? QStringLiteral("●") : QStringLiteral("○"));
    out << F->RxDBLookupCombo4->GetValue()
        << (F->RxDBLookupCombo4->GetEnabled() ? QStringLiteral("on") : QStringLiteral("off"))
        << F->DateEd->GetText()
        << (F->DateEd->GetEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
    TColumnsEhList* marked = F->DBGridEh1->GetSortMarkedColumns();
    for (int i = 0; i < marked->Count(); ++i)
        out << marked->GetColumn(i)->GetFieldName() +
                   QString::number(int(marked->GetColumn(i)->GetTitle()->GetSortMarker()));
    return out;
}

// Each way the card window reads its list again (the two employment filters, the two
// subdivision filters, a whole date typed, a title clicked) with a change typed and not saved:
// the question first. "Скасувати", or a save that fails, keeps the list as it was, its filter
// controls and markers showing it again, and the change on the screen; "Так" saves it and the
// list follows the filter; "Ні" drops it. A child row being typed is asked for the same way.
// Every way the list is read again (a filter, a subdivision, a date, a title) saves what is open
// first, asking nothing; a refused save keeps the list, its filters as they were and the edit.
TEST_F(CardTest, EveryListReloadSavesFirstAndARefusedChangeKeepsTheList) {
    const int code = people.front().Appointments.back().Subdivision;
    struct Path {
        const char* Name;
        std::function<void(TCardForm*)> Before; // the filters as the user set them before
        std::function<void(TCardForm*)> Reload;
    };
    const Path paths[] = {
        {"Усі працівники", [](TCardForm*) {},
         [](TCardForm* f) { f->RadioButton3->SetChecked(true); }},
        {"Працюючі станом на", [](TCardForm* f) { f->RadioButton3->SetChecked(true); },
         [](TCardForm* f) { f->RadioButton4->SetChecked(true); }},
        {"Усі підрозділи",
         [code](TCardForm* f) {
             f->RadioButton2->SetChecked(true);
             f->RxDBLookupCombo4->SetValue(QString::number(code));
         },
         [](TCardForm* f) { f->RadioButton1->SetChecked(true); }},
        {"a subdivision chosen", [](TCardForm* f) { f->RadioButton2->SetChecked(true); },
         [code](TCardForm* f) { f->RxDBLookupCombo4->SetValue(QString::number(code)); }},
        {"a whole date typed", [](TCardForm*) {},
         [](TCardForm* f) { f->DateEd->SetText(QStringLiteral("01.01.2010")); }},
        {"a title clicked", [](TCardForm*) {},
         [](TCardForm* f) { ClickCell(f->DBGridEh1, 1, 0); }}, // "Прізвище"
    };
    enum TWhat { wSaved, wRefused, wChild };
    const std::pair<TWhat, const char*> answers[] = {
        {wSaved, "an edit"}, {wRefused, "an edit whose save is refused"}, {wChild, "a child row"}};
    const auto parent = std::find_if(people.begin(), people.end(), [](const TGenEmployee& e) {
        return e.DismissalDate == 0 && e.HireDate <= EncodeDate(2010, 1, 1) &&
               e.Appointments.back().Subdivision != 0;
    });
    ASSERT_NE(parent, people.end());
    int n = 0;
    for (const Path& p : paths) {
        for (const auto& [what, answer] : answers) {
            SCOPED_TRACE(std::string(p.Name) + ", " + answer);
            TCardForm* f = Open();
            ASSERT_NE(f, nullptr);
            p.Before(f);
            // the employee current wherever the filter left the list
            if (!DM->IBQuery->Locate(QStringLiteral("TAB"), parent->Tab, {})) DM->IBQuery->First();
            const QString tab = DM->IBQuery->FieldByName(QStringLiteral("TAB"))->GetAsString();
            const QString placeSql =
                QStringLiteral("select BPLACE from KADR where TAB = ") + SqlStr(tab);
            const QString stored = ReadElsewhere(DbPath(), placeSql);
            const QStringList look = FilterLook(f);
            const QStringList lines{DM->QueryLine(3), DM->QueryLine(2), DM->QueryLine(1)};
            const QStringList list = Column("TAB");
            ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), tab, {}));
            const QString place = QStringLiteral("с. Зелена Балка %1").arg(++n);
            QStringList texts;
            if (what == wChild) {
                f->PageControl1->SetActivePageIndex(5);
                DM->IBkids->Append();
                DM->IBkids->FieldByName(QStringLiteral("KID_NAME"))->SetAsString(place);
            } else {
                DM->IBQuery->Edit();
                Enter(f, QStringLiteral("BPLACE"), place);
            }
            if (what == wRefused) {
                Enter(f, QStringLiteral("TAB"), list.at(list.indexOf(tab) == 0 ? 1 : 0));
                texts << QStringLiteral("Такий табельний номер вже існує.");
            }
            ui.Asked.clear();
            // the list read again or not
            int opened = 0;
            const TDataSetNotifyEvent afterOpen = DM->IBQuery->AfterOpen;
            DM->IBQuery->AfterOpen = [&](TDataSet* D) {
                ++opened;
                if (afterOpen) afterOpen(D);
            };
            p.Reload(f);
            QApplication::processEvents();
            DM->IBQuery->AfterOpen = afterOpen;
            EXPECT_EQ(Texts(), texts);
            const bool kept = what == wRefused;
            const QStringList linesAfter{DM->QueryLine(3), DM->QueryLine(2), DM->QueryLine(1)};
            EXPECT_EQ(opened, kept ? 0 : 1);
            if (kept) {
                EXPECT_EQ(linesAfter, lines);
                EXPECT_EQ(FilterLook(f), look);
                {
                    EXPECT_EQ(static_cast<TCustomEdit*>(f->FieldControl(QStringLiteral("BPLACE")))
                                  ->GetText(),
                              place);
                    if (DM->IBQuery->GetState() == dsEdit) DM->IBQuery->UpdateRecord();
                    EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("BPLACE"))->GetAsString(),
                              place);
                    EXPECT_TRUE(DM->IBQuery->GetState() == dsEdit || DM->IBQuery->UpdatesPending());
                }
                // (the list not read again: the edit would have gone with it)
            } else {
                EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
                EXPECT_FALSE(DM->IBQuery->UpdatesPending());
            }
            EXPECT_EQ(ReadElsewhere(DbPath(), placeSql), what == wSaved ? place : stored);
            EXPECT_EQ(ReadElsewhere(DbPath(), QStringLiteral("select count(*) from KIDS where "
                                                             "KID_NAME = ") +
                                                  SqlStr(place)),
                      what == wChild ? QStringLiteral("1") : QStringLiteral("0"));
            ui.Asked.clear();
            const bool waiting = DM->HasUnsavedChange(DM->IBQuery) ||
                                 DM->HasUnsavedChange(DM->IBkids) ||
                                 DM->HasUnsavedChange(DM->IBnazn);
            CloseCard(waiting ? IDNO : 0);
            ASSERT_EQ(CardForm, nullptr);
            if (what == wSaved)
                Exec(QStringLiteral("update KADR set BPLACE = ") + SqlStr(stored) +
                     QStringLiteral(" where TAB = ") + SqlStr(tab));
        }
    }
}

TEST_F(CardTest, TheCloseQuestionSavesDiscardsOrKeepsTheWindowWhenTheSaveFails) {
    struct Case {
        const char* Name;
        int Answer;
        const char* Tab; // typed over the first employee's number
        bool Closed;
        const char* Stored;   // the first employee's surname in the database afterwards
        QStringList Messages; // after the question
    };
    const QString first = people.front().Family;
    const QString taken = people[1].Tab;
    const Case cases[] = {
        {"yes saves", IDYES, nullptr, true, "Мар'яненко", {}},
        {"no discards", IDNO, nullptr, true, nullptr, {}},
        {"Скасувати keeps the window and the edit", IDCANCEL, nullptr, false, nullptr, {}},
        {"yes with a number taken keeps the window and the edit",
         IDYES,
         "taken",
         false,
         nullptr,
         {QStringLiteral("Такий табельний номер вже існує.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ui.Asked.clear();
        TCardForm* f = Open();
        f->RadioButton3->SetChecked(true);
        ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), people.front().Tab, {}));
        DM->IBQuery->Edit();
        Enter(f, QStringLiteral("FAMILY"), QStringLiteral("Мар'яненко"));
        if (c.Tab) Enter(f, QStringLiteral("TAB"), taken);
        CloseCard(c.Answer);
        QStringList expected{QStringLiteral("В базах проводились зміни. Зберегти зміни?")};
        expected << c.Messages;
        EXPECT_EQ(Texts(), expected);
        EXPECT_EQ(CardForm == nullptr, c.Closed);
        if (!c.Closed) {
            // nothing typed is lost; a No afterwards lets the window go
            EXPECT_EQ(f->DBEdit1->GetText(), QStringLiteral("Мар'яненко"));
            EXPECT_TRUE(DM->IBQuery->GetState() == dsEdit || DM->IBQuery->UpdatesPending());
            CloseCard(IDNO);
            EXPECT_EQ(CardForm, nullptr);
        }
        f = Open();
        f->RadioButton3->SetChecked(true);
        ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), people.front().Tab, {}));
        EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("FAMILY"))->GetAsString(),
                  c.Stored ? QString::fromUtf8(c.Stored) : first);
        // put back for the next case
        if (c.Stored) {
            DM->IBQuery->Edit();
            DM->IBQuery->FieldByName(QStringLiteral("FAMILY"))->SetAsString(first);
            DM->IBQuery->Post();
        }
        CloseCard();
    }
}

TEST_F(CardTest, AChildsNameBeingTypedWhenTheCardClosesIsOfferedForSavingNotDropped) {
    const auto it = std::find_if(people.begin(), people.end(),
                                 [](const TGenEmployee& e) { return !e.Children.empty(); });
    ASSERT_NE(it, people.end());
    const QString before = it->Children.front().Name;
    for (const auto& [answer, stored] :
         {std::pair{IDNO, before}, {IDYES, QStringLiteral("Мар'яна")}}) {
        SCOPED_TRACE(answer == IDYES ? "yes" : "no");
        ui.Asked.clear();
        TCardForm* f = Open();
        f->RadioButton3->SetChecked(true);
        ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), it->Tab, {}));
        ASSERT_TRUE(DM->IBkids->Locate(QStringLiteral("KID_NAME"), before, {}));
        DM->IBkids->Edit();
        DM->IBkids->FieldByName(QStringLiteral("KID_NAME"))->SetAsString(QStringLiteral("Мар'яна"));
        CloseCard(answer);
        EXPECT_EQ(Texts(),
                  QStringList{QStringLiteral("В базах проводились зміни. Зберегти зміни?")});
        EXPECT_EQ(CardForm, nullptr);
        EXPECT_EQ(
            ReadElsewhere(DbPath(), QStringLiteral("select KID_NAME from KIDS where KID_TAB = ") +
                                        SqlStr(it->Tab) + QStringLiteral(" and KID_NAME = ") +
                                        SqlStr(stored)),
            stored);
    }
}

TEST_F(CardTest, ANumberTypedIntoTheCardTakesTheAppointmentsAndChildrenAlong) {
    // an employee with children and appointments
    const auto it = std::find_if(people.begin(), people.end(), [](const TGenEmployee& e) {
        return !e.Children.empty() && e.Appointments.size() > 1;
    });
    ASSERT_NE(it, people.end());
    TCardForm* f = Open();
    f->RadioButton3->SetChecked(true);
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), it->Tab, {}));
    DM->IBnazn->FetchAll();
    ASSERT_EQ(DM->IBnazn->RecordCount(), int(it->Appointments.size()));
    DM->IBQuery->Edit();
    Enter(f, QStringLiteral("TAB"), QStringLiteral("99999"));
    CloseCard(IDYES);
    ASSERT_EQ(CardForm, nullptr);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("В базах проводились зміни. Зберегти зміни?")});

    f = Open();
    f->RadioButton3->SetChecked(true);
    EXPECT_FALSE(DM->IBQuery->Locate(QStringLiteral("TAB"), it->Tab, {}));
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), QStringLiteral("99999"), {}));
    EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("FAMILY"))->GetAsString(), it->Family);
    DM->IBnazn->FetchAll();
    EXPECT_EQ(DM->IBnazn->RecordCount(), int(it->Appointments.size()));
    EXPECT_EQ(DM->IBkids->RecordCount(), int(it->Children.size()));
}

TEST_F(CardTest, AnImpossibleDateIsReportedAndTheCardStaysWithItsEdits) {
    TCardForm* f = Open();
    DM->IBQuery->Edit();
    Enter(f, QStringLiteral("NAME"), QStringLiteral("Мар'яна"));
    Enter(f, QStringLiteral("BDATE"), QStringLiteral("31.02.1990"));
    CloseCard(IDYES);
    ASSERT_EQ(ui.Asked.size(), 2u);
    EXPECT_NE(CardForm, nullptr);
    EXPECT_TRUE(ui.Asked[1].Text.contains(QStringLiteral("31.02.1990")))
        << ui.Asked[1].Text.toStdString();
    EXPECT_EQ(DM->IBQuery->GetState(), dsEdit);
    EXPECT_EQ(static_cast<TCustomEdit*>(f->FieldControl(QStringLiteral("NAME")))->GetText(),
              QStringLiteral("Мар'яна"));
    // mended, it saves
    Enter(f, QStringLiteral("BDATE"), QStringLiteral("28.02.1990"));
    CloseCard(IDYES);
    EXPECT_EQ(CardForm, nullptr);
}

// A list of fixed choices opened and closed (by the keyboard or the button) with nothing
// chosen leaves the card as it was; a choice made in it begins the edit and is stored.
TEST_F(CardTest, AListOfChoicesOpenedAndClosedBeginsNoEdit) {
    TCardForm* f = Open();
    auto* sex = dynamic_cast<TCustomComboBox*>(f->FieldControl(QStringLiteral("SEX")));
    ASSERT_NE(sex, nullptr);
    const QString before = DM->IBQuery->FieldByName(QStringLiteral("SEX"))->GetAsString();
    sex->SetFocus();
    for (auto [key, mods] : {std::pair{Qt::Key_Down, Qt::KeyboardModifiers(Qt::AltModifier)},
                             {Qt::Key_F4, Qt::KeyboardModifiers()}}) {
        SCOPED_TRACE(key);
        SendKey(sex, key, QString(), mods);
        QApplication::processEvents();
        EXPECT_TRUE(sex->GetDroppedDown());
        sex->SetDroppedDown(false);
        QApplication::processEvents();
        EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
    }
    // the button: a click opens the list, another closes it
    for (int i = 0; i < 2; ++i)
        Click(sex, sex->GetWidth() - 6, sex->GetHeight() / 2);
    QApplication::processEvents();
    sex->SetDroppedDown(false);
    EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
    EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("SEX"))->GetAsString(), before);
    // a choice is the edit (the field keeps the item's first letter, "Ж" or "Ч")
    const QString other =
        before == QStringLiteral("Ж") ? QStringLiteral("Чоловік") : QStringLiteral("Жінка");
    sex->SetDroppedDown(true);
    sex->SetItemIndex(sex->GetItems()->IndexOf(other));
    sex->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), 0);
    sex->SetDroppedDown(false);
    EXPECT_EQ(DM->IBQuery->GetState(), dsEdit);
    DM->IBQuery->Post();
    EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("SEX"))->GetAsString(), other.left(1));
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
}

// A number typed into the card is stored as typed or refused with a message naming the field:
// a comma in a whole number is no 15 for "1,5".
TEST_F(CardTest, ACommaInAWholeNumberIsRefusedNotDropped) {
    TCardForm* f = Open();
    const QString tab = DM->IBQuery->FieldByName(QStringLiteral("TAB"))->GetAsString();
    f->PageControl1->SetActivePageIndex(2);
    auto* months = static_cast<TCustomEdit*>(f->FieldControl(QStringLiteral("PRJ_ISP")));
    months->SetFocus();
    months->SelectAll();
    TypeText(months, QStringLiteral("1,5"));
    EXPECT_EQ(months->GetText(), QStringLiteral("1,5"));
    PressKey(months, Qt::Key_Tab);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Поле «Строк випробування» приймає лише цілі "
                                                  "числа, а «1,5» — дробове. Введіть ціле "
                                                  "число.")});
    EXPECT_TRUE(months->Focused());
    EXPECT_EQ(months->GetText(), QStringLiteral("1,5"));
    // Esc puts the stored value back; a whole number is taken and stored
    PressKey(months, Qt::Key_Escape);
    EXPECT_NE(months->GetText(), QStringLiteral("1,5"));
    months->SelectAll();
    TypeText(months, QStringLiteral("2"));
    PressKey(months, Qt::Key_Tab);
    EXPECT_TRUE(Tick(DM->IBQuery));
    EXPECT_EQ(Scalar(QStringLiteral("select PRJ_ISP from KADR where TAB = '%1'").arg(tab)), 2);
    EXPECT_EQ(ui.Asked.size(), 1u);
}

// "Працюючі станом на": a date typed after a click takes the whole date and reads the list
// again; a text that is no date, or a year no record holds, is refused with the field named,
// the list stays, and Esc puts back the date the list shows.
TEST_F(CardTest, TheListsDateIsTypedWholeOrRefusedAndEscapePutsItBack) {
    TCardForm* f = Open();
    TDateEdit* date = f->DateEd;
    date->SetFocus();
    date->SetSelStart(7);
    // a click into the year, then the whole date typed: the list of that day
    Click(date, 40, date->GetClientHeight() / 2);
    TypeText(date, QStringLiteral("01012010"));
    EXPECT_EQ(date->GetText(), QStringLiteral("01.01.2010"));
    EXPECT_TRUE(DM->QueryLine(3).contains(QStringLiteral("01.01.2010")));
    EXPECT_EQ(Column("TAB").size(), Employed(EncodeDate(2010, 1, 1)));
    const QString line = DM->QueryLine(3);
    PressKey(date, Qt::Key_Tab);
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    struct {
        const char* Typed;
        QString Message;
    } refused[] = {
        {"31022025",
         TypedDateError(QStringLiteral("31.02.2025"), QStringLiteral("Працюючі станом на"))},
        {"01113122", QStringLiteral("У полі «Працюючі станом на» дата 01.11.3122: рік має бути "
                                    "від 1900 до 2100. Виправте дату.")},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Typed);
        ui.Asked.clear();
        date->SetFocus();
        Click(date, 20, date->GetClientHeight() / 2);
        TypeText(date, QString::fromLatin1(r.Typed));
        PressKey(date, Qt::Key_Tab);
        EXPECT_EQ(Texts(), QStringList{r.Message});
        EXPECT_TRUE(date->Focused());
        EXPECT_EQ(DM->QueryLine(3), line);
        PressKey(date, Qt::Key_Escape);
        EXPECT_EQ(date->GetText(), QStringLiteral("01.01.2010"));
        PressKey(date, Qt::Key_Tab);
        EXPECT_FALSE(date->Focused());
        EXPECT_EQ(DM->QueryLine(3), line);
        EXPECT_EQ(ui.Asked.size(), 1u);
    }
}

TEST_F(CardTest, ChangingTheSubdivisionOfAStoredEmployeeClearsTheGroupNotOfANewOne) {
    TCardForm* f = Open();
    f->RadioButton3->SetChecked(true);
    const TGenEmployee* grouped = nullptr;
    for (const TGenEmployee& e : people)
        if (e.Group) grouped = &e;
    ASSERT_NE(grouped, nullptr);
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), grouped->Tab, {}));
    const int other = grouped->Appointments.back().Subdivision == 1 ? 2 : 1;
    DM->IBQuery->Edit();
    ASSERT_FALSE(DM->IBQuery->FieldByName(QStringLiteral("KODG_2"))->IsNull());
    f->DBLookupComboboxEh1->SetKeyValue(other);
    EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("KODP_2"))->GetAsInteger(), other);
    EXPECT_TRUE(DM->IBQuery->FieldByName(QStringLiteral("KODG_2"))->IsNull());
    DM->IBQuery->Cancel();

    DM->IBQuery->Insert();
    DM->IBQuery->FieldByName(QStringLiteral("KODG_2"))->SetAsInteger(grouped->Group);
    f->DBLookupComboboxEh1->SetKeyValue(other);
    EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("KODG_2"))->GetAsInteger(), grouped->Group);
    DM->IBQuery->Cancel();
}

TEST_F(CardTest, APhotoThatIsNoPictureOrTooLargeIsRefusedAndTheOldOneStays) {
    TCardForm* f = Open();
    TBitmap small;
    small.SetWidth(20);
    small.SetHeight(20);
    Clipboard()->Assign(&small);
    DM->IBQuery->Edit();
    f->N1Click(f->N1);
    DM->IBQuery->UpdateRecord(); // the picture goes into the field
    const QByteArray before =
        static_cast<TBlobField*>(DM->IBQuery->FieldByName(QStringLiteral("FOTO")))->GetAsBytes();
    ASSERT_FALSE(before.isEmpty());
    struct Case {
        const char* Name;
        std::function<void()> Fill;
        const char* Message;
    };
    const Case cases[] = {
        {"text", [] { Clipboard()->SetAsText(QStringLiteral("не фото")); },
         "У буфері обміну немає зображення. Фото не змінено."},
        {"too large",
         [] {
             TBitmap big;
             big.SetWidth(MaxPhotoSide + 1);
             big.SetHeight(10);
             Clipboard()->Assign(&big);
         },
         "Зображення завелике: найбільше 2000 на 2000 точок. Фото не змінено."},
        {"beyond what any picture may hold",
         [] {
             TBitmap huge;
             huge.SetWidth(3000);
             huge.SetHeight(3000);
             Clipboard()->Assign(&huge);
         },
         "Зображення завелике: найбільше 2000 на 2000 точок. Фото не змінено."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ui.Asked.clear();
        c.Fill();
        f->N1Click(f->N1);
        DM->IBQuery->UpdateRecord();
        EXPECT_EQ(Texts(), QStringList{QString::fromUtf8(c.Message)});
        EXPECT_EQ(static_cast<TBlobField*>(DM->IBQuery->FieldByName(QStringLiteral("FOTO")))
                      ->GetAsBytes(),
                  before);
    }
    DM->IBQuery->Cancel();
}

// A key as the keyboard sends it to a control, through the program's key handling.
void Press(TWinControl* C, int QtKey, Qt::KeyboardModifiers M = {}) {
    QKeyEvent down(QEvent::KeyPress, QtKey, M);
    QCoreApplication::sendEvent(C->GetHandle(), &down);
    QKeyEvent up(QEvent::KeyRelease, QtKey, M);
    QCoreApplication::sendEvent(C->GetHandle(), &up);
}

TEST_F(CardTest, CtrlTabAndCtrlPageKeysTurnTheTabsFromAnyControlOnThem) {
    TCardForm* f = Open();
    ASSERT_NE(f, nullptr);
    TPageControl* pc = f->PageControl1;
    pc->SetActivePageIndex(0);
    f->DBEdit1->SetFocus();
    ASSERT_TRUE(f->DBEdit1->Focused());
    struct Step {
        const char* Name;
        int Key;
        Qt::KeyboardModifiers Mods;
        int Page; // shown afterwards
    };
    const Step steps[] = {
        {"ctrl+tab", Qt::Key_Tab, Qt::ControlModifier, 1},
        {"ctrl+tab again", Qt::Key_Tab, Qt::ControlModifier, 2},
        {"ctrl+shift+tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
        {"ctrl+page down", Qt::Key_PageDown, Qt::ControlModifier, 2},
        {"ctrl+page up", Qt::Key_PageUp, Qt::ControlModifier, 1},
        {"ctrl+page up", Qt::Key_PageUp, Qt::ControlModifier, 0},
        {"ctrl+page up from the first goes round to the last", Qt::Key_PageUp, Qt::ControlModifier,
         11},
        {"ctrl+tab from the last goes round to the first", Qt::Key_Tab, Qt::ControlModifier, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        TWinControl* at = Screen->GetActiveControl();
        ASSERT_NE(at, nullptr);
        Press(at, s.Key, s.Mods);
        QApplication::processEvents();
        EXPECT_EQ(pc->GetActivePageIndex(), s.Page);
    }
    // the list below the tabs keeps its own keys: ctrl+page down goes to its last row
    f->RadioButton3->SetChecked(true);
    f->DBGridEh1->SetFocus();
    DM->IBQuery->First();
    Press(f->DBGridEh1, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(pc->GetActivePageIndex(), 0);
}

TEST_F(CardTest, ANewEmployeeStartsOnTheFirstTabWithTheKeyboardInTheSurname) {
    TCardForm* f = Open();
    f->PageControl1->SetActivePageIndex(3);
    f->DBGridEh1->SetFocus();
    Application->DoIdle();
    ASSERT_TRUE(DM->AInsert->GetEnabled());
    DM->AInsert->Execute();
    ASSERT_EQ(DM->IBQuery->GetState(), dsInsert);
    EXPECT_EQ(f->PageControl1->GetActivePageIndex(), 0);
    EXPECT_EQ(Screen->GetActiveControl(), f->DBEdit1);
    DM->IBQuery->Cancel();
}

TEST_F(CardTest, TheRecordCommandsStayOnWhileACellOrThePhotoIsBeingEdited) {
    TCardForm* f = Open();
    f->RadioButton3->SetChecked(true);
    const auto parent = std::find_if(people.begin(), people.end(),
                                     [](const TGenEmployee& e) { return !e.Children.empty(); });
    ASSERT_NE(parent, people.end());
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), parent->Tab, {}));
    struct Case {
        const char* Name;
        TDBGridEh* Grid;
        int Page;
        TDataSet* Data;
    };
    // the children's grid edits in place (the list below the tabs does not)
    const Case cases[] = {{"the children", f->DBGridEh2, 5, DM->IBkids}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        f->PageControl1->SetActivePageIndex(c.Page);
        c.Grid->SetFocus();
        c.Grid->ShowEditor();
        ASSERT_TRUE(c.Grid->GetEditorMode());
        TInplaceEdit* editor = c.Grid->GetInplaceEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(Screen->GetActiveControl(), editor);
        Application->DoIdle();
        EXPECT_TRUE(DM->AInsert->GetEnabled());
        EXPECT_TRUE(DM->ANext->GetEnabled() || DM->APrior->GetEnabled());
        // a typed change: ✓ and ✗ are there for it, and ✗ takes it back
        editor->TypeChar(u'Ж');
        ASSERT_EQ(c.Data->GetState(), dsEdit);
        Application->DoIdle();
        EXPECT_TRUE(DM->APost->GetEnabled());
        EXPECT_TRUE(DM->ACancel->GetEnabled());
        DM->ACancel->Execute();
        EXPECT_EQ(c.Data->GetState(), dsBrowse);
    }
    // the photo focused while its record is in edit
    f->PageControl1->SetActivePageIndex(0);
    f->DBImage1->SetFocus();
    ASSERT_EQ(Screen->GetActiveControl(), f->DBImage1);
    DM->IBQuery->Edit();
    Application->DoIdle();
    EXPECT_TRUE(DM->APost->GetEnabled());
    EXPECT_TRUE(DM->ACancel->GetEnabled());
    DM->ACancel->Execute();
    EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
}

// The record commands go by the card window's last focused data control while the focus is
// elsewhere in the window: on a tab's title, or nowhere after a preview over it has closed.
// ✓ saves the surname typed, or the child's name typed on its tab. (A preview asks about what
// is typed first: the surname is typed after it.)
TEST_F(CardTest, TheRecordCommandsFollowTheWindowsLastDataControlWhenTheFocusIsElsewhere) {
    const auto parent = std::find_if(people.begin(), people.end(),
                                     [](const TGenEmployee& e) { return !e.Children.empty(); });
    ASSERT_NE(parent, people.end());
    Exec(QStringLiteral("update KADR set UDOST = 'П-7' where TAB = ") + SqlStr(parent->Tab));
    TCardForm* f = Open();
    f->RadioButton3->SetChecked(true);
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), parent->Tab, {}));
    const QString familySql =
        QStringLiteral("select FAMILY from KADR where TAB = ") + SqlStr(parent->Tab);
    struct Case {
        const char* Name;
        int Page;
        std::function<TWinControl*()> Typed; // the data control typed into
        TDataSet* Data;
        const char* Field;
        QString Sql; // reads the saved value
        std::function<void()> Elsewhere;
        bool TypedAfter = false; // the value typed once the focus is elsewhere
    };
    const QString kidSql = QStringLiteral("select count(*) from KIDS where KID_TAB = ") +
                           SqlStr(parent->Tab) + QStringLiteral(" and KID_NAME = ");
    const Case cases[] = {
        {"the surname, then the tab's title", 0, [f] { return f->DBEdit1; }, DM->IBQuery, "FAMILY",
         familySql, [f] { f->PageControl1->SetFocus(); }},
        {"a child, then the tab's title", 5, [f] { return f->DBGridEh2; }, DM->IBkids, "KID_NAME",
         kidSql, [f] { f->PageControl1->SetFocus(); }},
        {"the surname, then a preview over the window", 0, [f] { return f->DBEdit1; }, DM->IBQuery,
         "FAMILY", familySql,
         [this] {
             // the certificates print over the open windows
             const QString previous = QDir::currentPath();
             QDir::setCurrent(QStringLiteral(KADRION_RUN_DIR));
             modal.Push([](TCustomForm* F) {
                 static_cast<TUdostForm*>(F)->Edit1->SetText(QStringLiteral("П-7"));
                 static_cast<TUdostForm*>(F)->BitBtn1->Click();
             });
             modal.Push([](TCustomForm* F) { F->Close(); });
             MainForm->N40->Click();
             QApplication::processEvents();
             QDir::setCurrent(previous);
         },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString typed = QStringLiteral("Ярема-%1").arg(++n);
        f->PageControl1->SetActivePageIndex(c.Page);
        TWinControl* control = c.Typed();
        control->SetFocus();
        ASSERT_TRUE(control->Focused());
        const auto type = [&] {
            if (c.Data == DM->IBkids)
                DM->IBkids->Append();
            else
                DM->IBQuery->Edit();
            c.Data->FieldByName(QString::fromLatin1(c.Field))->SetAsString(typed);
        };
        if (!c.TypedAfter) type();
        c.Elsewhere();
        if (c.TypedAfter) type();
        EXPECT_EQ(modal.Pending(), 0);
        EXPECT_FALSE(control->Focused());
        ASSERT_EQ(CardForm, f);
        Application->DoIdle();
        EXPECT_TRUE(DM->APost->GetEnabled());
        EXPECT_TRUE(DM->ACancel->GetEnabled());
        EXPECT_TRUE(MainForm->ToolBar2->GetButtons(9)->GetEnabled()); // ✓ on the tool bar
        DM->APost->Execute();
        EXPECT_EQ(c.Data->GetState(), dsBrowse);
        EXPECT_EQ(
            ReadElsewhere(DbPath(), c.Sql + (c.Data == DM->IBkids ? SqlStr(typed) : QString())),
            c.Data == DM->IBkids ? QStringLiteral("1") : typed);
        // then nothing waits: ✓ and ✗ are off, + is on
        Application->DoIdle();
        EXPECT_FALSE(DM->APost->GetEnabled());
        EXPECT_FALSE(DM->ACancel->GetEnabled());
        EXPECT_TRUE(DM->AInsert->GetEnabled());
    }
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
}

// The card's documents print the employee as stored: a change on the screen is asked for first.
// "Скасувати" prints nothing and keeps it; "Так" saves and prints; "Ні" drops it and prints the
// employee as stored, except a new employee dropped, who is not there to print.
// A document prints the employee as stored: what is open on the card is saved first, asking
// nothing; a refused save (a number another employee has) prints nothing and keeps the edit.
TEST_F(CardTest, TheDocumentsSaveTheEmployeeFirst) {
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(KADRION_RUN_DIR));
    TCardForm* f = Open();
    f->RadioButton3->SetChecked(true);
    const QString tab = people.front().Tab;
    struct Case {
        const char* Name;
        bool New;
        bool Taken; // the number another employee has
    };
    const Case cases[] = {
        {"an edit", false, false},
        {"a new employee", true, false},
        {"a new employee with a number taken", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString typed = QStringLiteral("Ярема-%1").arg(++n);
        const QString own = c.Taken ? people[1].Tab : c.New ? QStringLiteral("9900%1").arg(n) : tab;
        if (c.New) {
            DM->IBQuery->Append();
            DM->IBQuery->FieldByName(QStringLiteral("TAB"))->SetAsString(own);
        } else {
            ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), tab, {}));
            DM->IBQuery->Edit();
        }
        DM->IBQuery->FieldByName(QStringLiteral("FAMILY"))->SetAsString(typed);
        QString printed;
        modal.PushClosing(printed);
        ui.Asked.clear();
        f->N6->Click();
        QApplication::processEvents();
        EXPECT_EQ(Texts(), c.Taken ? QStringList{QStringLiteral("Такий табельний номер вже існує.")}
                                   : QStringList{});
        EXPECT_EQ(printed.isEmpty(), c.Taken) << printed.toStdString();
        modal.Clear();
        EXPECT_EQ(
            ReadElsewhere(DbPath(), QStringLiteral("select count(*) from KADR where FAMILY = ") +
                                        SqlStr(typed)),
            c.Taken ? QStringLiteral("0") : QStringLiteral("1"));
        if (c.Taken) {
            EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("FAMILY"))->GetAsString(), typed);
            EXPECT_TRUE(DM->IBQuery->UpdatesPending());
            DM->DiscardUnit(DM->UnitOf(DM->IBQuery));
        }
        EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
    }
    QDir::setCurrent(previous);
}

TEST_F(CardTest, ANumberChangeTheDatabaseRefusedIsTakenBackByCancelOrEscape) {
    const QString own = people[0].Tab;
    const QString taken = people[1].Tab;
    struct Case {
        const char* Name;
        std::function<void(TCardForm*)> TakeBack;
    };
    const Case cases[] = {
        {"the tool bar's ✗",
         [](TCardForm*) {
             Application->DoIdle();
             ASSERT_TRUE(DM->ACancel->GetEnabled());
             EXPECT_TRUE(DM->APost->GetEnabled());
             DM->ACancel->Execute();
         }},
        {"escape in the list",
         [](TCardForm* f) {
             // (the refusal put the keyboard into the number's cell: Escape closes it first)
             if (f->DBGridEh1->GetEditorMode()) Press(f->DBGridEh1, Qt::Key_Escape);
             EXPECT_FALSE(f->DBGridEh1->GetEditorMode());
             Press(f->DBGridEh1, Qt::Key_Escape);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ui.Asked.clear();
        TCardForm* f = Open();
        f->RadioButton3->SetChecked(true);
        ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), own, {}));
        DM->IBQuery->Edit();
        Enter(f, QStringLiteral("TAB"), taken);
        EXPECT_FALSE(Tick(DM->IBQuery));
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("Такий табельний номер вже існує.")});
        f->DBGridEh1->SetFocus();
        c.TakeBack(f);
        EXPECT_FALSE(DM->IBQuery->UpdatesPending());
        EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("TAB"))->GetAsString(), own);
        EXPECT_EQ(Column("TAB").count(taken), 1);
        Application->DoIdle();
        EXPECT_FALSE(DM->ACancel->GetEnabled());
        // nothing is asked on close: nothing waits
        ui.Asked.clear();
        CloseCard();
        EXPECT_EQ(CardForm, nullptr);
        EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    }
}

// The first hire as an officer types it: a new card with its main data, on "Призначення" an
// appointment row begun and given up with Esc, the row filled again, back to "Основні дані",
// ✓, and the card closed with its question answered: the employee is stored and listed once,
// with the one appointment, and nothing is refused.
TEST_F(CardTest, TheFirstHireWithAnAppointmentRowGivenUpAndFilledAgainIsStoredOnce) {
    TCardForm* f = Open();
    f->RadioButton3->SetChecked(true);
    const int before = int(Column("TAB").size());
    DM->IBpodr->First();
    const int subdivision = DM->IBpodr->FieldByName(QStringLiteral("KODP"))->GetAsInteger();
    DM->IBprof->First();
    const QString position = DM->IBprof->FieldByName(QStringLiteral("CODPROF"))->GetAsString();
    const QString tab = QStringLiteral("88888");
    f->DBGridEh1->SetFocus();
    Application->DoIdle();
    DM->AInsert->Execute();
    ASSERT_EQ(DM->IBQuery->GetState(), dsInsert);
    for (const auto& [field, value] :
         std::vector<std::pair<QString, QString>>{{"FAMILY", "Дорошенко"},
                                                  {"NAME", "Яків"},
                                                  {"PATR", "Ілліч"},
                                                  {"TAB", tab},
                                                  {"SEX", "Ч"},
                                                  {"BDATE", "14.02.1995"}})
        Enter(f, field, value);
    DM->IBQuery->UpdateRecord(); // as the focus leaves the edits
    TDBGridEh* grid = f->DBGridEh3;
    f->PageControl1->SetActivePageIndex(6);
    grid->SetFocus();
    grid->SetSelectedIndex(0);
    // a row begun: its date typed, a subdivision and a position chosen; then Esc
    auto fillRow = [&](const QString& Date) {
        TypeKeys(grid, Date);
        ASSERT_EQ(DM->IBnazn->GetState(), dsInsert);
        PressInGrid(grid, Qt::Key_Tab);
        EXPECT_EQ(DM->IBnazn->FieldByName(QStringLiteral("NAZ_DATE"))->GetAsString(), Date);
        DM->IBnazn->FieldByName(QStringLiteral("KODP_4"))->SetAsInteger(subdivision);
        grid->SetSelectedIndex(2);
        DM->IBnazn->FieldByName(QStringLiteral("CPROF_3"))->SetAsString(position);
    };
    fillRow(QStringLiteral("01.03.2024"));
    for (int i = 0; i < 3 && DM->IBnazn->GetState() == dsInsert; ++i)
        PressInGrid(grid, Qt::Key_Escape);
    ASSERT_EQ(DM->IBnazn->GetState(), dsBrowse);
    EXPECT_TRUE(DM->IBnazn->IsEmpty());
    // the row again, with the salary this time
    grid->SetSelectedIndex(0);
    fillRow(QStringLiteral("04.03.2024"));
    grid->SetSelectedIndex(6);
    DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString(QStringLiteral("15000"));
    // back to the main data and ✓
    f->PageControl1->SetActivePageIndex(0);
    f->DBEdit1->SetFocus();
    Application->DoIdle();
    try {
        if (DM->APost->GetEnabled()) DM->APost->Execute();
    } catch (EAbort&) {
        // a refusal already told: the program goes on
    }
    EXPECT_TRUE(Texts().filter(QStringLiteral("вже існує")).isEmpty())
        << Texts().join(u'|').toStdString();
    // closed with whatever is still typed saved
    ui.Answer(IDYES);
    ui.Answer(IDYES);
    CloseCard();
    ASSERT_EQ(CardForm, nullptr);
    EXPECT_TRUE(Texts().filter(QStringLiteral("вже існує")).isEmpty())
        << Texts().join(u'|').toStdString();
    const QString where = QStringLiteral("TAB = '%1'").arg(tab);
    EXPECT_EQ(ReadElsewhere(DbPath(), QStringLiteral("select count(*) from KADR where ") + where),
              QStringLiteral("1"));
    EXPECT_EQ(ReadElsewhere(DbPath(), QStringLiteral("select list(NAZ_DATE || ' ' || KODP_4 || "
                                                     "' ' || OKLAD) from NAZN where TAB2 = '%1'")
                                          .arg(tab)),
              QStringLiteral("2024-03-04 %1 15000.00").arg(subdivision));
    // the employee carries the appointment, and the list shows him once
    f = Open();
    f->RadioButton3->SetChecked(true);
    const QStringList tabs = Column("TAB");
    EXPECT_EQ(tabs.count(tab), 1);
    EXPECT_EQ(int(tabs.size()), before + 1);
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), tab, {}));
    EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("KODP_2"))->GetAsInteger(), subdivision);
    EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("FAMILY"))->GetAsString(),
              QStringLiteral("Дорошенко"));
}

// "Оновити" on the list while another user works on the same database: the list shows the
// other's new, renamed and deleted employees, stays on the employee it stood on, and its footer
// counts the list as it is now.
TEST_F(CardTest, TheRefreshShowsAnotherUsersEmployeesAndTheFooterCountsThem) {
    TCardForm* f = Open();
    f->RadioButton3->SetChecked(true);
    const int all = int(people.size());
    EXPECT_EQ(Footer(f), all);
    const QString standing = people[5].Tab;
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), standing, {}));
    std::unique_ptr<TDM> other = OtherUser(DbPath());
    for (const QString& sql :
         {QStringLiteral("insert into KADR (TAB, FAMILY) values ('77770', 'Абрамчук')"),
          QStringLiteral("insert into KADR (TAB, FAMILY) values ('77771', 'Яремчук')"),
          QStringLiteral("delete from KADR where TAB = '%1'").arg(people[0].Tab),
          QStringLiteral("update KADR set FAMILY = 'Оновленко' where TAB = '%1'").arg(standing)}) {
        TIBQuery q(nullptr);
        q.SetDatabase(other->Database);
        q.GetSQL()->SetText(sql);
        q.ExecSQL();
    }
    other->IBTrans->Commit();
    EndOtherUser(other);
    f->DBGridEh1->SetFocus();
    Application->DoIdle();
    ASSERT_TRUE(DM->ARefresh->GetEnabled());
    DM->ARefresh->Execute();
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("TAB"))->GetAsString(), standing);
    EXPECT_EQ(DM->IBQuery->FieldByName(QStringLiteral("FAMILY"))->GetAsString(),
              QStringLiteral("Оновленко"));
    EXPECT_EQ(Footer(f), all + 1);
    const QStringList tabs = Column("TAB");
    EXPECT_EQ(int(tabs.size()), all + 1);
    EXPECT_TRUE(tabs.contains(QStringLiteral("77771")));
    EXPECT_FALSE(tabs.contains(people[0].Tab));
}

} // namespace
