// The query builder window in the running program, offscreen: columns moved between the two
// lists by buttons, drag and keys; a build over a few employees into the result and the report
// page laid out in code.
#include "AppFormsFixture.h"
#include "BoxProcs.h"
#include "DMUnit.h"
#include "EmployeeGen.h"
#include "FillDb.h"
#include "PdfTools.h"
#include "PreviewUnit.h"
#include "ReportPages.h"
#include "Printers.h"
#include "MainUnit.h"
#include "SelUnit.h"
#include "SqlText.h"
#include "StdTestSupport.h"
#include "UiTestSupport.h"
#include "Startup.h"
#include "varer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class SelFormTest : public AppFormsTest {
protected:
    void SetUp() override {
        AppFormsTest::SetUp();
        PrepareSettings();
        Start();
        NameOrg = QStringLiteral("Зоря");
        for (const char* row :
             {"('00001', 'Коваль', 'Мар''яна', 'Ж', 'Інженер', '1 КАТ', '2', '1')",
              "('00002', 'Д''яченко', 'Петро', 'Ч', 'Майстер дільниці', '', '', '')",
              "('00003', 'Бондар', 'Ірина', 'Ж', 'Інженер', 'ПРОВ', '', '')"})
            Exec(QStringLiteral("insert into KADR (TAB, FAMILY, NAME, SEX, PATR, NKAT, ROZRAD, "
                                "KLAS) values %1")
                     .arg(QString::fromUtf8(row)));
        MainForm->N34->Click();
        ASSERT_NE(SelForm, nullptr);
        F = SelForm;
        // The preview is not opened: the prepared pages are read and printed from here.
        F->ShowPreview = [this](TfrReport* R) {
            ++Previews;
            Printed.clear();
            for (int i = 0; i < R->EMFPages.Count(); ++i) {
                R->EMFPages.ObjectsToPage(i);
                TfrPage* p = R->EMFPages[i]->Page.get();
                for (int k = 0; k < p->Objects.Count(); ++k)
                    Printed << p->GetObject(k)->Memo.GetText().remove(QChar(1)).trimmed();
            }
            if (!PdfFile.isEmpty()) {
                Printer()->SetFileName(PdfFile);
                R->PrintPreparedReport(QString(), 1, 0, true);
                Printer()->SetFileName(QString());
            }
        };
    }
    void TearDown() override {
        delete SelForm;
        AppFormsTest::TearDown();
    }
    QStringList Items(TTextListBox* L) {
        QStringList out;
        for (int i = 0; i < L->GetItems()->Count(); ++i)
            out.append(L->GetItems()->GetStrings(i));
        return out;
    }
    // A user's choice: the captions selected alone, then ">".
    void Choose(const QStringList& Captions) {
        for (int i = 0; i < F->SrcList->GetItems()->Count(); ++i)
            F->SrcList->SetSelected(i, false);
        for (const QString& c : Captions) {
            const int i = F->SrcList->GetItems()->IndexOf(c);
            ASSERT_GE(i, 0) << c.toStdString();
            F->SrcList->SetSelected(i, true);
        }
        F->IncBtn->Click();
    }
    std::vector<bool> Buttons() {
        return {F->IncBtn->GetEnabled(), F->IncAllBtn->GetEnabled(), F->ExclBtn->GetEnabled(),
                F->ExclAllBtn->GetEnabled()};
    }
    // The memo texts of the page after the row number, left to right, with their widths.
    std::vector<std::pair<QString, int>> Columns() {
        std::vector<std::pair<QString, int>> out;
        TfrPage* p = F->frReport1->Pages.GetPages(0);
        for (int i = 0; i < p->Objects.Count(); ++i) {
            TfrView* v = p->GetObject(i);
            if (v->Typ == gtMemo && v->Left >= 50 && v->Top == 20)
                out.emplace_back(v->Memo.GetStrings(0), v->Width);
        }
        return out;
    }
    // No text of the prepared pages runs past the right edge of the paper's usable width.
    void ExpectOnThePaper() {
        const int right = F->frReport1->Pages.GetPages(0)->RightLimit();
        TfrReport* r = F->frReport1;
        for (int i = 0; i < r->EMFPages.Count(); ++i) {
            r->EMFPages.ObjectsToPage(i);
            TfrPage* p = r->EMFPages[i]->Page.get();
            for (int k = 0; k < p->Objects.Count(); ++k) {
                TfrView* v = p->GetObject(k);
                if (v->Memo.GetText().trimmed().isEmpty()) continue;
                EXPECT_LE(v->Left + v->Width, right)
                    << "page " << i + 1 << ": " << v->Memo.GetText().toStdString();
            }
        }
    }
    // KADRION_KEEP_PDF names a folder that keeps a copy of the PDF printed, as <Name>.pdf.
    void KeepPdf(const QString& Name) {
        const QString keep = qEnvironmentVariable("KADRION_KEEP_PDF");
        if (keep.isEmpty() || PdfFile.isEmpty()) return;
        const QString copy = keep + u'/' + Name + QStringLiteral(".pdf");
        QFile::remove(copy);
        QFile::copy(PdfFile, copy);
    }
    TSelForm* F = nullptr;
    int Previews = 0;
    QStringList Printed; // the texts of the prepared pages' views, in print order
    QString PdfFile;     // printed there from the preview when set
};

