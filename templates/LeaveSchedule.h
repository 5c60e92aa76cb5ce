// The two leave schedules share their head: the organisation, the head's approval in the
// upper right corner and the title.
#pragma once

#include "TemplateKit.h"

// The organisation on the left and "ЗАТВЕРДЖУЮ" with the head's position on the right, each in
// as many lines as it takes; below them the rule for the signature with the head's name, whose
// last line stands on the rule, then the date to fill in and the title. Each part is a band of
// its own chained below the one before, so that a long name pushes what follows down.
inline void LeaveScheduleHead(TTemplate& T, const QString& Title) {
    const double w = T.Width();
    T.Band(btReportTitle, 13)->Flags |= flStretched;
    T.Text(0, 0, w * 0.5, 6, "[Org]", TStyle().Pt(11).Bold().Stretched());
    T.Text(w * 0.6, 0, w * 0.4, 6, "ЗАТВЕРДЖУЮ", TStyle().Pt(11).Bold());
    T.Text(w * 0.6, 6, w * 0.4, 6, "[Pos]", TStyle().Pt(11).Stretched());
    T.Child(8);
    TStyle rule = TStyle().Stretched();
    rule.Frame = frftBottom;
    T.Text(w * 0.6, 0, w * 0.12, 7.5, QString(), rule);
    TStyle boss = TStyle().Pt(11).Stretched();
    boss.Align |= frtaDown;
    T.Text(w * 0.73, 2, w * 0.27, 6, "[Boss]", boss);
    T.Child(18);
    T.Text(w * 0.6, 2, w * 0.4, 6, "«____» ______________ 20___ р.", TStyle().Pt(11));
    T.Text(0, 10, w, 8, Title, TStyle().Pt(14).Bold().Center());
}

// The head's signature under the schedule.
inline void LeaveScheduleFoot(TTemplate& T) {
    T.Band(btReportSummary, 16);
    T.Signature(8);
}
