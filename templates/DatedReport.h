// The dated reports: their own query object over the application's database, stored closed,
// which takes the report date NDATE from [NDate] when the report is built; the organisation and
// the title with the date on top, the head's signature below.
#pragma once

#include "FR_IBQuery.h"
#include "Table.h"

// The query goes on a dialog page of its own, which shows nothing (it has no visible controls)
// and prints nothing.
inline TfrIBQuery* DatedQuery(TTemplate& T, const QString& Name, const QString& Sql) {
    T.Report->Pages.Add();
    TfrPage* page = T.Report->Pages.GetPages(T.Report->Pages.Count() - 1);
    page->PageType = ptDialog;
    auto* q = static_cast<TfrIBQuery*>(frCreateObject(gtAddIn, TfrIBQuery::StaticClassName()));
    q->ParentPage = page;
    page->Objects.Add(q);
    q->SetPropValue(QStringLiteral("Name"), Variant(Name));
    q->SetPropValue(QStringLiteral("DataBase"), Variant(QStringLiteral("DM.Database")));
    q->SetSQL(Sql);
    q->SetParamType(QStringLiteral("NDATE"), ftDate);
    q->SetParamExpression(QStringLiteral("NDATE"), QStringLiteral("[NDate]"));
    return q;
}

// The organisation in as many lines as its name takes, then the title and the date.
inline void DatedHead(TTemplate& T, const QString& Title) {
    const double w = T.Width();
    T.TextBand(btReportTitle, 0, w, 6, "[Org]", TStyle().Pt(11).Bold());
    T.Child(19);
    T.Text(0, 2, w, 8, Title, TStyle().Pt(14).Bold().Center());
    T.Text(0, 10, w, 6, "станом на [NDate]", TStyle().Pt(11).Center());
}

// The end of a list of employees of width W mm whose rows are the band Rows: the rule that
// closes the table and the number of employees listed ("Усього у списку: 21 працівник").
inline void ListEnd(TTemplate& T, TfrBandView* Rows, double W) {
    T.Band(btMasterFooter, 9);
    TableClose(T, 0, W);
    T.Text(0, 2, W, 6,
           "Усього у списку: [COUNTED(COUNT(" + Rows->Name +
               "), 'працівник,працівники,працівників')]",
           TStyle().Pt(10));
}

inline void DatedFoot(TTemplate& T) {
    T.Band(btReportSummary, 16);
    T.Signature(8);
}
