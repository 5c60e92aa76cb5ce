// Every printed document of the program, run from its command as a clerk runs it.
//
// Over an employee whose names, position, subdivision and group are as long as their columns
// allow, with the settings' texts at the longest the settings dialog takes (the organisation's
// names, the head's name of three of the longest names, the head's and the HR signatory's
// positions): no text of a built page runs past its frame (each text view's text wrapped as
// the engine wraps it and measured against the view), the PDF's text holds every word of the
// long values, every page of a document of several says its number, and no page holds the
// column titles of a list without a row under them.
//
// Over generated employees: a list ends with its last rows, its total and its signature on
// one page whatever its length; the certificate without a number, the leave order's kinds of
// leave, the age tables' employees without a birth date and the sick-leave sums.
#include "AppFormsFixture.h"
#include "CardUnit.h"
#include "CmdrUnit.h"
#include "DMUnit.h"
#include "FillDb.h"
#include "HealthUnit.h"
#include "MainUnit.h"
#include "OtpUnit.h"
#include "PdfTools.h"
#include "PreviewUnit.h"
#include "ReportDlgs.h"
#include "ReportFunctions.h"
#include "ReportPages.h"
#include "StaffStats.h"
#include "varer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <climits>
#include <map>

namespace {

// Values of the longest length each column holds.
const char16_t Family[] = u"Гнатишин-Коцюбинська"; // 20
const char16_t Name[] = u"Олександра-Мирослава";   // 20
const char16_t Patr[] = u"Ярославівна-Богданова";  // 21: cut to 20 below
const char16_t Position[] = u"Заступник начальника відділу організації праці та заробітної "
                            u"плати з питань соціального партнерства"; // up to 100
const char16_t Subdivision[] = u"Відділ організації праці, заробітної плати та соціальних "
                               u"питань"; // up to 60
const char16_t Group[] = u"Група з обслуговування автоматизованих систем керування "
                         u"технологічними процесами"; // up to 80

// The texts of the settings, longer than the settings dialog takes them: they are cut to its
// limits.
const char16_t LongNameOrg[] =
    u"Відокремлений підрозділ «Науково-виробниче об'єднання «Зоряна Гавань-Південь» з "
    u"експлуатації теплових мереж, котелень та енергоблоків «Запорізька ТЕЦ» і гідротехнічних "
    u"споруд";
const char16_t LongFullNameOrg[] =
    u"Приватне акціонерне товариство «Науково-виробниче об'єднання «Зоряна Гавань-Південь» "
    u"Міністерства розвитку громад, територій та інфраструктури України, відокремлений "
    u"підрозділ з експлуатації теплових мереж, котелень та енергоблоків «Запорізька ТЕЦ» і "
    u"гідротехнічних споруд";
const char16_t LongBossPos[] = u"Заступник генерального директора з питань персоналу, "
                               u"соціального розвитку, організації праці та охорони здоров'я";
const char16_t LongHrPos[] = u"Начальник відділу кадрів, організації праці, заробітної плати та "
                             u"соціального партнерства підприємства";

QString cut(const char16_t* Text, int Length) {
    return QString::fromUtf16(Text).left(Length);
}

// A text of the settings at its longest: Text cut to Length.
QString longest(const char16_t* Text, int Length) {
    const QString t = QString::fromUtf16(Text);
    EXPECT_GE(t.size(), Length) << "the fixture's text is shorter than its limit";
    return t.left(Length);
}

// A name of three of the longest names (20 characters each), as long as the head's name may be.
QString longestName(const char16_t* Family, const char16_t* Name, const char16_t* Patr) {
    return longest(Family, 20) + u' ' + longest(Name, 20) + u' ' + longest(Patr, 20);
}

// A text of a built page that does not fit its view: the text and what it needs.
struct TClip {
    QString Text;
    int Need, Have;
};

// Wraps every text view of the built pages as the engine wraps it for drawing and keeps those
// whose lines are higher than the view or, as printed, wider than its width between the gaps.
std::vector<TClip> ClippedTexts(TfrReport* R) {
    std::vector<TClip> out;
    TfrGlobals& g = frGlobals();
    for (int i = 0; i < R->EMFPages.Count(); ++i) {
        R->EMFPages.ObjectsToPage(i);
        TfrPage* p = R->EMFPages[i]->Page.get();
        for (int k = 0; k < p->Objects.Count(); ++k) {
            auto* m = dynamic_cast<TfrMemoView*>(p->GetObject(k));
            if (!m || m->Memo.GetText().remove(QChar(1)).trimmed().isEmpty()) continue;
            m->Memo1.Assign(&m->Memo);
            m->NoWrap = m->Memo1.GetText().contains(QChar(1));
            m->WrapMemo();
            const QString text = m->Memo.GetText().remove(QChar(1)).simplified();
            if (g.WrappedTextHeight > m->Height)
                out.push_back({text, g.WrappedTextHeight, m->Height});
            const int room = m->Width - 2 * m->GapX;
            for (int l = 0; l < g.WrappedLines.Count(); ++l) {
                const int wide = m->LineWidth(g.WrappedLines[l].remove(QChar(1)));
                if (wide > room) out.push_back({text, wide, room});
            }
        }
    }
    return out;
}

// How the pages of a built document read: the faults on them (a page of several without its
// number; a page with the column titles of a list and no row under them) and whether the last
// page holds a row of the list. The titles are the texts of the page and master headers, the
// rows those of the data bands; each text of a page is known by its view's name in the
// template, and its band by where it lies.
struct TPagesLook {
    QStringList Faults;
    bool LastHasRow = false;
};

TPagesLook LookAtPages(TfrReport* R) {
    std::map<QString, int> bandOf;
    for (int i = 0; i < R->Pages.Count(); ++i) {
        TfrPage* p = R->Pages.GetPages(i);
        std::vector<TfrBandView*> bands;
        for (int k = 0; k < p->Objects.Count(); ++k)
            if (auto* b = dynamic_cast<TfrBandView*>(p->GetObject(k))) bands.push_back(b);
        for (int k = 0; k < p->Objects.Count(); ++k) {
            TfrView* v = p->GetObject(k);
            for (TfrBandView* b : bands)
                if (v != b && v->Top >= b->Top && v->Top < b->Top + b->Height)
                    bandOf[v->Name] = b->GetBandType();
        }
    }
    TPagesLook look;
    const int pages = R->EMFPages.Count();
    for (int i = 0; i < pages; ++i) {
        R->EMFPages.ObjectsToPage(i);
        TfrPage* p = R->EMFPages[i]->Page.get();
        bool titles = false, rows = false, numbered = false;
        for (int k = 0; k < p->Objects.Count(); ++k) {
            TfrView* v = p->GetObject(k);
            const QString text = v->Memo.GetText().remove(QChar(1)).trimmed();
            if (text.isEmpty()) continue;
            const auto band = bandOf.find(v->Name);
            const int type = band == bandOf.end() ? -1 : band->second;
            titles = titles || type == btPageHeader || type == btMasterHeader;
            rows = rows || type == btMasterData || type == btDetailData;
            numbered = numbered || text == QStringLiteral("Сторінка %1 з %2").arg(i + 1).arg(pages);
        }
        if (pages > 1 && !numbered)
            look.Faults << QStringLiteral("page %1 of %2 is not numbered").arg(i + 1).arg(pages);
        if (titles && !rows)
            look.Faults << QStringLiteral("page %1 of %2 holds column titles without a row")
                               .arg(i + 1)
                               .arg(pages);
        look.LastHasRow = rows;
    }
    return look;
}

// Texts of the card, each cut to its column's length.
std::vector<std::pair<QString, QString>> cardTexts() {
    const struct {
        const char* Column;
        int Length;
        const char16_t* Text;
    } texts[] = {
        {"BPLACE", 70, u"с. Верхнє Синьовидне Сколівського району Львівської області, Україна"},
        {"NAMEHSHC", 70,
         u"Національний технічний університет «Харківський політехнічний інститут»"},
        {"DIPPROF", 50, u"Управління персоналом та економіка праці в галузі"},
        {"LPWORK", 50, u"ТОВ «Південноукраїнська енергетична компанія-Схід»"},
        {"MEMBFAM", 100,
         u"чоловік Гнатишин-Коцюбинський Олександр-Мирослав, дочка Ярослава-Богдана, "
         u"син Остап-Мирослав, мати"},
        {"WHOOUT", 70, u"Сколівський районний відділ Головного управління ДМС у Львівській обл."},
        {"ADRHOME", 100,
         u"вул. Героїв Південно-Західного фронту, буд. 127-А, кв. 245, м. "
         u"Івано-Франківськ, 76000"},
        {"WIN", 60, u"Почесна грамота Міністерства соціальної політики України 2020"},
    };
    std::vector<std::pair<QString, QString>> out;
    for (const auto& t : texts)
        out.emplace_back(QString::fromLatin1(t.Column), QString::fromUtf16(t.Text).left(t.Length));
    return out;
}

// The program started on its database, the current folder that of the templates; every
// document is run through Check.
class DocumentsTestBase : public AppFormsTest {
protected:
    void SetUp() override {
        AppFormsTest::SetUp();
        PrepareSettings();
        Start();
        previous = QDir::currentPath();
        QDir::setCurrent(QStringLiteral(KADRION_RUN_DIR));
    }
    void TearDown() override {
        QDir::setCurrent(previous);
        AppFormsTest::TearDown();
    }
    // Shows the main window, with no question asked so far.
    void Ready() {
        ui.Asked.clear();
        MainForm->Show();
    }

