// What a built report holds, for the report tests: the texts of its prepared pages and a
// print of them to a PDF file.
#pragma once

#include "FR_Class.h"
#include "FR_View.h"
#include "Printers.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

// Every text view's printed text, page after page, in the pages' order.
inline QStringList PreparedTexts(TfrReport* R) {
    QStringList out;
    for (int i = 0; i < R->EMFPages.Count(); ++i) {
        R->EMFPages.ObjectsToPage(i);
        TfrPage* p = R->EMFPages[i]->Page.get();
        for (int k = 0; k < p->Objects.Count(); ++k)
            out << p->GetObject(k)->Memo.GetText().remove(QChar(1)).trimmed();
    }
    return out;
}

// KADRION_PAGES_DIR names a folder that keeps the pages the preview of a test shows there, as
// <test>-<n>.frp (n counting the test's previews), to compare the pages of two versions of the
// program byte for byte (bench/pages_before_after.sh).
inline void KeepShownPages(const TMemoryStream& Pages) {
    const QString dir = qEnvironmentVariable("KADRION_PAGES_DIR");
    if (dir.isEmpty()) return;
    static std::string test;
    static int count = 0;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = info ? std::string(info->test_suite_name()) + '.' + info->name() : "";
    count = name == test ? count + 1 : 1;
    test = name;
    QDir().mkpath(dir);
    QFile f(dir + u'/' + QString::fromStdString(name) + u'-' + QString::number(count) +
            QStringLiteral(".frp"));
    if (f.open(QIODevice::WriteOnly)) f.write(Pages.GetBytes());
}

// The pages a preview shows, built with the report's texts compiled, against the report built
// again with every text read as it is written and every record written field by field: the
// two must give the prepared-report file byte for byte. The report's own pages are the second
// build's until the preview gives its pages back.
inline void ExpectPagesAsWritten(TfrPreview* Preview, TfrReport* R) {
    TMemoryStream compiled, written;
    Preview->Window()->Pages->SaveToStream(&compiled);
    KeepShownPages(compiled);
    TfrGlobals& g = frGlobals();
    g.CompileTexts = false;
    const bool built = R->PrepareReport();
    g.CompileTexts = true;
    ASSERT_TRUE(built);
    R->EMFPages.SaveToStream(&written);
    ASSERT_EQ(R->EMFPages.Count(), Preview->AllPages());
    EXPECT_TRUE(compiled.GetBytes() == written.GetBytes())
        << "the compiled texts made other pages than the texts read as written";
}

// Prints the prepared pages on the PDF printer into File.
inline void PrintToPdf(TfrReport* R, const QString& File) {
    R->SetPrinterTo(TPrinter::PdfPrinterName());
    Printer()->SetFileName(File);
    R->PrintPreparedReport(QString(), 1, 0, true);
    Printer()->SetFileName(QString());
}
