// Every printed document of the program, run from its command over an employee whose names,
// position, subdivision and group are as long as their columns allow, with a long organisation,
// head and HR signatory in the settings: no text of a built page runs past its frame (each
// text view's text wrapped as the engine wraps it and measured against the view), and the
// PDF's text holds every word of the long values.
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
#include "ReportPages.h"
#include "varer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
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

QString cut(const char16_t* Text, int Length) {
    return QString::fromUtf16(Text).left(Length);
}

// A text of a built page that does not fit its view: the text and what it needs.
struct TClip {
    QString Text;
    int Need, Have;
};

// Wraps every text view of the built pages as the engine wraps it for drawing and keeps those
// whose lines are higher than the view or wider than its width between the gaps.
std::vector<TClip> ClippedTexts(TfrReport* R) {
    std::vector<TClip> out;
    TfrGlobals& g = frGlobals();
    TCanvas* c = frMeasureCanvas();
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
                const int wide = c->TextWidth(g.WrappedLines[l].remove(QChar(1)));
                if (wide > room) out.push_back({text, wide, room});
            }
        }
    }
    return out;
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

class DocumentsGuiTest : public AppFormsTest {
protected:
    void SetUp() override {
        AppFormsTest::SetUp();
        PrepareSettings();
        Start();
        NameOrg = QStringLiteral("ПрАТ «Науково-виробниче об'єднання «Зоряна Гавань-Південь»");
        FullNameOrg =
            QStringLiteral("Приватне акціонерне товариство «Науково-виробниче об'єднання «Зоряна "
                           "Гавань-Південь» Міністерства розвитку громад та територій України");
        Boss = QStringLiteral("Олександр-Мирослав Гнатишин-Коцюбинський");
        BossPos = QStringLiteral("Заступник генерального директора з питань персоналу");
        OK_Pib1 = QStringLiteral("Ярослава-Богдана Коцюбинська-Гнатишин");
        OK_Pos1 = QStringLiteral("Начальник відділу кадрів");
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
        previous = QDir::currentPath();
        QDir::setCurrent(QStringLiteral(KADRION_RUN_DIR));
        ui.Asked.clear();
        MainForm->Show();
    }
    void TearDown() override {
        QDir::setCurrent(previous);
        AppFormsTest::TearDown();
    }

    // Runs Press, which shows a report's preview; checks the built pages and their PDF for
    // Words and returns the PDF's text.
    QString Check(const QString& Document, const std::function<void()>& Press,
                  QStringList Words = {}) {
        SCOPED_TRACE(Document.toStdString());
        bool shown = false;
        modal.Push([&shown](TCustomForm* F) {
            auto* p = dynamic_cast<TPreviewForm*>(F);
            ASSERT_NE(p, nullptr);
            shown = p->frPreview1->AllPages() >= 1;
            p->frSpeedButton11->Click();
        });
        Press();
        EXPECT_EQ(modal.Pending(), 0);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
        ui.Asked.clear();
        if (!shown) return QString();
        for (const TClip& c : ClippedTexts(DM->frReport1))
            ADD_FAILURE() << "clipped (" << c.Need << " > " << c.Have
                          << "): " << c.Text.toStdString();
        const QString file = dir.filePath(Document + QStringLiteral(".pdf"));
        PrintToPdf(DM->frReport1, file);
        if (const QByteArray keep = qgetenv("KADRION_KEEP_PDF"); !keep.isEmpty())
            QFile::copy(file,
                        QString::fromLocal8Bit(keep) + u'/' + Document + QStringLiteral(".pdf"));
        const QString text = pdftools::text(file);
        for (const QString& w : Words.join(u' ').split(u' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(text.contains(w)) << w.toStdString() << " missing from\n"
                                          << text.toStdString();
        return text;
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
    TCardForm* Card() {
        MainForm->N2->Click();
        QApplication::processEvents();
        EXPECT_NE(CardForm, nullptr);
        CardForm->RadioButton3->SetChecked(true);
        EXPECT_TRUE(DM->IBQuery->Locate("TAB", Variant("99901"), {}));
        return CardForm;
    }
    QStringList Head() const { return {NameOrg, BossPos, Boss}; }
    QStringList Person() const { return {family, name, patr}; }
    QString previous, family, name, patr;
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
    TCardForm* f = Card();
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

} // namespace