    // Runs Press, which shows a report's preview, and checks the built pages (no text cut, no
    // page without its number or with column titles and no row) and their PDF for Words;
    // returns the PDF's text.
    QString Check(const QString& Document, const std::function<void()>& Press,
                  QStringList Words = {}) {
        SCOPED_TRACE(Document.toStdString());
        if (!Build(Press)) return QString();
        for (const TClip& c : ClippedTexts(DM->frReport1))
            ADD_FAILURE() << "clipped (" << c.Need << " > " << c.Have
                          << "): " << c.Text.toStdString();
        for (const QString& f : LookAtPages(DM->frReport1).Faults)
            ADD_FAILURE() << f.toStdString();
        const QString text = Pdf(Document);
        for (const QString& w : Words.join(u' ').split(u' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(text.contains(w)) << w.toStdString() << " missing from\n"
                                          << text.toStdString();
        return text;
    }
    // Runs Press, which shows a report's preview, and closes the preview; true when it showed
    // pages. The pages shown are those of the report built again with its texts read as they
    // are written.
    bool Build(const std::function<void()>& Press) {
        bool shown = false;
        modal.Push([&shown](TCustomForm* F) {
            auto* p = dynamic_cast<TPreviewForm*>(F);
            ASSERT_NE(p, nullptr);
            shown = p->frPreview1->AllPages() >= 1;
            ExpectPagesAsWritten(p->frPreview1, DM->frReport1);
            p->frSpeedButton11->Click();
        });
        Press();
        EXPECT_EQ(modal.Pending(), 0);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
        ui.Asked.clear();
        return shown;
    }
    // The built pages printed to a PDF named after the document; its text. KADRION_KEEP_PDF
    // names a folder that keeps a copy.
    QString Pdf(const QString& Document) {
        const QString file = PdfFile(Document);
        PrintToPdf(DM->frReport1, file);
        if (const QByteArray keep = qgetenv("KADRION_KEEP_PDF"); !keep.isEmpty()) {
            const QString copy =
                QString::fromLocal8Bit(keep) + u'/' + Document + QStringLiteral(".pdf");
            QFile::remove(copy);
            QFile::copy(file, copy);
        }
        return pdftools::text(file);
    }
    QString PdfFile(const QString& Document) const {
        return dir.filePath(Document + QStringLiteral(".pdf"));
    }
    void AnswerDate() {
        modal.Push([](TCustomForm* F) { static_cast<TTimeForm*>(F)->BitBtn1->Click(); });
    }
    void AnswerPeriod() {
        modal.Push([](TCustomForm* F) {
            auto* p = static_cast<TPeriodForm*>(F);
            p->DateEdit1->SetText(QStringLiteral("01.01.2014"));
            p->DateEdit2->SetText(QStringLiteral("31.12.2024"));
            p->BitBtn1->Click();
        });
    }
    TCardForm* Card(const QString& Tab) {
        MainForm->N2->Click();
        QApplication::processEvents();
        EXPECT_NE(CardForm, nullptr);
        CardForm->RadioButton3->SetChecked(true);
        EXPECT_TRUE(DM->IBQuery->Locate("TAB", Variant(Tab), {}));
        return CardForm;
    }
    QString previous;
};

// One employee with the longest values of every column the documents print, and the settings'
// texts at their longest.
class DocumentsGuiTest : public DocumentsTestBase {
protected:
    void SetUp() override {
        DocumentsTestBase::SetUp();
        NameOrg = longest(LongNameOrg, NameOrgMaxLength);
        FullNameOrg = longest(LongFullNameOrg, FullNameOrgMaxLength);
        Boss =
            longestName(u"Коцюбинська-Гнатишин", u"Олександра-Мирослава", u"Мирославівна-Богдана");
        EXPECT_EQ(Boss.size(), BossMaxLength);
        BossPos = longest(LongBossPos, BossPosMaxLength);
        OK_Pib1 =
            longestName(u"Шевченко-Коцюбинська", u"Святослава-Мирослава", u"Богданівна-Остапівна");
        OK_Pos1 = longest(LongHrPos, BossPosMaxLength);
        family = cut(Family, 20);
        name = cut(Name, 20);
        patr = cut(Patr, 20);
        Exec(QStringLiteral("insert into PODR (KODP, NAIPODR) values (9901, '%1')")
                 .arg(cut(Subdivision, 60)));
        Exec(QStringLiteral("insert into PGROUP (KODP_1, KODG, NAIGR) values (9901, 9901, '%1')")
                 .arg(cut(Group, 80)));
        Exec(QStringLiteral("insert into PROF (CODPROF, NAMPROF) values ('Z901', '%1')")
                 .arg(cut(Position, 100)));
        Exec(QStringLiteral(
                 "insert into KADR (TAB, FAMILY, NAME, PATR, SEX, BDATE, CPROF, KODP_2, KODG_2, "
                 "KAT, NKAT, ROZRAD, KLAS, WWORK, WOWORK, WOWORK1, UDOST, OTPDATE, OTPSTR, OTPCNT, "
                 "OTPDATE1, OTPSTR1, OKLAD, PRJ_NOM, PRJ_DNAK, PRJ_ISP, UVL_NOM, UVL_DNAK, EDUC, "
                 "ENDEND, WHYWHY, UVL_WHY) values ('99901', '%1', '%2', '%3', 'Ж', '12.04.1980', "
                 "'Z901', 9901, 9901, 'Тех.службовець', 'ПРОВ', '7', '12', '01.02.2015', "
                 "'01.09.2005', '01.09.2005', '99901', '07.07.2024', 'частина перша', 24, "
                 "'02.12.2024', 'частина друга', 99999.99, 'К-123456', '30.01.2015', 3, "
                 "'У-123456', '14.03.2024', 'Повна вища', NULL, "
                 "'п. 1 ст. 40 КЗпП України', 'скорочення чисельності або штату працівників')")
                 .arg(family, name, patr));
        // the card's longer texts, each as long as its column
        for (const auto& [column, text] : cardTexts())
            Exec(QStringLiteral("update KADR set %1='%2' where TAB='99901'")
                     .arg(column, QString(text).replace(u'\'', QStringLiteral("''"))));
        Exec("insert into NAZN (TAB2, CPROF_3, NAZ_DATE, KAT, OKLAD, KODP_4, NAK_N, NAK_D) "
             "values ('99901', 'Z901', '01.02.2019', 'ПРОВ', 99999.99, 9901, 'К-123456', "
             "'30.01.2019')");
        Exec(QStringLiteral(
                 "insert into ORDERP (TAB1, NORDER, DATAORD, F, N, P, KAT_2, UMOV, PERIODB, "
                 "PERIODE, PERIODD, VS_KAL, VS_RAB, OTP_B, OTP_E, OKLAD, NOTES) values ('99901', "
                 "'1234567890', '16.12.2024', '%1', '%2', '%3', 'Тех.службовець', 'шкідливі', "
                 "'01.01.2023', '31.12.2023', 24, 31, 0, '20.12.2024', '20.01.2025', 99999.99, "
                 "'за графіком відпусток, погоджено з профспілкою')")
                 .arg(family, name, patr));
        Exec(QStringLiteral(
                 "insert into HEALTH (HEL_TAB, HEL_F, HEL_N, HEL_P, HEL_NUM, HEL_VID, HEL_BEG, "
                 "HEL_END, HEL_DAYS, HEL_SUM, HEL_MES) values ('99901', '%1', '%2', '%3', "
                 "'АБВ1234567', 'невиробничий травматизм', '09.12.2024', '31.12.2024', 23, "
                 "99999.99, '01.12.2024')")
                 .arg(family, name, patr));
        Ready();
    }
    QStringList Head() const { return {NameOrg, BossPos, Boss}; }
    QStringList Person() const { return {family, name, patr}; }
    QString family, name, patr;
};

TEST_F(DocumentsGuiTest, TheMainMenuDocumentsHoldTheLongestValues) {
    const struct {
        const char* Name;
        TMenuItem* Item;
        int Dialog; // 0 none, 1 date, 2 period
        bool Employee;
    } cases[] = {
        {"har_tab1", MainForm->N110, 1, false}, {"har_tab2", MainForm->N210, 1, false},
        {"har", MainForm->N39, 1, false},       {"keriv", MainForm->N38, 1, false},
        {"ruh", MainForm->N47, 2, false},       {"war", MainForm->N27, 1, false},
        {"vik", MainForm->N37, 1, false},       {"educ", MainForm->N48, 1, false},
        {"staj", MainForm->N36, 1, true},       {"bez_staj", MainForm->N49, 1, true},
        {"graf", MainForm->N31, 0, true},       {"graf_pfg", MainForm->N50, 0, true},
    };
    for (const auto& c : cases) {
        if (c.Dialog == 1) AnswerDate();
        if (c.Dialog == 2) AnswerPeriod();
        TMenuItem* item = c.Item;
        QStringList words = Head();
        if (c.Employee) words << Person() << cut(Position, 100) << cut(Subdivision, 60);
        Check(
            QString::fromLatin1(c.Name), [item] { item->Click(); }, words);
        // a table keeps its signature on its page
        if (!c.Employee) {
            EXPECT_EQ(DM->frReport1->EMFPages.Count(), 1) << c.Name;
        }
    }
    modal.Push([](TCustomForm* F) {
        auto* u = static_cast<TUdostForm*>(F);
        u->Edit1->SetText(QStringLiteral("99901"));
        u->BitBtn1->Click();
    });
    Check(
        QStringLiteral("udost"), [] { MainForm->N40->Click(); },
        QStringList{NameOrg, BossPos, family, name, patr, cut(Position, 100),
                    cut(Subdivision, 60)});
}

TEST_F(DocumentsGuiTest, TheCardDocumentsHoldTheLongestValues) {
    TCardForm* f = Card(QStringLiteral("99901"));
    const QStringList employee = Person() << cut(Position, 100) << cut(Subdivision, 60) << NameOrg;
    QStringList card = employee;
    for (const auto& [column, text] : cardTexts())
        card << text;
    Check(
        QStringLiteral("card"), [f] { f->N6->Click(); }, card);
    Check(
        QStringLiteral("posvid"), [f] { f->N7->Click(); }, employee + QStringList{BossPos});
    modal.Push([](TCustomForm* F) { static_cast<TWrkForm*>(F)->BitBtn1->Click(); });
    Check(
        QStringLiteral("prijom"), [f] { f->N9->Click(); },
        employee + QStringList{BossPos, Boss, OK_Pib1, OK_Pos1});
    Check(
        QStringLiteral("uvoln"), [f] { f->N10->Click(); }, employee + QStringList{BossPos, Boss});
    // the attestation sheet names no subdivision
    const QStringList sheet = Person() << cut(Position, 100) << NameOrg << BossPos << Boss;
    Check(
        QStringLiteral("atestat"), [f] { f->N4->Click(); }, sheet);
    Check(
        QStringLiteral("atestat_bez"), [f] { f->N5->Click(); }, sheet);
}

TEST_F(DocumentsGuiTest, TheWindowDocumentsHoldTheLongestValues) {
    MainForm->N32->Click();
    QApplication::processEvents();
    ASSERT_NE(OtpForm, nullptr);
    ASSERT_TRUE(DM->IBotp->Locate(QStringLiteral("TAB1"), QStringLiteral("99901"), {}));
    Check(
        QStringLiteral("order_otp"), [] { OtpForm->BitBtn1->Click(); },
        Head() << Person() << cut(Group, 80));
    modal.Push([](TCustomForm* F) {
        auto* q = static_cast<TQuetForm*>(F);
        q->ComboBox1->SetItemIndex(11);
        q->SpinEdit1->SetValue(2024);
        q->BitBtn1->Click();
    });
    Check(
        QStringLiteral("nad_otp"), [] { OtpForm->BitBtn2->Click(); }, Head() << Person());
    OtpForm->Close();
    QApplication::processEvents();

    MainForm->N42->Click();
    QApplication::processEvents();
    ASSERT_NE(HealthForm, nullptr);
    for (auto [n, b] :
         {std::pair{"health", HealthForm->BitBtn1}, std::pair{"travm", HealthForm->BitBtn2},
          std::pair{"vidhel", HealthForm->BitBtn3}}) {
        AnswerPeriod();
        TBitBtn* button = b;
        Check(
            QString::fromLatin1(n), [button] { button->Click(); },
            Head() << Person() << QStringLiteral("99 999,99") << QStringLiteral("АБВ1234567"));
    }
    HealthForm->Close();
    QApplication::processEvents();

    TCmdrForm* c = CmdrForm;
    c->FormActivate(c);
    c->RxDBLookupCombo1->SetValue(QStringLiteral("99901"));
    c->BitBtn4->Click();
    c->Edit2->SetText(QStringLiteral("1234567890"));
    c->Edit5->SetText(QStringLiteral("1234567890"));
    c->DateEdit1->SetText(QStringLiteral("10.01.2025"));
    c->Edit1->SetText(QStringLiteral("м. Івано-Франківськ, ПрАТ «Прикарпатське "
                                     "енергопостачальне товариство»"));
    c->Edit3->SetText(QStringLiteral("перевірка дотримання вимог охорони праці на об'єктах "
                                     "підвищеної небезпеки"));
    c->Edit4->SetText(QStringLiteral("21"));
    c->DateEdit2->SetText(QStringLiteral("13.01.2025"));
    c->DateEdit3->SetText(QStringLiteral("02.02.2025"));
    c->Edit6->SetText(QStringLiteral("м. Київ"));
    c->Edit7->SetText(QStringLiteral("Україна"));
    c->Edit8->SetText(QStringLiteral("Івано-Франківськ"));
    c->Edit9->SetText(QStringLiteral("ПрАТ «Прикарпатське енергопостачальне товариство»"));
    c->Edit10->SetText(QStringLiteral("залізничним та автомобільним транспортом"));
    const QStringList trip{c->Edit1->GetText(), c->Edit3->GetText(), FullNameOrg, BossPos, Boss};
    const QString certificate = Check(
        QStringLiteral("comand"), [c] { c->BitBtn2->Click(); }, trip + Person());
    EXPECT_TRUE(certificate.contains(QStringLiteral("21 день"))) << certificate.toStdString();
    const QString order = Check(
        QStringLiteral("rozp"), [c] { c->BitBtn3->Click(); }, trip + QStringList{family});
    EXPECT_TRUE(order.contains(QStringLiteral("21 день"))) << order.toStdString();
    TCloseAction a = caHide;
    c->FormClose(c, a);
}

// The leave schedule over three hundred generated employees in several subdivisions, over
// several pages: no subdivision's heading is the last line of a page, a subdivision whose rows
// go on over a page break is headed again there with "(продовження)", and a heading so marked
// only where its rows go on; every page says its number.
TEST_F(DocumentsGuiTest, TheLeaveScheduleKeepsHeadingsWithTheirRows) {
    const TGenDirectories directories = TEmployeeGenerator::Directories();
    FillDatabase(directories, TEmployeeGenerator(7, EncodeDate(2024, 3, 1)).Employees(300));
    Exec("update KADR set OTPDATE='01.06.2024' where ENDEND is null");
    Exec("update KADR set OTPDATE1='01.10.2024' where ENDEND is null and TAB like '%3'");
    std::map<QString, bool> subdivisions; // the headings' texts
    for (const TGenSubdivision& s : directories.Subdivisions)
        subdivisions[s.Name] = true;
    subdivisions[cut(Subdivision, 60)] = true;
    subdivisions[QStringLiteral("Підрозділ не вказано")] = true;
    Check(QStringLiteral("graf_long"), [] { MainForm->N31->Click(); });
    TfrReport* r = DM->frReport1;
    ASSERT_GE(r->EMFPages.Count(), 4);
    static const QRegularExpression date(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$"));
    const QString more = QStringLiteral(" (продовження)");
    QString group; // the subdivision whose rows the previous page ended with
    int continued = 0;
    for (int i = 0; i < r->EMFPages.Count(); ++i) {
        SCOPED_TRACE(i + 1);
        r->EMFPages.ObjectsToPage(i);
        TfrPage* p = r->EMFPages[i]->Page.get();
        // the headings and the rows (a row by its date) from the top of the page down
        std::multimap<int, QString> lines;
        bool numbered = false;
        for (int k = 0; k < p->Objects.Count(); ++k) {
            TfrView* v = p->GetObject(k);
            const QString text = v->Memo.GetText().remove(QChar(1)).trimmed();
            QString name = text;
            if (name.endsWith(more)) name.chop(more.size());
            if (subdivisions.count(name)) lines.emplace(v->Top, text);
            // the leave dates are the only dates of the schedule's rows
            if (date.match(text).hasMatch()) lines.emplace(v->Top, QString());
            if (text == QStringLiteral("Сторінка %1 з %2").arg(i + 1).arg(r->EMFPages.Count()))
                numbered = true;
        }
        EXPECT_TRUE(numbered);
        if (lines.empty()) continue;
        const QString first = lines.begin()->second;
        if (first.isEmpty()) {
            ADD_FAILURE() << "rows without a heading at the top of the page";
        } else if (first.endsWith(more)) {
            ++continued;
            EXPECT_EQ(first.chopped(more.size()), group) << "marked as continued";
        }
        EXPECT_FALSE(std::prev(lines.end())->second.size() > 0)
            << "a heading alone at the foot: " << std::prev(lines.end())->second.toStdString();
        for (const auto& [top, text] : lines)
            if (!text.isEmpty()) group = text.endsWith(more) ? text.chopped(more.size()) : text;
    }
    EXPECT_GT(continued, 0) << "no subdivision went on over a page break";
}

// Three hundred generated employees, with ordinary settings.
class GeneratedDocumentsTest : public DocumentsTestBase {
protected:
    void SetUp() override {
        DocumentsTestBase::SetUp();
        NameOrg = QStringLiteral("ТОВ «Зоряна Гавань»");
        Boss = QStringLiteral("Петренко О. І.");
        BossPos = QStringLiteral("Генеральний директор");
        people = TEmployeeGenerator(19, EncodeDate(2024, 3, 1)).Employees(300);
        FillDatabase(TEmployeeGenerator::Directories(), people);
        Ready();
    }
    // The personnel number of the n-th generated employee still employed (from 0).
    QString Employed(int N) const {
        for (const TGenEmployee& e : people)
            if (e.DismissalDate == 0 && N-- == 0) return e.Tab;
        return QString();
    }
    std::vector<TGenEmployee> people;
};

// A list ends on a page with its last rows, its total or count and the signature, whatever the
// number of its rows: never the end alone on a page, nor column titles without a row. Each
// list is built for every number of rows over more than a page, so that its last row falls
// on every height of a page, the foot among them.
TEST_F(GeneratedDocumentsTest, AListEndsWithItsLastRowsOnEveryLength) {
    const struct {
        const char* Name;
        TMenuItem* Item;  // none: the sick-leave window's report over a period
        bool Date;        // the command asks for the date
        const char* Rows; // the statement that keeps the first n employed as the list's rows
        const char* Kind = "'інше'"; // of the sheets of a sick-leave list
        bool ByKind = false;         // the sick-leave list by kind of illness
    } lists[] = {
        {"graf_pfg", MainForm->N50, false,
         "update KADR set OTPDATE=case when TAB<=:last then '01.06.2024' end"},
        {"graf", MainForm->N31, false,
         "update KADR set OTPDATE=case when TAB<=:last then '01.06.2024' end"},
        {"staj", MainForm->N36, true,
         "update KADR set WWORK=case when TAB<=:last then '01.02.2010' else '01.02.2030' end"},
        {"health", nullptr, false, nullptr},
        // three kinds, so that a kind's end falls on every height of a page too
        {"vidhel", nullptr, false, nullptr,
         "case mod(cast(TAB as integer), 3) when 0 then 'інше' when 1 then 'шлункове' else "
         "'опорно-рухове' end",
         true},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.Name);
        if (!l.Item) {
            MainForm->N42->Click();
            QApplication::processEvents();
            ASSERT_NE(HealthForm, nullptr);
        }
        int pages = 0;
        for (int n = 20; n <= 62; ++n) {
            SCOPED_TRACE(n);
            const QString last = Employed(n - 1);
            ASSERT_FALSE(last.isEmpty());
            if (l.Rows) {
                Exec(QString::fromLatin1(l.Rows).replace(QStringLiteral(":last"),
                                                         u'\'' + last + u'\''));
            } else {
                Exec("delete from HEALTH");
                Exec(QStringLiteral("insert into HEALTH (HEL_TAB, HEL_F, HEL_N, HEL_P, HEL_NUM, "
                                    "HEL_VID, HEL_DAYS, HEL_SUM, HEL_MES) select TAB, FAMILY, "
                                    "NAME, PATR, 'Л-' || TAB, %2, 5, 1500, '01.06.2024' from "
                                    "KADR where ENDEND is null and TAB<='%1'")
                         .arg(last, QString::fromUtf8(l.Kind)));
            }
            if (!l.Item) {
                AnswerPeriod();
                TBitBtn* button = l.ByKind ? HealthForm->BitBtn3 : HealthForm->BitBtn1;
                ASSERT_TRUE(Build([button] { button->Click(); }));
            } else {
                if (l.Date) AnswerDate();
                TMenuItem* item = l.Item;
                ASSERT_TRUE(Build([item] { item->Click(); }));
            }
            if (!qgetenv("KADRION_KEEP_PDF").isEmpty())
                Pdf(QStringLiteral("%1-%2").arg(QString::fromLatin1(l.Name)).arg(n));
            const TPagesLook look = LookAtPages(DM->frReport1);
            EXPECT_EQ(look.Faults, QStringList());
            EXPECT_TRUE(look.LastHasRow) << "the end alone on the last page";
            pages = std::max(pages, DM->frReport1->EMFPages.Count());
        }
        EXPECT_GE(pages, 2) << "the rows never went on to a second page";
        if (!l.Item) {
            HealthForm->Close();
            QApplication::processEvents();
        }
    }
}

// The certificate printed from the card: without a number it has a rule to write the number
// on, never a bare "№"; with one it prints it.
TEST_F(GeneratedDocumentsTest, ACertificateWithoutANumberHasARuleToWriteItOn) {
    const QString numbered = Employed(0), bare = Employed(1);
    Exec("update KADR set UDOST=null");
    Exec(QStringLiteral("update KADR set UDOST='4711' where TAB='%1'").arg(numbered));
    TCardForm* f = Card(numbered);
    ASSERT_NE(f, nullptr);
    const QString with = Check(QStringLiteral("posvid_numbered"), [f] { f->N7->Click(); });
    EXPECT_TRUE(with.contains(QStringLiteral("ПОСВІДЧЕННЯ № 4711"))) << with.toStdString();
    ASSERT_TRUE(DM->IBQuery->Locate("TAB", Variant(bare), {}));
    const QString without = Check(QStringLiteral("posvid_bare"), [f] { f->N7->Click(); });
    EXPECT_TRUE(without.contains(QStringLiteral("ПОСВІДЧЕННЯ № __________")))
        << without.toStdString();
}

// The certificates report prints each card whole: its top with the organisation and the rest
// with the number and the name on one page, a card that does not fit going to the next.
TEST_F(GeneratedDocumentsTest, TheCertificatesReportKeepsEachCardWhole) {
    QStringList numbers;
    for (int i = 0; i < 4; ++i) {
        numbers << QString::number(801 + i);
        Exec(QStringLiteral("update KADR set UDOST='%1' where TAB='%2'")
                 .arg(numbers.last(), Employed(i)));
    }
    modal.Push([numbers](TCustomForm* F) {
        auto* u = static_cast<TUdostForm*>(F);
        TEdit* edits[] = {u->Edit1, u->Edit2, u->Edit3, u->Edit4};
        for (int i = 0; i < 4; ++i)
            edits[i]->SetText(numbers[i]);
        u->BitBtn1->Click();
    });
    Check(QStringLiteral("udost_four"), [] { MainForm->N40->Click(); });
    TfrReport* r = DM->frReport1;
    ASSERT_GE(r->EMFPages.Count(), 2) << "four cards on one page";
    int cards = 0;
    for (int i = 0; i < r->EMFPages.Count(); ++i) {
        r->EMFPages.ObjectsToPage(i);
        TfrPage* p = r->EMFPages[i]->Page.get();
        int tops = 0, rests = 0;
        for (int k = 0; k < p->Objects.Count(); ++k) {
            const QString text = p->GetObject(k)->Memo.GetText().remove(QChar(1)).trimmed();
            tops += text == NameOrg;
            rests += text.startsWith(QStringLiteral("ПОСВІДЧЕННЯ № 80"));
        }
        EXPECT_EQ(tops, rests) << "page " << i + 1;
        cards += rests;
    }
    EXPECT_EQ(cards, 4);
}

// The personal card keeps its last section (awards and dismissal) with both signatures on one
// page, however far the appointments push it down: never a signature alone on a page, and the
// section stays where it is while the page holds it. Employees with one to twelve appointments
// put it at the first page's foot and past it, once with the generated values and once with the
// section's values as long as their columns hold, in the widest letter.
TEST_F(GeneratedDocumentsTest, ThePersonalCardKeepsItsLastSectionWithItsSignatures) {
    std::vector<QString> tabs;
    for (int n = 0; n < 12; ++n) {
        tabs.push_back(Employed(n));
        for (int k = 0; k <= n; ++k)
            Exec(QStringLiteral("insert into NAZN (TAB2, NAZ_DATE, OKLAD, NAK_N, NAK_D) values "
                                "('%1', '10.01.%2', 15000.5, '%3-к', '10.01.%2')")
                     .arg(tabs.back())
                     .arg(2000 + k)
                     .arg(k + 1));
    }
    const QString widest = QString(60, u'Ш');
    const struct {
        const char* Name;
        QString Values; // the statement that sets the section's values; none: the generated ones
        QString Awards; // the awards as printed; none: not checked
        bool Fits;      // some card holds the section on its first page
    } cases[] = {
        {"generated values", QString(), QString(), true},
        {"longest values",
         QStringLiteral("update KADR set WIN='%1', DATEWIN='01.01.2020', ENDEND='14.03.2024', "
                        "UVL_NOM='%2', UVL_DNAK='14.03.2024', WHYWHY='%3', UVL_WHY='%3'")
             .arg(widest, widest.left(8), widest.left(50)),
         widest, false},
    };
    const QStringList section = {QStringLiteral("IV. НАГОРОДИ ТА ЗВІЛЬНЕННЯ"),
                                 QStringLiteral("Нагороди"), QStringLiteral("Підстава звільнення"),
                                 QStringLiteral("Працівник кадрової служби"),
                                 QStringLiteral("Підпис працівника")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.Values.isEmpty()) Exec(c.Values);
        TCardForm* f = Card(tabs.front());
        ASSERT_NE(f, nullptr);
        int moved = 0, stayed = 0;
        for (const QString& tab : tabs) {
            SCOPED_TRACE(tab.toStdString());
            ASSERT_TRUE(DM->IBQuery->Locate("TAB", Variant(tab), {}));
            ASSERT_TRUE(Build([f] { f->N6->Click(); }));
            TfrReport* r = DM->frReport1;
            // each text's page, its wrapped lines joined again
            std::map<QString, int> pageOf;
            for (int i = 0; i < r->EMFPages.Count(); ++i) {
                r->EMFPages.ObjectsToPage(i);
                TfrPage* p = r->EMFPages[i]->Page.get();
                for (int k = 0; k < p->Objects.Count(); ++k) {
                    QString text = p->GetObject(k)->Memo.GetText();
                    text.remove(QChar(1)).remove(u'\r').remove(u'\n');
                    pageOf[text.trimmed()] = i + 1;
                }
            }
            const int page = pageOf[section.front()];
            ASSERT_GT(page, 0);
            for (const QString& text : section)
                EXPECT_EQ(pageOf[text], page) << text.toStdString();
            if (!c.Awards.isEmpty()) {
                EXPECT_EQ(pageOf[c.Awards], page) << "the awards";
            }
            ++(page > 1 ? moved : stayed);
        }
        EXPECT_GT(moved, 0) << "no card's last section went on to a second page";
        if (c.Fits) {
            EXPECT_GT(stayed, 0) << "a section the first page holds went on all the same";
        }
        f->Close();
        QApplication::processEvents();
    }
}

// The personal card of an employee with one, three and eight appointments (a long home address
// that takes three lines): the last section and the signatures stay on the first page while it
// holds them as they print, also in the room the page numbers take on a card of two pages (a
// card of one page has none), and go on to a second page together only when they do not fit
// there.
TEST_F(GeneratedDocumentsTest, ThePersonalCardTakesASecondPageOnlyWhenItsEndDoesNotFit) {
    const QString tab = Employed(0);
    Exec(QStringLiteral("update KADR set ADRHOME='вул. Героїв Південно-Західного фронту, буд. "
                        "127-А' where TAB='%1'")
             .arg(tab));
    TCardForm* f = Card(tab);
    ASSERT_NE(f, nullptr);
    struct TCardLook {
        int Pages = 0;
        int SectionPage = 0, SignaturePage = 0; // the last section's heading, the last signature
        int TableEnd = 0;   // the lowest text above the section on the first page
        int SectionEnd = 0; // the last signature's foot
        int NumberTop = -1; // the first page's number, when printed
        int NumberFoot = -1;
    };
    std::map<int, TCardLook> looks;
    for (const auto& [appointments, pages] : {std::pair{1, 1}, {3, 1}, {8, 2}}) {
        SCOPED_TRACE(appointments);
        Exec(QStringLiteral("delete from NAZN where TAB2='%1'").arg(tab));
        for (int k = 0; k < appointments; ++k)
            Exec(QStringLiteral("insert into NAZN (TAB2, NAZ_DATE, OKLAD, NAK_N, NAK_D) values "
                                "('%1', '10.01.%2', 15000.5, '%3-к', '10.01.%2')")
                     .arg(tab)
                     .arg(2000 + k)
                     .arg(k + 1));
        ASSERT_TRUE(DM->IBQuery->Locate("TAB", Variant(tab), {}));
        DM->IBnazn->Close();
        DM->IBnazn->Open();
        ASSERT_TRUE(Build([f] { f->N6->Click(); }));
        Pdf(QStringLiteral("card-%1").arg(appointments));
        TfrReport* r = DM->frReport1;
        TCardLook& l = looks[appointments];
        l.Pages = r->EMFPages.Count();
        for (int i = 0; i < l.Pages; ++i) {
            r->EMFPages.ObjectsToPage(i);
            TfrPage* p = r->EMFPages[i]->Page.get();
            int heading = INT_MAX;
            for (int k = 0; k < p->Objects.Count(); ++k) {
                TfrView* v = p->GetObject(k);
                const QString text = v->Memo.GetText().remove(QChar(1)).trimmed();
                if (text == QStringLiteral("IV. НАГОРОДИ ТА ЗВІЛЬНЕННЯ")) {
                    l.SectionPage = i + 1;
                    heading = v->Top;
                } else if (text == QStringLiteral("Підпис працівника")) {
                    l.SignaturePage = i + 1;
                    l.SectionEnd = v->Top + v->Height;
                } else if (text.startsWith(QStringLiteral("Сторінка 1 з")) && i == 0) {
                    l.NumberTop = v->Top;
                    l.NumberFoot = v->Top + v->Height;
                }
            }
            if (i == 0)
                for (int k = 0; k < p->Objects.Count(); ++k)
                    if (TfrView* v = p->GetObject(k); v->Top < heading && l.NumberTop != v->Top)
                        l.TableEnd = std::max(l.TableEnd, v->Top + v->Height);
        }
        EXPECT_EQ(l.Pages, pages);
        EXPECT_EQ(l.SectionPage, l.SignaturePage) << "the section apart from its signatures";
        EXPECT_EQ(l.SectionPage, pages);
        EXPECT_EQ(l.NumberTop >= 0, pages > 1) << "page numbers on a card of one page";
    }
    const TCardLook &one = looks[1], &three = looks[3], &eight = looks[8];
    ASSERT_GE(eight.NumberTop, 0);
    EXPECT_GT(three.SectionEnd, eight.NumberTop)
        << "the card of three keeps its end in the room the numbers take on a longer card";
    EXPECT_LE(three.SectionEnd, eight.NumberFoot);
    EXPECT_LT(eight.NumberFoot - eight.TableEnd, one.SectionEnd - one.TableEnd)
        << "the card of eight had room for its end on the first page";
    f->Close();
    QApplication::processEvents();
}

// The personal card of an employee with seventeen appointments: the table of appointments goes
// on to a second page under its column titles, as every list does, and each page's rows stand
// below them.
TEST_F(GeneratedDocumentsTest, ThePersonalCardRepeatsTheAppointmentTitlesOnEveryPage) {
    const QString tab = Employed(0);
    Exec(QStringLiteral("delete from NAZN where TAB2='%1'").arg(tab));
    for (int k = 0; k < 17; ++k)
        Exec(QStringLiteral("insert into NAZN (TAB2, NAZ_DATE, OKLAD, NAK_N, NAK_D) values "
                            "('%1', '10.01.%2', 15000.5, '%3-к', '10.01.%2')")
                 .arg(tab)
                 .arg(2000 + k)
                 .arg(k + 1));
    TCardForm* f = Card(tab);
    ASSERT_NE(f, nullptr);
    DM->IBnazn->Close();
    DM->IBnazn->Open();
    Check(QStringLiteral("card-17"), [f] { f->N6->Click(); });
    TfrReport* r = DM->frReport1;
    ASSERT_GE(r->EMFPages.Count(), 2);
    static const QRegularExpression row(QStringLiteral("^\\d+-к "));
    int rows = 0, pagesWithRows = 0;
    for (int i = 0; i < r->EMFPages.Count(); ++i) {
        SCOPED_TRACE(i + 1);
        r->EMFPages.ObjectsToPage(i);
        TfrPage* p = r->EMFPages[i]->Page.get();
        int firstRow = INT_MAX, onPage = 0;
        std::map<QString, int> titleTop;
        for (int k = 0; k < p->Objects.Count(); ++k) {
            TfrView* v = p->GetObject(k);
            const QString text = v->Memo.GetText().remove(QChar(1)).trimmed();
            if (row.match(text).hasMatch()) {
                firstRow = std::min(firstRow, v->Top);
                ++onPage;
            } else if (text == QStringLiteral("Оклад, грн") || text == QStringLiteral("Наказ") ||
                       text == QStringLiteral("Посада")) {
                titleTop[text] = v->Top;
            }
        }
        rows += onPage;
        if (onPage == 0) continue;
        ++pagesWithRows;
        EXPECT_EQ(titleTop.size(), 3u) << "rows without the column titles";
        for (const auto& [title, top] : titleTop)
            EXPECT_LT(top, firstRow) << title.toStdString();
    }
    EXPECT_EQ(rows, 17);
    EXPECT_GE(pagesWithRows, 2);
    f->Close();
    QApplication::processEvents();
}

// The business-trip documents print each value once, as the clerk typed it: a city typed with
// "м." (in either case, with or without a blank) keeps it and gets no second one, a city typed
// without it gets it; a number typed with "№" gets no second "№"; a purpose or travel typed
// with a full stop gets no second one.
TEST_F(GeneratedDocumentsTest, TheTripDocumentsPrintEachValueOnceAsTyped) {
    const struct {
        const char* Name;
        QString City, Number, Purpose, Travel; // as typed
        QString PrintedCity, PrintedNumber;    // as the documents print them
    } cases[] = {
        {"typed bare", QStringLiteral("Львів"), QStringLiteral("127"),
         QStringLiteral("монтаж обладнання"), QStringLiteral("автобусом"),
         QStringLiteral("м. Львів"), QStringLiteral(" № 127")},
        {"typed with the marks", QStringLiteral("м. Львів"), QStringLiteral("№ 127"),
         QStringLiteral("монтаж обладнання."), QStringLiteral("автобусом."),
         QStringLiteral("м. Львів"), QStringLiteral(" № 127")},
        {"typed close up, in capitals", QStringLiteral("М.Львів"), QStringLiteral("№127"),
         QStringLiteral("монтаж обладнання"), QStringLiteral("автобусом"),
         QStringLiteral("М.Львів"), QStringLiteral(" №127")},
        {"a city named like the mark, no number", QStringLiteral("Миколаїв"), QString(),
         QStringLiteral("монтаж обладнання"), QStringLiteral("автобусом"),
         QStringLiteral("м. Миколаїв"), QString()},
    };
    TCmdrForm* f = CmdrForm;
    f->FormActivate(f);
    f->BitBtn5->Click();
    f->RxDBLookupCombo1->SetValue(Employed(0));
    f->BitBtn4->Click();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        f->Edit2->SetText(c.Number);
        f->Edit5->SetText(c.Number);
        f->DateEdit1->SetText(QStringLiteral("10.01.2025"));
        f->Edit3->SetText(c.Purpose);
        f->Edit4->SetText(QStringLiteral("21"));
        f->DateEdit2->SetText(QStringLiteral("13.01.2025"));
        f->DateEdit3->SetText(QStringLiteral("02.02.2025"));
        f->Edit7->SetText(QStringLiteral("Україна"));
        f->Edit8->SetText(c.City);
        f->Edit9->SetText(QStringLiteral("ТОВ «Львівенерго»"));
        f->Edit10->SetText(c.Travel);
        const QStringList order = {
            QStringLiteral("РОЗПОРЯДЖЕННЯ") + c.PrintedNumber,
            QStringLiteral("Місце відрядження: Україна, %1, ТОВ «Львівенерго».").arg(c.PrintedCity),
            QStringLiteral("з метою: монтаж обладнання."),
            QStringLiteral("Проїзд дозволяється: автобусом.")};
        const QStringList certificate = {QStringLiteral("ПОСВІДЧЕННЯ ПРО ВІДРЯДЖЕННЯ") +
                                             c.PrintedNumber,
                                         QStringLiteral("розпорядження") + c.PrintedNumber};
        for (const auto& [document, button, texts] :
             {std::tuple{"rozp", f->BitBtn3, order},
              std::tuple{"comand", f->BitBtn2, certificate}}) {
            SCOPED_TRACE(document);
            TBitBtn* b = button;
            ASSERT_TRUE(Build([b] { b->Click(); }));
            const QString printed =
                PreparedTexts(DM->frReport1).join(u'\n').replace(u"\r\n"_qs, u" "_qs);
            for (const QString& t : texts)
                EXPECT_TRUE(printed.contains(t)) << t.toStdString() << " not in\n"
                                                 << printed.toStdString();
            for (const char* twice : {"м. м.", "м. М.", "№ №", ".."})
                EXPECT_FALSE(printed.contains(QString::fromUtf8(twice))) << twice << " in\n"
                                                                         << printed.toStdString();
        }
    }
    TCloseAction a = caHide;
    f->FormClose(f, a);
}

// The business-trip order closes with the place, the travel and the head's signature on one
// page, however long the list of employees above them: when the rest of the page cannot hold
// them they start the next page together, never the signature alone, and they stay where they
// are while the page holds them. The list grows employee by employee as the clerk adds them,
// so that its end passes the page's foot, once with ordinary texts and once with the settings'
// and the dialog's texts at their longest.
TEST_F(GeneratedDocumentsTest, ATripOrderKeepsItsClosingParagraphsWithTheSignature) {
    const struct {
        const char* Name;
        bool Longest; // the settings' texts at their longest, the dialog's texts long
        QString Purpose, Country, City, Enterprise, Travel;
    } cases[] = {
        {"ordinary values", false, QStringLiteral("монтаж обладнання"), QString(),
         QStringLiteral("Бурштин"), QStringLiteral("ТОВ «Бурштинська ТЕС»"),
         QStringLiteral("автобусом")},
        {"longest values", true,
         QStringLiteral("перевірка дотримання вимог охорони праці та пожежної безпеки на "
                        "об'єктах підвищеної небезпеки під час ремонту енергоблоків"),
         QStringLiteral("Україна"), QStringLiteral("Івано-Франківськ"),
         QStringLiteral("Приватне акціонерне товариство «Прикарпатське енергопостачальне "
                        "товариство», відокремлений підрозділ «Калуська ТЕЦ»"),
         QStringLiteral("залізничним, автомобільним та міським пасажирським транспортом, "
                        "службовим автомобілем підприємства")},
    };
    TCmdrForm* f = CmdrForm;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Longest) {
            FullNameOrg = longest(LongFullNameOrg, FullNameOrgMaxLength);
            BossPos = longest(LongBossPos, BossPosMaxLength);
            Boss = longestName(u"Коцюбинська-Гнатишин", u"Олександра-Мирослава",
                               u"Мирославівна-Богдана");
        }
        f->FormActivate(f);
        f->BitBtn5->Click();
        f->Edit5->SetText(QStringLiteral("127"));
        f->DateEdit1->SetText(QStringLiteral("10.01.2025"));
        f->Edit3->SetText(c.Purpose);
        f->Edit4->SetText(QStringLiteral("21"));
        f->DateEdit2->SetText(QStringLiteral("13.01.2025"));
        f->DateEdit3->SetText(QStringLiteral("02.02.2025"));
        f->Edit7->SetText(c.Country);
        f->Edit8->SetText(c.City);
        f->Edit9->SetText(c.Enterprise);
        f->Edit10->SetText(c.Travel);
        // the closing texts by their first words; the head's position and name are the
        // signature's
        const QString position = BossPos.section(u' ', 0, 0), name = Boss.section(u' ', 0, 0);
        const QStringList closing = {QStringLiteral("Місце відрядження:"),
                                     QStringLiteral("Проїзд дозволяється:"), position, name};
        int moved = 0, stayed = 0;
        // every third length of the list, until the closing texts have gone on to the next
        // page a few times
        for (int n = 0; moved < 4; ++n) {
            const QString tab = Employed(n);
            ASSERT_FALSE(tab.isEmpty()) << "the closing texts never reached the page's foot";
            f->RxDBLookupCombo1->SetValue(tab);
            f->BitBtn4->Click();
            if (n % 3 != 2) continue;
            SCOPED_TRACE(n + 1);
            ASSERT_TRUE(Build([f] { f->BitBtn3->Click(); }));
            TfrReport* r = DM->frReport1;
            const int pages = r->EMFPages.Count();
            std::map<QString, int> pageOf; // each closing text's page
            QStringList last;              // the texts of the last page
            for (int i = 0; i < pages; ++i) {
                r->EMFPages.ObjectsToPage(i);
                TfrPage* p = r->EMFPages[i]->Page.get();
                for (int k = 0; k < p->Objects.Count(); ++k) {
                    const QString text = p->GetObject(k)->Memo.GetText().remove(QChar(1)).trimmed();
                    if (text.isEmpty()) continue;
                    for (const QString& t : closing)
                        if (text.startsWith(t)) pageOf[t] = i + 1;
                    if (i == pages - 1 && !text.startsWith(QStringLiteral("Сторінка ")))
                        last << text;
                }
            }
            const int page = pageOf[closing.front()];
            ASSERT_GT(page, 0);
            for (const QString& t : closing)
                EXPECT_EQ(pageOf[t], page) << t.toStdString();
            EXPECT_TRUE(std::any_of(last.begin(), last.end(), [&](const QString& t) {
                return !t.startsWith(position) && !t.startsWith(name);
            })) << "the last page holds only the signature";
            ++(page > 1 ? moved : stayed);
        }
        EXPECT_GT(stayed, 0) << "the closing texts went on to the next page at every length";
    }
    TCloseAction a = caHide;
    f->FormClose(f, a);
}