TEST_F(SelFormTest, ButtonsMoveSelectedAndAllItemsKeepingTheirOrder) {
    EXPECT_EQ(F->GetCaption(), QStringLiteral("Формування простих звітів"));
    EXPECT_EQ(F->SrcList->GetItems()->Count(), 86);
    EXPECT_TRUE(F->SrcList->GetItems()->IndexOf(QStringLiteral("Дата прийому у Зоря")) >= 0);
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, false, false}));
    // Three selected items go to the end in their order; the one after them takes the place
    // of the first and is selected.
    TStrings* src = F->SrcList->GetItems();
    const QString after = src->GetStrings(src->IndexOf(QStringLiteral("Ім'я")) + 1);
    Choose({"Таб. номер", "Прізвище", "Ім'я"});
    EXPECT_EQ(Items(F->DstList), QStringList({"Ім'я", "Прізвище", "Таб. номер"}));
    EXPECT_EQ(src->Count(), 83);
    EXPECT_EQ(F->SrcList->GetSelCount(), 1);
    EXPECT_EQ(src->GetStrings(BoxGetFirstSelection(F->SrcList)), after);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false, true}));
    // Double click moves the selection back; "<<" everything; ">>" everything again.
    F->DstList->SetSelected(0, true);
    F->DstList->OnDblClick(F->DstList);
    EXPECT_EQ(Items(F->DstList), QStringList({"Прізвище", "Таб. номер"}));
    F->ExclAllBtn->Click();
    EXPECT_TRUE(Items(F->DstList).isEmpty());
    EXPECT_EQ(src->Count(), 86);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false, false}));
    F->IncAllBtn->Click();
    EXPECT_EQ(F->DstList->GetItems()->Count(), 86);
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, true}));
}

// A double click as the mouse gives it (press, release, double press, release) on a caption
// moves it to the other list, there and back, as ">" and "<" do.
TEST_F(SelFormTest, ADoubleClickedCaptionGoesToTheOtherList) {
    F->Show();
    auto doubleClick = [](TTextListBox* L, const QString& Caption) {
        const int i = L->GetItems()->IndexOf(Caption);
        ASSERT_GE(i, 0);
        L->SetTopIndex(i);
        const TRect r = L->ItemRect(i);
        const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
        SendMouse(L, QEvent::MouseButtonPress, x, y);
        SendMouse(L, QEvent::MouseButtonRelease, x, y);
        SendMouse(L, QEvent::MouseButtonDblClick, x, y);
        SendMouse(L, QEvent::MouseButtonRelease, x, y);
    };
    doubleClick(F->SrcList, QStringLiteral("Прізвище"));
    doubleClick(F->SrcList, QStringLiteral("Посада"));
    EXPECT_EQ(Items(F->DstList), QStringList({"Прізвище", "Посада"}));
    doubleClick(F->DstList, QStringLiteral("Прізвище"));
    EXPECT_EQ(Items(F->DstList), QStringList({"Посада"}));
    EXPECT_GE(F->SrcList->GetItems()->IndexOf(QStringLiteral("Прізвище")), 0);
}

