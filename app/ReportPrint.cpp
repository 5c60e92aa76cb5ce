/*
 * Runs every report print: empties and sets the engine's variables, loads a template from a
 * resolved path, names the job, lets the caller prepare the report, builds it, and shows the pages
 * in a new modal preview window. Both PrintReport and ShowPreparedReport create the global
 * PreviewForm on entry and free it with a scope guard. For PrintReport the guard also closes
 * Select, so every return and every exception leaves the same state. Engine messages raised while
 * a template loads are collected and reported as one message naming the file.
 */
#include "ReportPrint.h"

#include "DMUnit.h"
#include "Dialogs.h"
#include "PreviewUnit.h"
#include "ReportFunctions.h"
#include "SysUtils.h"
#include "varer.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Whatever happens, the preview window is freed and Select closed.
struct TPrintCleanup {
    // This runs when PrintReport returns by any path, including the early false returns and
    // exceptions. Nulling the global makes the next print create a fresh window.
    ~TPrintCleanup() {
        delete PreviewForm;
        PreviewForm = nullptr;
        if (DM && DM->Select) DM->Select->Close();
    }
};

void tell(const QString& Text) {
    GetUserInteraction()->MessageBox(Text, QString::fromUtf16(SErrorCaption), MB_OK | MB_ICONERROR);
}

// Loads the template, collecting what the engine would say about a damaged file into one
// message of ours; false (and told) when the file is missing or damaged.
bool loadTemplate(TfrReport* Report, const QString& FileName) {
    // The check and the load both use the resolved path, not the bare name, so the folder the
    // program started in makes no difference.
    const QFileInfo info(TemplatePath(FileName));
    if (!info.isFile()) {
        tell(MissingTemplateText(FileName));
        return false;
    }
    TfrGlobals& g = frGlobals();
    QStringList said;
    // The engine's message hook is moved aside and restored after the load, so a damaged file
    // yields one message from here instead of several from the engine.
    auto show = std::move(g.ShowMessage);
    g.ShowMessage = [&said](const QString& Text, const QString&) { said << Text; };
    // An empty file would leave the previous template in the report.
    const bool ok = info.size() > 0 && Report->LoadFromFile(info.filePath());
    g.ShowMessage = std::move(show);
    // A load that reports success but produced engine messages still counts as damaged.
    if (ok && said.isEmpty()) return true;
    QString text = DamagedTemplateText(FileName);
    if (!said.isEmpty()) text += u'\n' + said.join(u'\n');
    tell(text);
    return false;
}

} // namespace

QString TemplatePath(const QString& FileName) {
    // Lookup order: a name containing either slash is used as given; a bare name is looked up
    // first in the current folder (returned as an absolute path), otherwise the program directory
    // is prepended.
    if (FileName.contains(u'/') || FileName.contains(u'\\')) return FileName;
    if (QFileInfo(FileName).isFile()) return QDir::current().absoluteFilePath(FileName);
    return ProgramDirectory() + FileName;
}

QString MissingTemplateText(const QString& FileName) {
    return QStringLiteral("Не знайдено файл шаблону звіту \"%1\" (%2).")
        .arg(QFileInfo(FileName).fileName(), QFileInfo(TemplatePath(FileName)).absoluteFilePath());
}

QString DamagedTemplateText(const QString& FileName) {
    return QStringLiteral("Файл шаблону звіту \"%1\" пошкоджено (%2), звіт не сформовано.")
        .arg(QFileInfo(FileName).fileName(), QFileInfo(TemplatePath(FileName)).absoluteFilePath());
}