// The leave order tells the total days and then every kind of leave with its days, the main
// leave first, in the order's words; an additional leave the order names itself goes by that
// name.
TEST_F(GeneratedDocumentsTest, TheLeaveOrderNamesEveryKindOfLeaveWithItsDays) {
    const struct {
        const char* Columns;
        const char* Values;
        const char* Said;
    } orders[] = {
        {"PERIODD, CHILD_D", "24, 3",
         "тривалістю 27 календарних днів з 01.07.2024 по 27.07.2024 включно, з них: основна "
         "відпустка — 24 календарні дні; додаткова відпустка працівникам, які мають дітей, — 3 "
         "календарні дні."},
        {"PERIODD, SKID_D", "24, 7",
         "тривалістю 31 календарний день з 01.07.2024 по 31.07.2024 включно, з них: основна "
         "відпустка — 24 календарні дні; додаткова відпустка за роботу із шкідливими і важкими "
         "умовами праці — 7 календарних днів."},
        {"PERIODD, DOD_D, NDOD_D, STAJ_D, NORM_D, SMEN_D",
         "24, 2, 'відпустка учасникам бойових дій', 1, 4, 5",
         "тривалістю 36 календарних днів з 01.07.2024 по 05.08.2024 включно, з них: основна "
         "відпустка — 24 календарні дні; відпустка учасникам бойових дій — 2 календарні "
         "дні; додаткова відпустка за роботу в багатозмінному режимі — 5 "
         "календарних днів; додаткова відпустка за безперервний стаж роботи — 1 календарний "
         "день; додаткова відпустка за ненормований робочий день — 4 календарні дні."},
        {"PERIODD, INVD, INVV", "0, 3, 2",
         "тривалістю 5 календарних днів з 01.07.2024 по 05.07.2024 включно, з них: інша "
         "додаткова відпустка — 3 календарні дні; інша відпустка — 2 календарні дні."},
        {"PERIODD", "28",
         "тривалістю 28 календарних днів з 01.07.2024 по 28.07.2024 включно, з них: основна "
         "відпустка — 28 календарних днів."},
    };
    std::vector<QString> tabs;
    for (const auto& o : orders) {
        const QString tab = Employed(int(tabs.size()));
        tabs.push_back(tab);
        int total = 0;
        for (const QString& v : QString::fromUtf8(o.Values).split(u','))
            total += v.trimmed().toInt();
        const QDate start(2024, 7, 1);
        Exec(QStringLiteral("insert into ORDERP (TAB1, NORDER, DATAORD, F, N, P, PERIODB, "
                            "PERIODE, VS_KAL, VS_RAB, OTP_B, OTP_E, %1) select TAB, '17', "
                            "'20.06.2024', FAMILY, NAME, PATR, '01.03.2023', '29.02.2024', %2, "
                            "0, '%3', '%4', %5 from KADR where TAB='%6'")
                 .arg(QString::fromLatin1(o.Columns))
                 .arg(total)
                 .arg(start.toString(QStringLiteral("dd.MM.yyyy")),
                      start.addDays(total - 1).toString(QStringLiteral("dd.MM.yyyy")),
                      QString::fromUtf8(o.Values), tab));
    }
    MainForm->N32->Click();
    QApplication::processEvents();
    ASSERT_NE(OtpForm, nullptr);
    for (size_t i = 0; i < tabs.size(); ++i) {
        SCOPED_TRACE(orders[i].Values);
        ASSERT_TRUE(DM->IBotp->Locate(QStringLiteral("TAB1"), tabs[i], {}));
        ASSERT_TRUE(Build([] { OtpForm->BitBtn1->Click(); }));
        const QString text = PreparedTexts(DM->frReport1).join(u' ').simplified();
        EXPECT_TRUE(text.contains(QString::fromUtf8(orders[i].Said))) << text.toStdString();
    }
    OtpForm->Close();
    QApplication::processEvents();
}

