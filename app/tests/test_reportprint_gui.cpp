// The print sequence every report goes through, in the running program offscreen: a template
// loaded by bare name from the current folder, the common variables and the report's own,
// the modal preview window, and what is left behind when the template is missing or damaged,
// when the build fails and when a report does not set a variable an earlier one did.
#include "AppFormsFixture.h"
#include "DMUnit.h"
#include "FR_Progr.h"
#include "PreviewUnit.h"
#include "ReportPages.h"
#include "ReportPrint.h"
#include "SysUtils.h"
#include "varer.h"

#include <QDir>
#include <QFile>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

class ReportPrintTest : public AppFormsTest {
protected:
    void SetUp() override {
        AppFormsTest::SetUp();
        PrepareSettings();
        Start();
        NameOrg = QStringLiteral("ТОВ «Зоря»");
        Boss = QStringLiteral("Петренко О. І.");
        BossPos = QStringLiteral("Директор");
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override {
        QDir::setCurrent(previous);
        AppFormsTest::TearDown();
    }
    // A template of one title band whose memo prints Text, saved as File in the current folder;
    // with Rows, a list of that many numbered rows follows, built in two passes as the
    // program's lists are.
    static void WriteTemplate(const QString& File, const QString& Text, int Rows = 0) {
        TfrReport r(nullptr);
        r.Pages.Add();
        TfrPage* page = r.Pages[0];
        auto addBand = [page](int Type, int Top, const QString& Source) {
            auto* band = static_cast<TfrBandView*>(frCreateObject(gtBand, QString()));
            band->SetBandType(Type);
            band->SetBounds(0, Top, 0, 40);
            band->SetDataSet(Source);
            page->Objects.Add(band);
        };
        auto addMemo = [page](const QString& Name, int Top, const QString& Text) {
            TfrView* memo = frCreateObject(gtMemo, QString());
            memo->Name = Name;
            memo->SetBounds(40, Top, 600, 20);
            memo->Memo.SetText(Text);
            page->Objects.Add(memo);
        };
        addBand(btReportTitle, 40, QString());
        addMemo(QStringLiteral("Memo1"), 44, Text);
        if (Rows > 0) {
            addBand(btMasterData, 90, QString::number(Rows));
            addMemo(QStringLiteral("Memo2"), 94, QStringLiteral("Рядок [LINE#]"));
            r.TwoPass = 1;
        }
        r.SaveToFile(File);
    }
    // Answers the next preview: what it showed is kept, then it is closed by its close button.
    void ClosePreview() {
        modal.Push([this](TCustomForm* F) {
            auto* p = dynamic_cast<TPreviewForm*>(F);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p, PreviewForm);
            shownPages = p->frPreview1->AllPages();
            p->frSpeedButton11->Click();
        });
    }
    QString previous;
    int shownPages = -1;
};

TEST_F(ReportPrintTest, ShowsTheBuiltPagesWithTheCommonAndOwnVariablesAndFreesTheWindow) {
    WriteTemplate(QStringLiteral("t.frf"), QStringLiteral("[Org] | [Pos] [Boss] | [NDate] | [X]"));
    ClosePreview();
    EXPECT_TRUE(PrintReport(QStringLiteral("t.frf"),
                            {{QStringLiteral("NDate"), Variant(QStringLiteral("14.03.2024"))},
                             {QStringLiteral("X"), Variant(42)}}));
    EXPECT_EQ(modal.Pending(), 0);
    EXPECT_EQ(shownPages, 1);
    EXPECT_EQ(PreviewForm, nullptr);
    EXPECT_TRUE(ui.Asked.empty());
    EXPECT_TRUE(PreparedTexts(DM->frReport1)
                    .contains(QStringLiteral("ТОВ «Зоря» | Директор Петренко О. І. | "
                                             "14.03.2024 | 42")));
}

// The report goes by its name as the user knows it: the print job, the preview's save and the
// PDF printer's file are named after it; a template of its own goes by its file name.
TEST_F(ReportPrintTest, EachReportIsTitledWithItsNameForTheFilesItIsSavedIn) {
    for (const auto& [file, name] : std::vector<std::pair<QString, QString>>{
             {u"ruh.frf"_s, u"Рух кадрів"_s},
             {u"war.frf"_s, u"Чисельність військовозобов'язаних"_s},
             {u"t.frf"_s, u"t"_s}}) {
        WriteTemplate(file, QStringLiteral("[Org]"));
        DM->frReport1->Title = u"Список з конструктора"_s; // left by an earlier list
        ClosePreview();
        ASSERT_TRUE(PrintReport(file, {}));
        EXPECT_EQ(DM->frReport1->Title, name);
    }
}

