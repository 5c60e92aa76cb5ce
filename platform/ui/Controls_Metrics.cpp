// System metrics: sizes of the screen's elements, the work area, the double-click time.
#include "Controls.h"
#include "Forms.h"
#include "UiInternal.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyleHints>

// Answers GetSystemMetrics queries from a switch: the screen and full-screen sizes and the largest
// tracking size come from Screen, every other listed index returns a fixed value, and any other
// index returns 0. GetWorkArea passes Screen's work area through, and GetDoubleClickTime asks Qt
// for its interval when a GUI application object exists.
int GetSystemMetrics(int Index) {
    switch (Index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
        return Screen->GetWidth();
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
        return Screen->GetHeight();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVSCROLL:
        return 16;
    case SM_CYCAPTION:
        return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CYMENU:
        return 19;
    case SM_CXMIN:
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK:
        return 27;
    case SM_CXMAXTRACK:
        // The largest tracking size is the screen plus one sizing frame on each side, found by
        // calling back into this switch; a 1920-pixel-wide screen gives 1920 + 2 * 4 = 1928.
        return Screen->GetWidth() + 2 * GetSystemMetrics(SM_CXFRAME);
    case SM_CYMAXTRACK:
        return Screen->GetHeight() + 2 * GetSystemMetrics(SM_CYFRAME);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    default:
        return 0;
    }
}

TRect GetWorkArea() {
    return Screen->GetWorkAreaRect();
}

// Qt's style hints are only read when the running application object is a QGuiApplication;
// otherwise a fixed 500 is returned, in the same milliseconds Qt's interval uses.
UINT GetDoubleClickTime() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? UINT(QGuiApplication::styleHints()->mouseDoubleClickInterval())
               : 500u;
}