TEST_F(SelFormTest, CtrlArrowsAndDragReorderTheChosenColumnsOnly) {
    Choose({"Таб. номер", "Прізвище", "Ім'я"});
    TTextListBox* dst = F->DstList;
    auto key = [&](WORD K) {
        WORD k = K;
        dst->OnKeyDown(dst, k, TShiftState{ssCtrl});
        return k;
    };
    auto current = [&](int i) {
        for (int j = 0; j < dst->GetItems()->Count(); ++j)
            dst->SetSelected(j, false);
        dst->SetItemIndex(i);
        dst->SetSelected(i, true);
    };
    current(0);
    EXPECT_EQ(key(VK_UP), 0); // consumed, nothing moves at the top
    EXPECT_EQ(Items(dst), QStringList({"Ім'я", "Прізвище", "Таб. номер"}));
    EXPECT_EQ(key(VK_DOWN), 0);
    EXPECT_EQ(Items(dst), QStringList({"Прізвище", "Ім'я", "Таб. номер"}));
    current(2);
    key(VK_DOWN);
    EXPECT_EQ(Items(dst), QStringList({"Прізвище", "Ім'я", "Таб. номер"}));

    // Dragging the current item onto another one of the same list moves it there.
    const TRect last = dst->ItemRect(2);
    current(0);
    bool accept = false;
    dst->DragOver(dst, last.Left + 4, last.Top + 2, dsDragMove, accept);
    EXPECT_TRUE(accept);
    dst->DragDrop(dst, last.Left + 4, last.Top + 2);
    EXPECT_EQ(Items(dst), QStringList({"Ім'я", "Таб. номер", "Прізвище"}));
    EXPECT_EQ(dst->GetItemIndex(), 2);
    // Over the current item itself, or with two selected, no drop.
    dst->DragOver(dst, last.Left + 4, last.Top + 2, dsDragMove, accept);
    EXPECT_FALSE(accept);
    dst->SetSelected(0, true);
    const TRect first = dst->ItemRect(0);
    dst->DragOver(dst, first.Left + 4, first.Top + 2, dsDragMove, accept);
    EXPECT_FALSE(accept);
    // The sorted source refuses a drag inside itself but takes the other list's items.
    TTextListBox* src = F->SrcList;
    src->SetItemIndex(0);
    const TRect r = src->ItemRect(3);
    src->DragOver(src, r.Left + 4, r.Top + 2, dsDragMove, accept);
    EXPECT_FALSE(accept);
    src->DragOver(dst, r.Left + 4, r.Top + 2, dsDragMove, accept);
    EXPECT_TRUE(accept);
    src->DragDrop(dst, r.Left + 4, r.Top + 2);
    EXPECT_EQ(Items(dst), QStringList({"Таб. номер"}));
}

