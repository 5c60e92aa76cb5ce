// The two leave schedules share their head: the organisation, the head's approval in the
// upper right corner and the title.
#pragma once

#include "TemplateKit.h"

inline void LeaveScheduleHead(TTemplate& T, const QString& Title) {
    const double w = T.Width();
    T.Band(btReportTitle, 51);
    // room for a long name of the organisation and of the head's position (three lines each)
    // and for the head's name in two lines, the last on the rule for the signature
    T.Text(0, 0, w * 0.5, 18, "[Org]", TStyle().Pt(11).Bold());
    T.Text(w * 0.6, 0, w * 0.4, 6, "ЗАТВЕРДЖУЮ", TStyle().Pt(11).Bold());
    T.Text(w * 0.6, 6, w * 0.4, 14, "[Pos]", TStyle().Pt(11));
    T.Line(w * 0.6, 30, w * 0.12);
    TStyle boss = TStyle().Pt(11);
    boss.Align |= frtaDown;
    T.Text(w * 0.73, 20, w * 0.27, 10.5, "[Boss]", boss);
    T.Text(w * 0.6, 32, w * 0.4, 6, "«____» ______________ 20___ р.", TStyle().Pt(11));
    T.Text(0, 41, w, 8, Title, TStyle().Pt(14).Bold().Center());
}

// The head's signature under the schedule.
inline void LeaveScheduleFoot(TTemplate& T) {
    T.Band(btReportSummary, 16);
    T.Signature(8);
}