// The tables of age bands say how many of those they count have no birth date: the bands and
// that number add up to the totals, the words agreeing with it (one employee: "його", more:
// "їх"). Without such an employee nothing is said.
TEST_F(GeneratedDocumentsTest, TheAgeTablesSayHowManyHaveNoBirthDate) {
    Exec("update KADR set BDATE=null where TAB like '%7'");
    const QString working = QStringLiteral(
        "(ENDEND IS NULL OR ENDEND>='14.03.2024') AND (WWORK IS NULL OR WWORK<='14.03.2024')");
    const QString managers = QStringLiteral(
        "CPROF in ('1210.1', '1210.5', '1210.2', '1210.3', '1231', '1229.72', '1229.3', "
        "'1229.1', '1229.12', '1229.7', '1229.13', '1222.2', '1222.28', '1226.25', '1222.22', "
        "'1226.23', '1226.2', '1222.21', '1226.28', '1226.30', '1239', '1226.26', '1229.14', "
        "'1229.71', '1222.26')");
    const struct {
        const char* Name;
        TMenuItem* Item;
        QString Counted;        // who the table counts
        std::vector<int> First; // its rows that count everyone once
    } tables[] = {
        {"har_tab1", MainForm->N110, QStringLiteral("1 = 1"), {1}},
        {"har_tab2", MainForm->N210, QStringLiteral("1 = 1"), {1}},
        {"har", MainForm->N39, QStringLiteral("1 = 1"), {1}},
        {"keriv", MainForm->N38, managers, {1, 11, 21, 41, 51, 61, 71, 81}},
    };
    EXPECT_GT(
        Scalar(QStringLiteral("select count(*) from KADR where %1 and BDATE is null").arg(working)),
        1)
        << "nobody without a birth date";
    // several employees without a birth date, then one (a manager, counted by every table)
    for (const bool one : {false, true}) {
        SCOPED_TRACE(one ? "one" : "several");
        if (one) {
            Exec(QStringLiteral("update KADR set BDATE=case when TAB=(select min(TAB) from KADR "
                                "where %1 and %2) then null else coalesce(BDATE, '12.04.1980') "
                                "end")
                     .arg(working, managers));
        }
        for (const auto& t : tables) {
            SCOPED_TRACE(t.Name);
            const int none = Scalar(QStringLiteral("select count(*) from KADR where %1 and %2 and "
                                                   "BDATE is null")
                                        .arg(working, t.Counted));
            if (one) {
                EXPECT_EQ(none, 1);
            }
            AnswerDate();
            TMenuItem* item = t.Item;
            ASSERT_TRUE(Build([item] { item->Click(); }));
            int unbanded = 0;
            for (int s : t.First) {
                int banded = 0;
                for (int c = s + 4; c <= s + 9; ++c)
                    banded += frVariables().GetVariable(CellVariable(c)).AsInt();
                unbanded += frVariables().GetVariable(CellVariable(s)).AsInt() - banded;
            }
            EXPECT_EQ(unbanded, none);
            const QString text = PreparedTexts(DM->frReport1).join(u' ').simplified();
            const QString note =
                QStringLiteral("Дату народження не вказано у ") +
                CountedText(none, QStringLiteral("працівника,працівників,працівників")) +
                (none == 1 ? QStringLiteral("; у колонках віку його не враховано.")
                           : QStringLiteral("; у колонках віку їх не враховано."));
            if (none > 0)
                EXPECT_TRUE(text.contains(note)) << note.toStdString() << "\n"
                                                 << text.toStdString();
            else
                EXPECT_FALSE(text.contains(QStringLiteral("Дату народження")))
                    << text.toStdString();
        }
    }
}

