// Kadrion: personnel records. It finds its report templates beside itself, whatever folder it is
// started in.
#include "Startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    TakeEndingSignals();
    QApplication app(argc, argv);
    return RunKadrion();
}
