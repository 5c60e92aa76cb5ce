// The head of a personnel order: the organisation, "НАКАЗ", its number and date, and what it
// is about. Number and Date are field expressions ("IBQuery.\"PRJ_NOM\""); an empty one is
// left out with its label.
#pragma once

#include "FormRows.h"

inline TFormRows OrderHead(TTemplate& T, const QString& Number, const QString& Date,
                           const QString& About) {
    const double w = T.Width();
    // the organisation's name takes as many lines as it needs
    T.TextBand(btReportTitle, 0, w, 6, "[Org]", TStyle().Pt(12).Bold().Center());
    TfrBandView* title = T.Child(38);
    T.Text(0, 8, w, 8, "НАКАЗ" + Clause(Number, " № "), TStyle().Pt(14).Bold().Center());
    T.Text(0, 17, w * 0.5, 6, Clause(DateText(Date), "від "), TStyle().Pt(12));
    T.Text(0, 27, w, 7, About, TStyle().Pt(12).Bold().Center());
    TFormRows rows(T, title);
    rows.DashEmpty = true;
    return rows;
}