QString ReportName(const QString& Template) {
    static const struct {
        const char* File;
        const char* Name;
    } names[] = {{"atestat.frf", "Атестаційний лист"},
                 {"bez_staj.frf", "Список на виплату надбавки"},
                 {"card.frf", "Особова картка"},
                 {"comand.frf", "Посвідчення про відрядження"},
                 {"educ.frf", "Якісний склад працівників (освіта)"},
                 {"graf.frf", "Графік відпусток"},
                 {"graf_pfg.frf", "Графік відпусток (перехідні дні)"},
                 {"har.frf", "Таблиця 3"},
                 {"har_tab1.frf", "Таблиця 1"},
                 {"har_tab2.frf", "Таблиця 2"},
                 {"health.frf", "Лікарняні листи за період"},
                 {"keriv.frf", "Аналіз керівного складу"},
                 {"nad_otp.frf", "Відпустки місяця"},
                 {"order_otp.frf", "Наказ про відпустку"},
                 {"posvid.frf", "Посвідчення"},
                 {"prijom.frf", "Про прийом на роботу"},
                 {"rozp.frf", "Наказ про відрядження"},
                 {"ruh.frf", "Рух кадрів"},
                 {"staj.frf", "Вік та стаж працівників"},
                 {"travm.frf", "Травми поза виробництвом"},
                 {"udost.frf", "Друк посвідчень"},
                 {"uvoln.frf", "Про припинення труд. договору"},
                 {"vidhel.frf", "Лікарняні листи за видами захворювань"},
                 {"vik.frf", "Середній вік працівників"},
                 {"war.frf", "Чисельність військовозобов'язаних"}};
    // Only the file name is compared, ignoring case, so "x/RUH.FRF" gives "Рух кадрів". An unknown
    // "my.list.frf" gives "my.list" from completeBaseName.
    const QString file = QFileInfo(Template).fileName();
    for (const auto& n : names)
        if (file.compare(QLatin1String(n.File), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(n.Name);
    return QFileInfo(Template).completeBaseName();
}

TReportValues CommonReportValues() {
    // PrintReport sets these before the caller's Values, so a report may override any of them,
    // NDate and Times included.
    return {{QStringLiteral("Boss"), Variant(Boss)},
            {QStringLiteral("Pos"), Variant(BossPos)},
            {QStringLiteral("Org"), Variant(NameOrg)},
            {QStringLiteral("FullOrg"), Variant(FullNameOrg)},
            {QStringLiteral("NDate"), Variant(QString())},
            {QStringLiteral("Times"), Variant(QString())}};
}

Variant ReportDate(TDateTime Date) {
    return Date == 0 ? Variant(QString()) : Variant::FromDate(Date);
}

bool PrintReport(const QString& Template, const TReportValues& Values,
                 const std::function<void(TfrReport* Report)>& Prepare) {
    // Declared first, so its destructor runs after everything else in this function has finished
    // or thrown.
    TPrintCleanup cleanup;
    RegisterReportFunctions();
    TfrReport* report = DM->frReport1;
    Application->CreateForm(PreviewForm);

    TfrVariables& vars = frVariables();
    // Variables are emptied by index rather than removed, so every name an earlier report set
    // still exists but holds an empty text.
    for (int i = 0; i < vars.Count(); ++i)
        vars.SetValue(i, Variant(QString()));
    for (const auto& [name, value] : CommonReportValues())
        vars.SetVariable(name, value);
    for (const auto& [name, value] : Values)
        vars.SetVariable(name, value);

    if (!loadTemplate(report, Template)) return false;
    // The name of the print job and of the files the preview and the PDF printer propose.
    report->Title = ReportName(Template);
    // Prepare runs after the template is loaded and titled, so anything it sets is not overwritten
    // by the load.
    if (Prepare) Prepare(report);
    // The report is built in its progress window, where the user may stop it, and hands its
    // pages to the preview window's panel.
    report->SetPreview(PreviewForm->frPreview1);
    report->ShowReport();
    // No pages means the build failed or the user stopped it; the preview is not shown and the
    // guard frees it.
    if (PreviewForm->frPreview1->AllPages() == 0) return false;
    PreviewForm->ShowModal();
    return true;
}

void ShowPreparedReport(TfrReport* Report) {
    // This guard only frees the window. The report belongs to the caller, and Select is left as it
    // is.
    struct TFree {
        ~TFree() {
            delete PreviewForm;
            PreviewForm = nullptr;
        }
    } free;
    Application->CreateForm(PreviewForm);
    PreviewForm->frPreview1->Connect(Report);
    PreviewForm->ShowModal();
}

TfrMemoView* TemplateMemo(const QString& Name) {
    TfrReport* report = DM->frReport1;
    // An object with that name that is not a text view throws the same exception as a missing one.
    if (auto* m = dynamic_cast<TfrMemoView*>(report->FindObject(Name))) return m;
    throw EReportTemplate(QStringLiteral("У шаблоні звіту \"%1\" немає текстового об'єкта %2.")
                              .arg(QFileInfo(report->FileName).fileName(), Name));
}