TEST_F(ReportPrintTest, AVariableAnEarlierReportSetPrintsEmpty) {
    WriteTemplate(QStringLiteral("t.frf"), QStringLiteral("<[X]><[NDate]><[Times]>"));
    ClosePreview();
    ASSERT_TRUE(PrintReport(QStringLiteral("t.frf"),
                            {{QStringLiteral("X"), Variant(7)},
                             {QStringLiteral("NDate"), Variant(QStringLiteral("01.01.2024"))},
                             {QStringLiteral("Times"), Variant(QStringLiteral("з 1 до 2"))}}));
    EXPECT_TRUE(PreparedTexts(DM->frReport1).contains(QStringLiteral("<7><01.01.2024><з 1 до 2>")));
    ClosePreview();
    ASSERT_TRUE(PrintReport(QStringLiteral("t.frf"), {}));
    EXPECT_TRUE(PreparedTexts(DM->frReport1).contains(QStringLiteral("<><><>")));
}

TEST_F(ReportPrintTest, AMissingOrDamagedTemplateIsToldByNameAndNothingIsBuilt) {
    // a good template first, so that a failed load cannot fall back on it unseen
    WriteTemplate(QStringLiteral("good.frf"), QStringLiteral("GOOD"));
    ClosePreview();
    ASSERT_TRUE(PrintReport(QStringLiteral("good.frf"), {}));
    QFile empty(QStringLiteral("empty.frf"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile bad(QStringLiteral("bad.frf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray("\x18\x01\x00\x00\xFF\xFF garbage that is no template", 34));
    bad.close();
    const struct {
        const char* file;
        const char* said;
    } cases[] = {{"absent.frf", "Не знайдено файл шаблону звіту \"absent.frf\""},
                 {"empty.frf", "Файл шаблону звіту \"empty.frf\" пошкоджено"},
                 {"bad.frf", "Файл шаблону звіту \"bad.frf\" пошкоджено"}};
    for (const auto& c : cases) {
        ui.Asked.clear();
        DM->frReport1->EMFPages.Clear();
        EXPECT_FALSE(PrintReport(QString::fromUtf8(c.file), {})) << c.file;
        ASSERT_EQ(ui.Asked.size(), 1u) << c.file;
        EXPECT_TRUE(ui.Asked[0].Text.startsWith(QString::fromUtf8(c.said))) << c.file;
        // where the file was looked for: beside the program when the current folder lacks it
        EXPECT_TRUE(ui.Asked[0].Text.contains(
            QString::fromUtf8(c.file) == u"absent.frf"_s ? ProgramDirectory() : dir.path()))
            << c.file;
        EXPECT_EQ(DM->frReport1->EMFPages.Count(), 0) << c.file;
        EXPECT_EQ(PreviewForm, nullptr) << c.file;
    }
}

// A template a user placed in the current folder is taken from there; any other is taken from
// beside the program, whatever the current folder (see also StartedElsewhereX11).
TEST_F(ReportPrintTest, ATemplateComesFromTheCurrentFolderOnlyWhenItIsThere) {
    WriteTemplate(QStringLiteral("war.frf"), QStringLiteral("MINE"));
    EXPECT_EQ(TemplatePath(QStringLiteral("war.frf")), dir.filePath(QStringLiteral("war.frf")));
    EXPECT_EQ(TemplatePath(QStringLiteral("ruh.frf")), ProgramDirectory() + u"ruh.frf"_s);
    EXPECT_EQ(TemplatePath(dir.filePath(QStringLiteral("x.frf"))),
              dir.filePath(QStringLiteral("x.frf")));
    ClosePreview();
    ASSERT_TRUE(PrintReport(QStringLiteral("war.frf"), {}));
    EXPECT_TRUE(PreparedTexts(DM->frReport1).contains(QStringLiteral("MINE")));
}

TEST_F(ReportPrintTest, TheWindowIsFreedAndSelectClosedWhenTheBuildFails) {
    WriteTemplate(QStringLiteral("t.frf"), QStringLiteral("[Org]"));
    // the command's own preparation fails: its error goes on to the caller
    EXPECT_THROW(PrintReport(QStringLiteral("t.frf"), {},
                             [](TfrReport*) {
                                 DM->Select->Open();
                                 TemplateMemo(QStringLiteral("Memo7"));
                             }),
                 EReportTemplate);
    EXPECT_EQ(PreviewForm, nullptr);
    EXPECT_FALSE(DM->Select->GetActive());
    // a template whose expression cannot be computed: the engine says why, nothing is shown
    WriteTemplate(QStringLiteral("t.frf"), QStringLiteral("[1/]"));
    ui.Asked.clear();
    EXPECT_FALSE(PrintReport(QStringLiteral("t.frf"), {}, [](TfrReport*) { DM->Select->Open(); }));
    EXPECT_EQ(ui.Asked.size(), 1u);
    EXPECT_EQ(PreviewForm, nullptr);
    EXPECT_FALSE(DM->Select->GetActive());
    EXPECT_EQ(modal.Pending(), 0);
}

TEST_F(ReportPrintTest, AMissingMemoIsNamedWithItsTemplate) {
    WriteTemplate(QStringLiteral("card.frf"), QStringLiteral("x"));
    ASSERT_TRUE(DM->frReport1->LoadFromFile(QStringLiteral("card.frf")));
    EXPECT_NE(TemplateMemo(QStringLiteral("Memo1")), nullptr);
    try {
        TemplateMemo(QStringLiteral("Memo4"));
        FAIL();
    } catch (const EReportTemplate& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("card.frf"))) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains(QStringLiteral("Memo4")));
    }
}

TEST_F(ReportPrintTest, ThePreviewWindowHasItsButtonsInOrderAndStartsAtFullSize) {
    WriteTemplate(QStringLiteral("t.frf"), QStringLiteral("[Org]"));
    QStringList hints;
    bool zoomDown = false;
    modal.Push([&](TCustomForm* F) {
        auto* p = static_cast<TPreviewForm*>(F);
        for (TfrSpeedButton* b : p->Buttons())
            hints << b->GetHint();
        EXPECT_EQ(p->GetCaption(), QStringLiteral("Попередній перегляд"));
        p->frSpeedButton3->Click(); // page width
        p->frSpeedButton3->SetDown(true);
        p->FormActivate(p);
        zoomDown = p->frSpeedButton2->GetDown() && !p->frSpeedButton3->GetDown();
        EXPECT_DOUBLE_EQ(p->frPreview1->Window()->Zoom, 1.0);
        WORD key = VK_ESCAPE;
        p->FormKeyDown(p, key, {});
    });
    EXPECT_TRUE(PrintReport(QStringLiteral("t.frf"), {}));
    EXPECT_EQ(hints, (QStringList{"100%", "Сторінка цілком", "По ширині сторінки", "Перша сторінка",
                                  "Попередня сторінка", "Наступна сторінка", "Остання сторінка",
                                  "Відкрити звіт", "Зберегти звіт", "Друкувати звіт",
                                  "Закрити попередній перегляд"}));
    EXPECT_TRUE(zoomDown);
    EXPECT_EQ(PreviewForm, nullptr);
}

// A long report is built in the program's progress window, which counts the pages; the user
// may stop the build there: nothing is shown, nothing is said, Select is closed, and the report
// is built whole the next time.
TEST_F(ReportPrintTest, ALongReportShowsItsProgressAndTheUserMayStopIt) {
    WriteTemplate(QStringLiteral("t.frf"), QStringLiteral("[Org]"), 400);
    QStringList lines;
    QString caption;
    QTimer cancel;
    cancel.setInterval(0);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        for (int i = 0; i < Screen->GetFormCount(); ++i)
            if (auto* f = dynamic_cast<TfrProgressForm*>(Screen->GetForms(i));
                f && f->GetVisible() && !f->Label2->GetCaption().isEmpty()) {
                lines << f->Label2->GetCaption();
                if (!lines.last().startsWith(QStringLiteral("Формується сторінка:  1 з "))) return;
                caption = f->GetCaption();
                f->Button1->Click();
                cancel.stop();
            }
    });
    cancel.start();
    EXPECT_FALSE(PrintReport(QStringLiteral("t.frf"), {}, [](TfrReport*) { DM->Select->Open(); }));
    EXPECT_EQ(caption, QStringLiteral("Підготовка звіту - t"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Виконується 1-й прохід:  2")))
        << lines.join(u'|').toStdString();
    // the second pass knows the page count of the first
    const int count = lines.last().section(u' ', -1).toInt();
    EXPECT_GT(count, 5);
    EXPECT_TRUE(lines.contains(QStringLiteral("Виконується 1-й прохід:  %1").arg(count)));
    EXPECT_TRUE(ui.Asked.empty());
    EXPECT_EQ(PreviewForm, nullptr);
    EXPECT_FALSE(DM->Select->GetActive());
    EXPECT_EQ(DM->frReport1->EMFPages.Count(), 0);

    ClosePreview();
    EXPECT_TRUE(PrintReport(QStringLiteral("t.frf"), {}));
    EXPECT_EQ(shownPages, count);
    EXPECT_EQ(modal.Pending(), 0);
}

} // namespace