TEST_F(SelFormTest, BuildShowsTheRowsAndLaysOutOneMemoPerColumn) {
    // No column: refused with a message, nothing runs.
    F->BitBtn1->Click();
    EXPECT_EQ(Texts(), QStringList({"Не вибрано жодної колонки документу."}));
    EXPECT_FALSE(DM->Select->GetActive());

    Choose({"Категорія, розряд, клас"});
    Choose({"Прізвище, ім'я та по батькові (скорочене)"});
    Choose({"Посада (скорочена)"});
    F->Edit3->SetText(QStringLiteral("Мар'яна"));
    F->Edit1->SetText(QStringLiteral("Список інженерів"));
    EXPECT_EQ(F->DateEdit2->GetText()[0], u' ');
    F->BitBtn1->Click();
    ASSERT_TRUE(DM->Select->GetActive());
    EXPECT_EQ(DM->Select->GetRecordCount(), 1);
    EXPECT_EQ(DM->Select->FieldByName("FAMILY")->GetAsString(), QStringLiteral("Коваль"));
    EXPECT_EQ(F->PageControl1->GetActivePage(), F->TabSheet4);
    EXPECT_EQ(DM->Select->FieldByName("ROZRAD")->GetDisplayLabel(),
              QStringLiteral("Категорія, розряд, клас"));
    EXPECT_EQ(DM->Select->FieldByName("PROFSHT")->GetDisplayLabel(),
              QStringLiteral("Посада (скорочена)"));

    const auto cols = Columns();
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].first, QStringLiteral("[Select.\"NKAT\"+Select.\"ROZRAD\"+Select.\"KLAS\"]"));
    EXPECT_EQ(cols[1].first,
              QStringLiteral("[Select.\"FAMILY\"+' '+COPY(Select.\"NAME\",1,1)+'.'+' '+"
                             "COPY(Select.\"PATR\",1,1)+'.']"));
    EXPECT_EQ(cols[1].second, F->GetCanvas()->TextWidth(QStringLiteral("Коваль")) + 15 + 40);
    EXPECT_EQ(cols[2].first, QStringLiteral("[IF(POS(' ',Select.\"PROFSHT\")>0,COPY(Select."
                                            "\"PROFSHT\",1,POS(' ',Select.\"PROFSHT\")),Select."
                                            "\"PROFSHT\")]"));
    EXPECT_EQ(cols[2].second, 150);
    TfrPage* page = F->frReport1->Pages.GetPages(0);
    EXPECT_EQ(page->pgOr, poPortrait);
    EXPECT_EQ(page->pgMargins[1], 0);
    TfrView* title = page->GetObject(2);
    EXPECT_EQ(title->Memo.GetStrings(0), QStringLiteral("Список інженерів"));
    EXPECT_EQ(static_cast<TfrBandView*>(page->GetObject(4))->GetDataSet(),
              QStringLiteral("frDBDataSet1"));

    // Landscape asked: a top margin of 10.
    F->Radio2->SetChecked(true);
    F->BitBtn1->Click();
    page = F->frReport1->Pages.GetPages(0);
    EXPECT_EQ(page->pgOr, poLandscape);
    EXPECT_EQ(page->pgMargins[1], 10);

    // The list's title names its job and files; an untitled list is a list of employees.
    EXPECT_EQ(F->frReport1->Title, QStringLiteral("Список інженерів"));
    F->Edit1->SetText(QString());
    F->BitBtn1->Click();
    EXPECT_EQ(F->frReport1->Title, QStringLiteral("Список працівників"));
}

// A column whose fields another chosen column selects too (the result names the second ones
// apart: NKAT_1, FAMILY_1) still gets its own memo, in the list's order: the category beside
// the category, grade and class, the surname beside the short full name and the full name.
TEST_F(SelFormTest, ColumnsOfTheSameFieldsEachGetTheirMemo) {
    for (const char* c :
         {"Категорія", "Категорія, розряд, клас", "Прізвище",
          "Прізвище, ім'я та по батькові (скорочене)", "Прізвище, ім'я та по батькові"})
        Choose({QString::fromUtf8(c)});
    F->Edit3->SetText(QStringLiteral("Мар'яна"));
    F->BitBtn1->Click();
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join(u'\n').toStdString();
    QStringList texts;
    for (const auto& [text, width] : Columns())
        texts << text;
    EXPECT_EQ(texts, (QStringList{
                         "[Select.\"NKAT\"]",
                         "[Select.\"NKAT\"+Select.\"ROZRAD\"+Select.\"KLAS\"]",
                         "[Select.\"FAMILY\"]",
                         "[Select.\"FAMILY\"+' '+COPY(Select.\"NAME\",1,1)+'.'+' '+"
                         "COPY(Select.\"PATR\",1,1)+'.']",
                         "[Select.\"FNP\"]",
                     }));
    QStringList shown;
    for (const QString& t : Printed)
        shown << t.simplified();
    for (const char* v : {"1 КАТ", "1 КАТ21", "Коваль", "Коваль М. І.", "Коваль Мар'яна Інженер"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(v)))
            << v << " in " << shown.join(u'|').toStdString();
}

