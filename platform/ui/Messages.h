// Window messages: the numbers, the message record and its typed views, virtual-key codes.
// Everything a control reacts to arrives as a TMessage; the Qt bridge (Controls.cpp) makes them.
#pragma once

#include "Types.h"

#include <QString>
#include <cstdint>

// HWND below is only a pointer to this type, so a forward declaration is enough and users of these
// messages need not include the Qt widget headers.
class QWidget;

using UINT = unsigned int;
using WORD = uint16_t;
using DWORD = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
// A window handle is the Qt widget that stands for the window.
using HWND = QWidget*;

// Keeps bits 0-15 only. For example, 0x00120034 gives 0x0034. It takes an unsigned value, so a
// signed LPARAM has to be cast first, as TMessage::LParamLo does.
constexpr WORD LOWORD(uintptr_t v) {
    return WORD(v & 0xFFFF);
}
// Keeps bits 16-31 only. For example, 0x00120034 gives 0x0012. On a 64-bit build, anything above
// bit 31 is dropped.
constexpr WORD HIWORD(uintptr_t v) {
    return WORD((v >> 16) & 0xFFFF);
}
// Each half is cut to 16 bits first, so -1 becomes 0xFFFF. The two halves are joined into 32 bits,
// read as int32_t and sign-extended into LPARAM. For example, MAKELONG(-1, 2) is 0x0002FFFF =
// 196607, and MAKELONG(5, -1) is 0xFFFF0005, which reads as -65531.
constexpr LPARAM MAKELONG(int lo, int hi) {
    return LPARAM(int32_t(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16)));
}
// Same packing as MAKELONG, including the sign extension of a negative high half.
constexpr LPARAM MAKELPARAM(int lo, int hi) {
    return MAKELONG(lo, hi);
}
// Goes through uint32_t, so the result is zero-extended rather than sign-extended. MAKEWPARAM(5,
// -1) is 0x00000000FFFF0005 on a 64-bit build, and HIWORD of it is still 0xFFFF.
constexpr WPARAM MAKEWPARAM(int lo, int hi) {
    return WPARAM(uint32_t(MAKELONG(lo, hi)));
}
// Signed co-ordinates packed in an LPARAM (16 bits each).
constexpr int GET_X_LPARAM(LPARAM l) {
    // The low 16 bits are read as signed. So 0xFFF6 gives -10, a point left of the client origin,
    // and only -32768..32767 can be carried.
    return int16_t(l & 0xFFFF);
}
constexpr int GET_Y_LPARAM(LPARAM l) {
    // The mask is applied after the shift, so a sign-extended LPARAM from MAKELONG(5, -1) still
    // yields 0xFFFF here, which reads as -1.
    return int16_t((l >> 16) & 0xFFFF);
}
// Unpacks both signed halves. PointToLParam followed by this function gives back the same point
// only within the 16-bit range; {70000, 0} comes back as {4464, 0}.
constexpr TPoint SmallPointToPoint(LPARAM l) {
    return TPoint{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
}
// Packs X into the low word and Y into the high word, each cut to 16 bits, the layout that the
// mouse views below read.
constexpr LPARAM PointToLParam(const TPoint& p) {
    return MAKELONG(p.X, p.Y);
}

// ---- window messages ---------------------------------------------------------------------

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_WININICHANGE = 0x001A;
// Has the same number as WM_WININICHANGE. A switch cannot list both as case labels, because the
// compiler rejects the duplicate.
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
// WM_KEYFIRST..WM_KEYLAST (0x0100..0x0108) is the key range. A test Msg >= WM_KEYFIRST && Msg <=
// WM_KEYLAST takes in WM_CHAR, WM_DEADCHAR and the WM_SYS* key messages as well.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// WM_MOUSEFIRST..WM_MOUSELAST is 0x0200..0x020A. A range test does not catch the non-client mouse
// messages (0x00A0..) or WM_MOUSEHOVER and WM_MOUSELEAVE (0x02A1, 0x02A3).
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSELAST = 0x020A;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_MDICREATE = 0x0220;
constexpr UINT WM_MDIDESTROY = 0x0221;
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_MDIRESTORE = 0x0223;
constexpr UINT WM_MDINEXT = 0x0224;
constexpr UINT WM_MDIMAXIMIZE = 0x0225;
constexpr UINT WM_MDITILE = 0x0226;
constexpr UINT WM_MDICASCADE = 0x0227;
constexpr UINT WM_MDIICONARRANGE = 0x0228;
constexpr UINT WM_MDIGETACTIVE = 0x0229;
constexpr UINT WM_MDISETMENU = 0x0230;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_PALETTECHANGED = 0x0311;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT WM_PRINT = 0x0317;
constexpr UINT WM_PRINTCLIENT = 0x0318;
// Numbers from WM_USER and from WM_APP upward are the ranges left for a program's own messages,
// outside the fixed numbers above.
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Edit-control messages the Parts send to the native edits.
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SETRECT = 0x00B3;
constexpr UINT EM_SETRECTNP = 0x00B4;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_SETREADONLY = 0x00CF;

// List-box messages.
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_SETTABSTOPS = 0x0192;
constexpr UINT LB_SETCOLUMNWIDTH = 0x0195;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
// Returned where a list-box answer would otherwise be an index or a count. Because it is negative,
// the answer has to be compared as a signed LRESULT.
constexpr LRESULT LB_ERR = -1;

// ---- the class library's own messages ----------------------------------------------------

constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
constexpr UINT CM_CANCELMODE = CM_BASE + 4;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
constexpr UINT CM_APPKEYDOWN = CM_BASE + 22;
constexpr UINT CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
constexpr UINT CM_ICONCHANGED = CM_BASE + 29;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr UINT CM_INVOKEHELP = CM_BASE + 31;
constexpr UINT CM_WINDOWHOOK = CM_BASE + 32;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr UINT CM_WININICHANGE = CM_BASE + 37;
constexpr UINT CM_FONTCHANGE = CM_BASE + 38;
constexpr UINT CM_TIMECHANGE = CM_BASE + 39;
constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr UINT CM_UIACTIVATE = CM_BASE + 41;
constexpr UINT CM_UIDEACTIVATE = CM_BASE + 42;
constexpr UINT CM_DOCWINDOWACTIVATE = CM_BASE + 43;
constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr UINT CM_GETDATALINK = CM_BASE + 45;
constexpr UINT CM_CHILDKEY = CM_BASE + 46;
constexpr UINT CM_DRAG = CM_BASE + 47;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;
constexpr UINT CM_DIALOGHANDLE = CM_BASE + 49;
constexpr UINT CM_ISTOOLCONTROL = CM_BASE + 50;
constexpr UINT CM_RECREATEWND = CM_BASE + 51;
constexpr UINT CM_INVALIDATE = CM_BASE + 52;
constexpr UINT CM_SYSFONTCHANGED = CM_BASE + 53;
constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
constexpr UINT CM_CHANGED = CM_BASE + 55;
constexpr UINT CM_DOCKCLIENT = CM_BASE + 56;
constexpr UINT CM_UNDOCKCLIENT = CM_BASE + 57;
constexpr UINT CM_FLOAT = CM_BASE + 58;
constexpr UINT CM_BORDERCHANGED = CM_BASE + 59;
constexpr UINT CM_BIDIMODECHANGED = CM_BASE + 60;
constexpr UINT CM_PARENTBIDIMODECHANGED = CM_BASE + 61;
constexpr UINT CM_ALLCHILDRENFLIPPED = CM_BASE + 62;
constexpr UINT CM_ACTIONUPDATE = CM_BASE + 63;
constexpr UINT CM_ACTIONEXECUTE = CM_BASE + 64;
constexpr UINT CM_HINTSHOWPAUSE = CM_BASE + 65;
constexpr UINT CM_DOCKNOTIFICATION = CM_BASE + 66;
constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;
constexpr UINT CM_ISSHORTCUT = CM_BASE + 68;
// Sent to the control Tab (or Shift+Tab) is about to give the keyboard to, before it gets it:
// WParam 1 going forward, 0 going back. A grid starts on the first cell Tab reaches in it.
constexpr UINT CM_TABENTER = CM_BASE + 100;

// Notifications reflected back to the control that caused them.
constexpr UINT CN_BASE = 0xBC00;
// Each CN code is CN_BASE plus the WM code it reflects, so subtracting CN_BASE recovers the
// original. For example, CN_COMMAND is 0xBC00 + 0x0111 = 0xBD11. The largest shown,
// CN_PARENTNOTIFY, is 0xBE10.
constexpr UINT CN_CHARTOITEM = CN_BASE + WM_CHARTOITEM;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_COMPAREITEM = CN_BASE + WM_COMPAREITEM;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_DELETEITEM = CN_BASE + WM_DELETEITEM;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
constexpr UINT CN_PARENTNOTIFY = CN_BASE + WM_PARENTNOTIFY;
constexpr UINT CN_VKEYTOITEM = CN_BASE + WM_VKEYTOITEM;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;

// ---- message parameters ------------------------------------------------------------------

// Mouse-key state in the WParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
// One wheel notch. A WheelDelta of 240 is two notches and -120 is one notch the other way. A
// handler that divides by this value loses any partial notch.
constexpr int WHEEL_DELTA = 120;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_ACTIVATE states.
constexpr WPARAM WA_INACTIVE = 0;
// Compared for equality with the WParam of WM_ACTIVATE. Only WA_INACTIVE means the window is
// losing activation.
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// WM_MOUSEACTIVATE answers.
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// Has the same bit as DLGC_WANTALLKEYS, so a test for either one matches both.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// WM_NCHITTEST answers.
constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;

// Scroll-bar kinds, requests and SCROLLINFO masks.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;
// Each vertical request shares its number with the horizontal one (LINEUP with LINELEFT, TOP with
// LEFT, and so on), so one switch on ScrollCode serves both bars.
constexpr int SB_LINEUP = 0;
constexpr int SB_LINELEFT = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_LINERIGHT = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGELEFT = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_PAGERIGHT = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_LEFT = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_RIGHT = 7;
constexpr int SB_ENDSCROLL = 8;
// SIF_* bits select which TScrollInfo fields are read or written. SIF_ALL is 0x0017 and leaves out
// SIF_DISABLENOSCROLL, so that bit has to be added on its own.
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// The record whose fields fMask selects. cbSize starts at the size of the struct, and a
// default-built record has a zero mask, so it names no field until bits are set.
struct TScrollInfo {
    UINT cbSize = sizeof(TScrollInfo);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    // Unsigned, unlike the positions around it, so mixing it into signed arithmetic with nMax or
    // nPos converts it.
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};
using SCROLLINFO = TScrollInfo;

// Window styles (TCreateParams::Style and ExStyle) and class styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// WS_CAPTION is WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000). A caption test must be (Style &
// WS_CAPTION) == WS_CAPTION, because a plain border alone already gives a nonzero AND.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// Shares 0x00020000 with WS_GROUP, and WS_MAXIMIZEBOX shares 0x00010000 with WS_TABSTOP. A style
// test alone cannot tell each pair apart.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// The WS_EX_* values belong in ExStyle and overlap the numbers of the CS_* class styles below, so
// each flag has to go into the field it was made for.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD CS_VREDRAW = 0x0001;
constexpr DWORD CS_HREDRAW = 0x0002;
constexpr DWORD CS_DBLCLKS = 0x0008;
constexpr DWORD CS_SAVEBITS = 0x0800;
// Edit styles used in CreateParams of the edits.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;

// ShowWindow commands and SetWindowPos flags.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
// SWP_* bits are combined with OR. SWP_NOSIZE | SWP_NOZORDER = 0x0005 moves a window without
// resizing it or changing its stacking.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// WM_SYSCOMMAND requests.
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;
// Alt with a character key: the character is the low word of LParam.
constexpr WPARAM SC_KEYMENU = 0xF100;

// PeekMessage removal flags.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// ---- virtual-key codes -------------------------------------------------------------------

constexpr WORD VK_LBUTTON = 0x01;
constexpr WORD VK_RBUTTON = 0x02;
constexpr WORD VK_CANCEL = 0x03;
constexpr WORD VK_MBUTTON = 0x04;
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_CLEAR = 0x0C;
constexpr WORD VK_RETURN = 0x0D;
// These generic Shift, Ctrl and Alt codes stand for either side of the keyboard. The sided codes
// VK_LSHIFT..VK_RMENU come further down.
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_PAUSE = 0x13;
constexpr WORD VK_CAPITAL = 0x14;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_PRIOR = 0x21;
constexpr WORD VK_NEXT = 0x22;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_SELECT = 0x29;
constexpr WORD VK_PRINT = 0x2A;
constexpr WORD VK_EXECUTE = 0x2B;
constexpr WORD VK_SNAPSHOT = 0x2C;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_HELP = 0x2F;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
constexpr WORD VK_LWIN = 0x5B;
constexpr WORD VK_RWIN = 0x5C;
constexpr WORD VK_APPS = 0x5D;
// The pad digits are consecutive, so VK_NUMPAD0 + n is digit n. For example, 0x65 is the pad's 5,
// and vk - VK_NUMPAD0 recovers the digit.
constexpr WORD VK_NUMPAD0 = 0x60;
constexpr WORD VK_NUMPAD1 = 0x61;
constexpr WORD VK_NUMPAD2 = 0x62;
constexpr WORD VK_NUMPAD3 = 0x63;
constexpr WORD VK_NUMPAD4 = 0x64;
constexpr WORD VK_NUMPAD5 = 0x65;
constexpr WORD VK_NUMPAD6 = 0x66;
constexpr WORD VK_NUMPAD7 = 0x67;
constexpr WORD VK_NUMPAD8 = 0x68;
constexpr WORD VK_NUMPAD9 = 0x69;
// The pad's own operator keys. A '+' on the main row arrives as VK_OEM_PLUS instead, and that
// difference is what the keypad flag of QtKeyToVirtualKey selects.
constexpr WORD VK_MULTIPLY = 0x6A;
constexpr WORD VK_ADD = 0x6B;
constexpr WORD VK_SEPARATOR = 0x6C;
constexpr WORD VK_SUBTRACT = 0x6D;
constexpr WORD VK_DECIMAL = 0x6E;
constexpr WORD VK_DIVIDE = 0x6F;
// F1..F12 are consecutive, so VK_F1 + 4 is VK_F5 (0x74).
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F2 = 0x71;
constexpr WORD VK_F3 = 0x72;
constexpr WORD VK_F4 = 0x73;
constexpr WORD VK_F5 = 0x74;
constexpr WORD VK_F6 = 0x75;
constexpr WORD VK_F7 = 0x76;
constexpr WORD VK_F8 = 0x77;
constexpr WORD VK_F9 = 0x78;
constexpr WORD VK_F10 = 0x79;
constexpr WORD VK_F11 = 0x7A;
constexpr WORD VK_F12 = 0x7B;
constexpr WORD VK_NUMLOCK = 0x90;
constexpr WORD VK_SCROLL = 0x91;
// The sided modifier codes, next to the generic VK_SHIFT, VK_CONTROL and VK_MENU above.
constexpr WORD VK_LSHIFT = 0xA0;
constexpr WORD VK_RSHIFT = 0xA1;
constexpr WORD VK_LCONTROL = 0xA2;
constexpr WORD VK_RCONTROL = 0xA3;
constexpr WORD VK_LMENU = 0xA4;
constexpr WORD VK_RMENU = 0xA5;
// Codes of punctuation keys, taken by key position. Their values all lie at or below 0xE2, well
// under the shortcut modifier bits.
constexpr WORD VK_OEM_1 = 0xBA;
constexpr WORD VK_OEM_PLUS = 0xBB;
constexpr WORD VK_OEM_COMMA = 0xBC;
constexpr WORD VK_OEM_MINUS = 0xBD;
constexpr WORD VK_OEM_PERIOD = 0xBE;
constexpr WORD VK_OEM_2 = 0xBF;
constexpr WORD VK_OEM_3 = 0xC0;
constexpr WORD VK_OEM_4 = 0xDB;
constexpr WORD VK_OEM_5 = 0xDC;
constexpr WORD VK_OEM_6 = 0xDD;
constexpr WORD VK_OEM_7 = 0xDE;
constexpr WORD VK_OEM_102 = 0xE2;

// Key data in the LParam of key messages: repeat count (bits 0-15), scan code (16-23),
// Alt held (bit 29), key was down before (bit 30), key being released (bit 31).
constexpr LPARAM KF_ALTDOWN_BIT = LPARAM(1) << 29;
constexpr LPARAM KF_REPEAT_BIT = LPARAM(1) << 30;
constexpr LPARAM KF_UP_BIT = LPARAM(1) << 31;

// ---- shift state -------------------------------------------------------------------------

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;
// Which button a mouse event concerns. The held state of each button is carried separately as
// ssLeft, ssRight and ssMiddle in TShiftState.
enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Shortcuts: a key code with modifier bits.
using TShortCut = WORD;
// Modifiers take the top three bits of the 16-bit shortcut and the key code takes the low byte.
// Ctrl+S is scCtrl | 'S' = 0x4053, and Ctrl+Shift+F5 is 0x4000 | 0x2000 | 0x74 = 0x6074.
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
// Zero, so no key combination equals it: every key code above is nonzero.
constexpr TShortCut scNone = 0;
TShortCut ShortCut(WORD key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, WORD& key, TShiftState& shift);

// The modifier keys held with a key message (its key data plus the tracked modifiers).
TShiftState KeyDataToShiftState(LPARAM keyData);
// Mouse-message WParam to shift state.
TShiftState KeysToShiftState(WPARAM keys);
// The state of a key as the input events have left it: bit 15 set when down.
int16_t GetKeyState(int vKey);
int16_t GetAsyncKeyState(int vKey);

// ---- the message record and its typed views ----------------------------------------------

struct TMessage {
    // The message number, one of the WM_, EM_, LB_, CM_ or CN_ values above.
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    // The answer to whoever sent the message. It starts at 0, so a handler that writes nothing
    // answers 0.
    LRESULT Result = 0;
    WORD WParamLo() const { return LOWORD(WParam); }
    WORD WParamHi() const { return HIWORD(WParam); }
    // LParam is signed, so it is cast to unsigned before splitting. For LParam = MAKELONG(5, -1),
    // LParamLo is 5 and LParamHi is 0xFFFF.
    WORD LParamLo() const { return LOWORD(uintptr_t(LParam)); }
    WORD LParamHi() const { return HIWORD(uintptr_t(LParam)); }
};

// A queued message as PeekMessage returns it.
struct TMsg {
    // The queued message fields, plus the time and the screen point recorded with it.
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    TPoint pt;
};
using MSG = TMsg;

// Typed views work on the message they were made from; setters write through.
class TWMView {
public:
    // Keeps a reference, not a copy. The view must not outlive the TMessage it was built from, and
    // every read or write goes straight to that message.
    explicit TWMView(TMessage& m) : M(m) {}
    UINT Msg() const { return M.Msg; }
    // Returns a reference, so Result() = MA_NOACTIVATE sets the answer in the underlying message.
    LRESULT& Result() { return M.Result; }
    TMessage& M;
};

// Key messages: WM_KEYDOWN/UP, WM_CHAR, WM_SYS*, CN_KEYDOWN/CN_CHAR, CM_DIALOGKEY/CHAR.
class TWMKey : public TWMView {
public:
    using TWMView::TWMView;
    // Only the low 16 bits of WParam are read, which is enough for a virtual-key code or a 16-bit
    // character.
    WORD CharCode() const { return WORD(M.WParam); }
    // Writes the new code back into the message, so anything later reading the same TMessage sees
    // the replaced key or character.
    void SetCharCode(WORD c) { M.WParam = c; }
    LPARAM KeyData() const { return M.LParam; }
};
using TWMKeyDown = TWMKey;
using TWMKeyUp = TWMKey;
using TWMChar = TWMKey;
using TWMSysKeyDown = TWMKey;
using TWMSysChar = TWMKey;
using TCMDialogKey = TWMKey;
using TCMDialogChar = TWMKey;

// Mouse messages: client co-ordinates in LParam, key state in WParam.
class TWMMouse : public TWMView {
public:
    using TWMView::TWMView;
    // The MK_* bit set; KeysToShiftState turns it into a TShiftState.
    WPARAM Keys() const { return M.WParam; }
    int XPos() const { return GET_X_LPARAM(M.LParam); }
    int YPos() const { return GET_Y_LPARAM(M.LParam); }
    TPoint Pos() const { return SmallPointToPoint(M.LParam); }
    // Writes through into LParam, cutting each co-ordinate to 16 bits, so a later XPos or YPos
    // returns the new point within -32768..32767.
    void SetPos(const TPoint& p) { M.LParam = PointToLParam(p); }
};
using TWMLButtonDown = TWMMouse;
using TWMLButtonUp = TWMMouse;
using TWMLButtonDblClk = TWMMouse;
using TWMRButtonDown = TWMMouse;
using TWMRButtonUp = TWMMouse;
using TWMMouseMove = TWMMouse;
using TWMNCHitTest = TWMMouse;   // screen co-ordinates
using TWMContextMenu = TWMMouse; // screen co-ordinates; (-1,-1) when from the keyboard

// WM_MOUSEWHEEL: keys in the low word of WParam, signed delta in its high word; screen point.
class TWMMouseWheel : public TWMView {
public:
    using TWMView::TWMView;
    // Only the low word, because the high word of the same WParam holds the wheel delta.
    WORD Keys() const { return LOWORD(M.WParam); }
    // The high word is read as signed, so 0xFF88 gives -120, one notch in the negative direction.
    int WheelDelta() const { return int16_t(HIWORD(M.WParam)); }
    int XPos() const { return GET_X_LPARAM(M.LParam); }
    int YPos() const { return GET_Y_LPARAM(M.LParam); }
};

// WM_HSCROLL/WM_VSCROLL: request code, thumb position, scroll-bar control (none for a window bar).
class TWMScroll : public TWMView {
public:
    using TWMView::TWMView;
    // Compared with the SB_* request values. Reading it as signed does not change their range
    // 0..8.
    int ScrollCode() const { return int16_t(LOWORD(M.WParam)); }
    // Signed 16 bits, so only thumb positions in -32768..32767 can travel in the message.
    int Pos() const { return int16_t(HIWORD(M.WParam)); }
    // The pointer is carried as an integer in LParam and cast back. It is meaningful only as long
    // as the widget it named still exists.
    HWND ScrollBar() const { return reinterpret_cast<HWND>(M.LParam); }
};
using TWMHScroll = TWMScroll;
using TWMVScroll = TWMScroll;

// WM_SIZE: kind in WParam, new client width and height in LParam.
class TWMSize : public TWMView {
public:
    using TWMView::TWMView;
    // One of the SIZE_* values, compared for equality.
    int SizeType() const { return int(M.WParam); }
    // Width and height are read unsigned (0..65535), unlike mouse co-ordinates, because a size is
    // never negative.
    int Width() const { return LOWORD(uintptr_t(M.LParam)); }
    int Height() const { return HIWORD(uintptr_t(M.LParam)); }
};

// WM_MOVE: new client origin.
class TWMMove : public TWMView {
public:
    using TWMView::TWMView;
    // Read signed, so a window placed left of or above its parent's origin reports a negative
    // position.
    int XPos() const { return GET_X_LPARAM(M.LParam); }
    int YPos() const { return GET_Y_LPARAM(M.LParam); }
};

// WM_TIMER: the timer id.
class TWMTimer : public TWMView {
public:
    using TWMView::TWMView;
    // The id is the whole WParam, cut to UINT.
    UINT TimerID() const { return UINT(M.WParam); }
};

// WM_SETFOCUS/WM_KILLFOCUS: the window losing or getting the focus.
class TWMSetFocus : public TWMView {
public:
    using TWMView::TWMView;
    // The other window involved in the focus change, carried as a pointer in WParam.
    HWND FocusedWnd() const { return reinterpret_cast<HWND>(M.WParam); }
};
using TWMKillFocus = TWMSetFocus;

// WM_SETCURSOR: window under the mouse, hit-test code and mouse message.
class TWMSetCursor : public TWMView {
public:
    using TWMView::TWMView;
    // The window under the mouse, taken from WParam.
    HWND CursorWnd() const { return reinterpret_cast<HWND>(M.WParam); }
    // Read signed so that negative hit-test codes survive: HTERROR arrives as 0xFFFE and comes
    // back as -2.
    int HitTest() const { return int16_t(LOWORD(uintptr_t(M.LParam))); }
    // The mouse message that caused the cursor query, such as WM_LBUTTONDOWN (0x0201), which fits
    // in the high word.
    WORD MouseMsg() const { return HIWORD(uintptr_t(M.LParam)); }
};

// CM_MOUSEENTER/LEAVE and CM_CANCELMODE/CM_ENTER/CM_EXIT carry a control in LParam.
class TControl;
class TCMControl : public TWMView {
public:
    using TWMView::TWMView;
    // The control is carried as a pointer in LParam and cast back; the view does no check on it.
    TControl* Control() const { return reinterpret_cast<TControl*>(M.LParam); }
};
using TCMCancelMode = TCMControl;
using TCMMouseEnter = TCMControl;
using TCMMouseLeave = TCMControl;

// WM_GETMINMAXINFO: the sizes a window may take.
struct TMinMaxInfo {
    // Each field is a width and height pair held as a TPoint. A handler changes the values in
    // place to limit how far the window can be sized.
    TPoint ptReserved;
    TPoint ptMaxSize;
    TPoint ptMaxPosition;
    TPoint ptMinTrackSize;
    TPoint ptMaxTrackSize;
};
class TWMGetMinMaxInfo : public TWMView {
public:
    using TWMView::TWMView;
    // Points at the sender's own record, so a handler edits it through this pointer rather than
    // answering in Result.
    TMinMaxInfo* MinMaxInfo() const { return reinterpret_cast<TMinMaxInfo*>(M.LParam); }
};

// The WParam of a key message from a Qt key code (the layout-independent VK of the key),
// and the Qt key for a VK (for synthesising key events). Keypad: the key is on the numeric
// pad (Qt's keypad modifier), where +, -, * and / have keys of their own (VK_ADD ...).
WORD QtKeyToVirtualKey(int qtKey, const QString& text, bool keypad = false);
// The character the same key types in the other of the two layouts (US and Ukrainian): 'P' for
// 'з', 'Ї' for ']'; upper case, null when the key has none.
QChar OtherLayoutChar(QChar Ch);
// Maps a VK code to a Qt key code, for building key events from VK values.
int VirtualKeyToQtKey(WORD vk);