// The words of a PDF with their left and right edges in points, as pdftotext -bbox gives them.
struct TPdfWord {
    QString Text;
    double Left, Right;
};

std::vector<TPdfWord> PdfWords(const QString& File) {
    const QString html = pdftools::run(QStringLiteral("/usr/bin/pdftotext"),
                                       {QStringLiteral("-bbox"), File, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
    std::vector<TPdfWord> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return out;
}

// The sick-leave lists end with the totals of the period: the number of sheets, their days
// and their sums, under their columns; "Види захв." lists the sheets under a heading per kind
// of illness, in the kinds' order, each kind closed by its subtotal. The sums align right, as
// every amount of the documents does, the totals with them: the sums of the column end at one
// edge, whatever their length.
TEST_F(GeneratedDocumentsTest, TheSickLeaveListsTotalAndGroupTheirSheets) {
    const struct {
        const char* Kind;
        int Days;
        const char* Sum;
    } sheets[] = {{"шлункове", 5, "7.5"},
                  {"невиробничий травматизм", 12, "1234.5"},
                  {"ОРЗ, ОРВІ, простудне", 3, "99999.99"},
                  {"невиробничий травматизм", 7, "20"}};
    for (int i = 0; i < 4; ++i)
        Exec(QStringLiteral("insert into HEALTH (HEL_TAB, HEL_F, HEL_N, HEL_P, HEL_NUM, HEL_VID, "
                            "HEL_DAYS, HEL_SUM, HEL_MES) select TAB, FAMILY, NAME, PATR, 'Л-%1', "
                            "'%2', %3, %4, '01.06.2024' from KADR where TAB='%5'")
                 .arg(i)
                 .arg(QString::fromUtf8(sheets[i].Kind))
                 .arg(sheets[i].Days)
                 .arg(QString::fromLatin1(sheets[i].Sum), Employed(i)));
    MainForm->N42->Click();
    QApplication::processEvents();
    ASSERT_NE(HealthForm, nullptr);
    static const QRegularExpression amount(QStringLiteral(",\\d\\d$"));
    const struct {
        const char* Name;
        TBitBtn* Button;
        QStringList Totals; // the totals, subtotals and kinds' headings, in order
        int Sums;           // amounts printed in the sums' column
    } lists[] = {
        {"health",
         HealthForm->BitBtn1,
         {QStringLiteral("Всього: 4 листи"), QStringLiteral("27"), QStringLiteral("101 261,99")},
         5},
        {"travm",
         HealthForm->BitBtn2,
         {QStringLiteral("Всього: 2 листи"), QStringLiteral("19"), QStringLiteral("1 254,50")},
         3},
        {"vidhel",
         HealthForm->BitBtn3,
         {QStringLiteral("невиробничий травматизм"), QStringLiteral("Разом за видом: 2 листи"),
          QStringLiteral("19"), QStringLiteral("1 254,50"), QStringLiteral("ОРЗ, ОРВІ, простудне"),
          QStringLiteral("Разом за видом: 1 лист"), QStringLiteral("3"),
          QStringLiteral("99 999,99"), QStringLiteral("шлункове"),
          QStringLiteral("Разом за видом: 1 лист"), QStringLiteral("5"), QStringLiteral("7,50"),
          QStringLiteral("Всього: 4 листи"), QStringLiteral("27"), QStringLiteral("101 261,99")},
         8},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.Name);
        AnswerPeriod();
        TBitBtn* button = l.Button;
        ASSERT_TRUE(Build([button] { button->Click(); }));
        // the totals and headings in order, among the other texts
        const QStringList texts = PreparedTexts(DM->frReport1);
        qsizetype at = 0;
        for (const QString& t : l.Totals) {
            const qsizetype found = texts.indexOf(t, at);
            EXPECT_GE(found, 0) << t.toStdString() << " not after the one before in\n"
                                << texts.join(u'|').toStdString();
            if (found >= 0) at = found + 1;
        }
        Pdf(QString::fromLatin1(l.Name));
        std::vector<TPdfWord> found;
        for (const TPdfWord& w : PdfWords(PdfFile(QString::fromLatin1(l.Name))))
            if (amount.match(w.Text).hasMatch()) found.push_back(w);
        ASSERT_EQ(int(found.size()), l.Sums);
        double leftMost = found[0].Left, leftLeast = found[0].Left;
        for (const TPdfWord& w : found) {
            EXPECT_NEAR(w.Right, found[0].Right, 0.6) << w.Text.toStdString();
            leftMost = std::min(leftMost, w.Left);
            leftLeast = std::max(leftLeast, w.Left);
        }
        EXPECT_GT(leftLeast - leftMost, 3) << "the sums are not of different widths";
    }
    HealthForm->Close();
    QApplication::processEvents();
}

// A sheet stored without its days or its sum prints those cells empty, as the window shows
// them, in each of the three sick-leave lists; the totals count what the sheets hold.
TEST_F(GeneratedDocumentsTest, ASheetWithoutDaysOrSumPrintsThemEmpty) {
    for (const auto& [number, days, sum] :
         {std::tuple{"Л-1", "5", "1500"}, {"Л-2", "null", "null"}, {"Л-3", "7", "null"}})
        Exec(QStringLiteral("insert into HEALTH (HEL_TAB, HEL_F, HEL_N, HEL_P, HEL_NUM, HEL_VID, "
                            "HEL_DAYS, HEL_SUM, HEL_MES) select TAB, FAMILY, NAME, PATR, '%1', "
                            "'невиробничий травматизм', %2, %3, '01.06.2024' from KADR where "
                            "TAB='%4'")
                 .arg(QString::fromUtf8(number), QString::fromLatin1(days),
                      QString::fromLatin1(sum), Employed(0)));
    MainForm->N42->Click();
    QApplication::processEvents();
    ASSERT_NE(HealthForm, nullptr);
    for (TBitBtn* button : {HealthForm->BitBtn1, HealthForm->BitBtn2, HealthForm->BitBtn3}) {
        SCOPED_TRACE(button->GetCaption().toStdString());
        AnswerPeriod();
        ASSERT_TRUE(Build([button] { button->Click(); }));
        Pdf(QStringLiteral("empty-") + button->GetName());
        // each sheet's row: its texts from the sheet's number to the month
        const QStringList texts = PreparedTexts(DM->frReport1);
        std::map<QString, QStringList> rows;
        for (const char* number : {"Л-1", "Л-2", "Л-3"}) {
            const qsizetype at = texts.indexOf(QString::fromUtf8(number));
            ASSERT_GE(at, 0) << number;
            const qsizetype end = texts.indexOf(QStringLiteral("06.2024"), at);
            ASSERT_GT(end, at) << number;
            rows[QString::fromUtf8(number)] = texts.mid(at, end - at + 1);
        }
        EXPECT_TRUE(rows["Л-1"].contains(QStringLiteral("5")));
        EXPECT_TRUE(rows["Л-1"].contains(QStringLiteral("1 500,00")));
        EXPECT_TRUE(rows["Л-3"].contains(QStringLiteral("7")));
        for (const QString& number : {QStringLiteral("Л-2"), QStringLiteral("Л-3")}) {
            EXPECT_FALSE(rows[number].contains(QStringLiteral("0,00")))
                << number.toStdString() << ": " << rows[number].join(u'|').toStdString();
            EXPECT_FALSE(rows[number].contains(QStringLiteral("0")))
                << number.toStdString() << ": " << rows[number].join(u'|').toStdString();
        }
        // the totals of the period after the rows
        qsizetype at = texts.indexOf(QStringLiteral("06.2024"));
        for (const QString& t : {QStringLiteral("Всього: 3 листи"), QStringLiteral("12"),
                                 QStringLiteral("1 500,00")}) {
            const qsizetype found = texts.indexOf(t, at);
            EXPECT_GE(found, 0) << t.toStdString() << " in\n" << texts.join(u'|').toStdString();
            if (found >= 0) at = found + 1;
        }
    }
    HealthForm->Close();
    QApplication::processEvents();
}

} // namespace
