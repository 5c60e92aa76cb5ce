// The process tests' executable is also the program: started with "--at <state>" it runs the
// program as main.cpp does (RunKadrion), and once its message loop runs brings it into that
// state as a user would have (the card window open, a surname typed and not saved, a report
// half built), then writes "ready" on its standard output. In the report's state the build
// waits at its first band until a line comes on standard input, so that a signal sent meanwhile
// arrives while the report is being built. Its pauses (the splash window's) take no time.
// Without "--at" the tests run.
#include "CardUnit.h"
#include "Clock.h"
#include "Dates.h"
#include "DMUnit.h"
#include "FR_Class.h"
#include "MainUnit.h"
#include "ProgramAt.h"
#include "Startup.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The machine's time, but a pause only moves the tick count on.
class TNoPauseClock : public TSystemClock {
public:
    uint64_t TickCount() override { return TSystemClock::TickCount() + skipped; }
    void Sleep(uint32_t ms) override { skipped += ms; }

private:
    uint64_t skipped = 0;
};

void ready() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

// Waits for a line on standard input (the test's word that the signal was sent).
void awaitWord() {
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
    }
}

void bringInto(TProgramState State) {
    if (State == psIdle) return ready();
    if (State == psReport) {
        bool waited = false;
        DM->frReport1->OnBeginBand = [waited](TfrBand*) mutable {
            if (waited) return;
            waited = true;
            ready();
            awaitWord();
        };
        MainForm->N31Click(nullptr); // "Графік відпусток"
        return;
    }
    MainForm->N2Click(nullptr); // "Особові картки"
    if (State == psPosted) {
        // a field changed and posted, then a new appointment posted under the card
        DM->IBQuery->First();
        DM->IBQuery->Edit();
        DM->IBQuery->FieldByName(QStringLiteral("BPLACE"))
            ->SetAsString(QString::fromLatin1(PostedPlace));
        DM->IBQuery->Post();
        DM->IBnazn->Append();
        DM->IBnazn->FieldByName(QStringLiteral("NAZ_DATE"))->SetAsDateTime(EncodeDate(2099, 12, 1));
        DM->IBnazn->FieldByName(QStringLiteral("KODP_4"))
            ->SetAsString(DM->IBpodr->FieldByName(QStringLiteral("KODP"))->GetAsString());
        DM->IBnazn->FieldByName(QStringLiteral("CPROF_3"))
            ->SetAsString(DM->IBprof->FieldByName(QStringLiteral("CODPROF"))->GetAsString());
        DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString(QStringLiteral("7700"));
        DM->IBnazn->Post();
    }
    if (State == psEdit || State == psPosted) {
        DM->IBQuery->Edit();
        DM->IBQuery->FieldByName(QStringLiteral("FAMILY"))
            ->SetAsString(State == psEdit ? QStringLiteral("Нове")
                                          : QString::fromLatin1(TypedFamily));
    }
    ready();
}

} // namespace

const char* ProgramStateName(TProgramState State) {
    switch (State) {
    case psIdle:
        return "Idle";
    case psCard:
        return "CardWindow";
    case psEdit:
        return "EditPending";
    case psReport:
        return "ReportBuilding";
    case psPosted:
        return "PostsMade";
    }
    return "";
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--at") == 0) {
        TProgramState state = psIdle;
        for (TProgramState s : {psIdle, psCard, psEdit, psReport, psPosted})
            if (std::strcmp(argv[2], ProgramStateName(s)) == 0) state = s;
        TakeEndingSignals();
        QApplication app(argc, argv);
        TNoPauseClock clock;
        TClockSwap swap(&clock);
        return RunKadrion([state] { bringInto(state); });
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