// The hire range typed as a user does: Ctrl+A over the blank date, then a short form or the
// digits alone; a year typed short stops the build with a message naming the filter.
TEST_F(SelFormTest, TheDateFiltersTakeTheDatesTypedOverThemAndTellAHalfTypedOne) {
    Choose({"Прізвище, ім'я та по батькові (скорочене)"});
    F->PageControl1->SetActivePage(F->TabSheet2);
    F->PageControl2->SetActivePageIndex(0);
    auto typeInto = [](TDateEdit* E, const char* Keys) {
        E->SetFocus();
        E->SetSelStart(3); // where a click left the caret
        SendKey(E, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        TypeText(E, QString::fromLatin1(Keys));
    };
    typeInto(F->DateEdit2, "1.1.20");
    typeInto(F->DateEdit3, "31122030");
    // the first shown in full once left
    EXPECT_EQ(F->DateEdit2->GetText(), QStringLiteral("01.01.2020"));
    EXPECT_EQ(F->DateEdit3->GetText(), QStringLiteral("31.12.2030"));
    F->BitBtn1->Click();
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join(u'\n').toStdString();
    ASSERT_TRUE(DM->Select->GetActive());
    EXPECT_TRUE(DM->Select->GetSQL()->GetText().contains(
        QStringLiteral("(A.WWORK>='01.01.2020' AND A.WWORK<='31.12.2030')")))
        << DM->Select->GetSQL()->GetText().toStdString();

    F->PageControl1->SetActivePage(F->TabSheet2);
    typeInto(F->DateEdit3, "0503226");
    F->BitBtn1->Click();
    EXPECT_EQ(Texts(),
              QStringList{QStringLiteral("\"05.03.226\" (Прийняті до) не є правильною датою.")});
}

TEST_F(SelFormTest, TooManyColumnsTurnThePageAndThenTellTheUser) {
    Exec("insert into KIDS (KID_TAB, KID_NAME, KID_SEX) values ('00001', 'Оксана', 'Ж')");
    F->Edit3->SetText(QStringLiteral("Мар'яна"));
    // Forty columns of the sorted list are too wide for a portrait page, not for a landscape one.
    QStringList forty;
    for (int i = 0; i < 40; ++i)
        forty.append(F->SrcList->GetItems()->GetStrings(i));
    Choose(forty);
    F->BitBtn1->Click();
    EXPECT_TRUE(F->LastPage.Landscape) << F->LastPage.Right;
    EXPECT_TRUE(F->LastPage.Fits) << F->LastPage.Right;
    EXPECT_EQ(F->frReport1->Pages.GetPages(0)->pgMargins[1], 10);
    EXPECT_TRUE(Texts().isEmpty());
    EXPECT_EQ(Previews, 1);
    // All of them fit nowhere, not even with their texts wrapped: the build is refused, naming
    // the columns to drop, and nothing is previewed.
    F->IncAllBtn->Click();
    F->BitBtn1->Click();
    EXPECT_EQ(DM->Select->GetRecordCount(), 1);
    EXPECT_FALSE(F->LastPage.Fits);
    EXPECT_TRUE(F->LastPage.Landscape);
    EXPECT_EQ(Previews, 1);
    ASSERT_EQ(Texts().size(), 1);
    const QString told = Texts()[0];
    EXPECT_TRUE(told.startsWith(QStringLiteral("Вибрані колонки не вміщуються на сторінці навіть в "
                                               "альбомній орієнтації")))
        << told.toStdString();
    static const QRegularExpression named(QStringLiteral("«([^»]+)»"));
    QStringList drop;
    for (auto it = named.globalMatch(told); it.hasNext();)
        drop << it.next().captured(1);
    ASSERT_FALSE(drop.isEmpty()) << told.toStdString();
    // those past the paper's edge: the last ones of the list
    EXPECT_LT(drop.size(), 86);
    EXPECT_EQ(drop, Items(F->DstList).mid(86 - drop.size()));
    // Without them the list is built, every other column on the paper.
    for (int i = 0; i < F->DstList->GetItems()->Count(); ++i)
        F->DstList->SetSelected(i, drop.contains(F->DstList->GetItems()->GetStrings(i)));
    EXPECT_EQ(F->DstList->GetSelCount(), drop.size()) << told.toStdString();
    F->ExclBtn->Click();
    ui.Asked.clear();
    F->BitBtn1->Click();
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join(u'\n').toStdString();
    EXPECT_TRUE(F->LastPage.Fits);
    EXPECT_EQ(Previews, 2);
    EXPECT_EQ(int(Columns().size()), 86 - int(drop.size()));
    ExpectOnThePaper();
}

// The columns a clerk chooses all print on the paper, whatever their values: beside a position
// of a hundred characters, which wraps within a narrower column of a landscape page, the
// subdivision, the salary and both dates, every value whole, nothing past the paper's edge.
TEST_F(SelFormTest, EveryChosenColumnPrintsOnThePaper) {
    const QString position = QStringLiteral("Провідний інженер-конструктор з питань технічної "
                                            "підготовки виробництва та контролю якості продукції");
    const QString subdivision = QStringLiteral("Відділ головного конструктора");
    Exec(QStringLiteral("insert into PROF (CODPROF, NAMPROF) values ('Z901', '%1')").arg(position));
    Exec(QStringLiteral("insert into PODR (KODP, NAIPODR) values (9901, '%1')").arg(subdivision));
    Exec("update KADR set CPROF='Z901', KODP_2=9901, OKLAD=14047.9, WWORK='01.02.2015', "
         "BDATE='12.04.1980'");
    QTemporaryDir dir;
    PdfFile = dir.filePath(QStringLiteral("list.pdf"));
    const QStringList chosen = {
        "Прізвище, ім'я та по батькові", "Посада",         "Підрозділ", "Оклад",
        "Дата прийому у Зоря",           "Дата народження"};
    for (const QString& c : chosen)
        Choose({c});
    F->BitBtn1->Click();
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join(u'\n').toStdString();
    ASSERT_EQ(Previews, 1);
    EXPECT_TRUE(F->LastPage.Fits);
    EXPECT_TRUE(F->LastPage.Landscape);
    EXPECT_EQ(Columns().size(), size_t(chosen.size()));
    ExpectOnThePaper();
    // every value whole, each wrapped text's lines joined again
    QStringList shown;
    for (const QString& t : Printed)
        shown << t.simplified();
    for (const auto& [v, times] : {std::pair{position, 3},
                                   {subdivision, 3},
                                   {QStringLiteral("Коваль Мар'яна Інженер"), 1},
                                   {QStringLiteral("Д'яченко Петро Майстер дільниці"), 1},
                                   {QStringLiteral("14 047,90"), 3},
                                   {QStringLiteral("01.02.2015"), 3},
                                   {QStringLiteral("12.04.1980"), 3}})
        EXPECT_EQ(shown.count(v), times) << v.toStdString() << " in\n"
                                         << shown.join(u'|').toStdString();
    const QString pdf = pdftools::text(PdfFile).simplified();
    for (const QString& v : {QStringLiteral("14 047,90"), QStringLiteral("01.02.2015"),
                             QStringLiteral("12.04.1980"), subdivision})
        EXPECT_TRUE(pdf.contains(v)) << v.toStdString();
    KeepPdf(QStringLiteral("list-wrapped"));
}

// The build prepares the list over the result and hands it to the preview: a title, then one
// line per employee in the result's order with the chosen columns' values; it prints to PDF.
TEST_F(SelFormTest, TheBuiltListIsPreviewedAndPrinted) {
    const std::vector<TGenEmployee> people =
        TEmployeeGenerator(5, EncodeDate(2024, 3, 1)).Employees(12);
    FillDatabase(TEmployeeGenerator::Directories(), people);
    QTemporaryDir dir;
    PdfFile = dir.filePath(QStringLiteral("list.pdf"));
    Choose({"Прізвище"});
    Choose({"Ім'я"});
    Choose({"Таб. номер"});
    F->Edit1->SetText(QStringLiteral("Список працівників «Зорі»"));
    F->BitBtn1->Click();
    ASSERT_EQ(Previews, 1) << Texts().join(u'\n').toStdString();
    ASSERT_TRUE(DM->Select->GetActive());
    // The generated numbers 00001-00003 are the fixture's, kept as they were.
    ASSERT_EQ(DM->Select->GetRecordCount(), int(people.size()));
    QStringList expected{QStringLiteral("Список працівників «Зорі»")};
    int line = 0;
    for (DM->Select->First(); !DM->Select->GetEof(); DM->Select->Next())
        expected << QString::number(++line) << DM->Select->Fields(0)->GetAsString()
                 << DM->Select->Fields(1)->GetAsString() << DM->Select->Fields(2)->GetAsString();
    EXPECT_TRUE(expected.contains(QStringLiteral("Мар'яна")));
    EXPECT_TRUE(expected.contains(QStringLiteral("Д'яченко")));
    EXPECT_TRUE(expected.contains(people.back().Family));
    qsizetype at = 0;
    for (const QString& t : expected) {
        const qsizetype found = Printed.indexOf(t, at);
        ASSERT_GE(found, 0) << t.toStdString() << " after " << at;
        at = found + 1;
    }
    const QString pdf = pdftools::text(PdfFile);
    for (const QString& t : {expected[0], QStringLiteral("Мар'яна"), people.back().Family})
        EXPECT_TRUE(pdf.contains(t)) << t.toStdString();
}

// The window as the menu makes it shows the list in the application's own preview window, as
// every other report, with its salaries as money ("99 999,99").
TEST_F(SelFormTest, TheListOpensInTheApplicationsPreviewWithSalariesAsMoney) {
    Exec("update KADR set OKLAD=99999.99 where TAB='00001'");
    Exec("update KADR set OKLAD=2500 where TAB='00002'");
    delete SelForm;
    MainForm->N34->Click();
    ASSERT_NE(SelForm, nullptr);
    F = SelForm;
    Choose({"Прізвище"});
    Choose({"Оклад"});
    modal.Push([](TCustomForm* Form) {
        auto* p = dynamic_cast<TPreviewForm*>(Form);
        ASSERT_NE(p, nullptr);
        EXPECT_GE(p->frPreview1->AllPages(), 1);
        p->frSpeedButton11->Click();
    });
    F->BitBtn1->Click();
    EXPECT_EQ(modal.Pending(), 0);
    EXPECT_EQ(PreviewForm, nullptr) << "freed when closed";
    // the pages go back to the report with the window
    const QStringList printed = PreparedTexts(DM->frReport1);
    EXPECT_TRUE(printed.contains(QStringLiteral("99 999,99"))) << printed.join(u'|').toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("2 500,00"))) << printed.join(u'|').toStdString();
}

} // namespace
