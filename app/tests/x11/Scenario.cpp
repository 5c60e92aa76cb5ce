/*
 * Helpers the X11 scenarios share: predicates that read Qt's widget tree and the program's forms
 * to tell whether a menu, message box, modal form, progress window, preview, list or calendar is
 * up, and actions that turn a control's geometry into a point for X11ClickAt or X11::Click. The
 * predicates return false or nullptr when the thing sought is absent, so a step's check can simply
 * be polled until it holds. Many helpers reach the global forms CardForm, PreviewForm, MainForm
 * and DM directly and so expect those to exist when called.
 */
#include "Scenario.h"

#include "CardUnit.h"
#include "Connection.h"
#include "DMUnit.h"
#include "FR_Class.h"
#include "FR_PrDlg.h"
#include "FR_Progr.h"
#include "FR_Var.h"
#include "FR_View.h"
#include "FillDb.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "PickDate.h"
#include "PreviewUnit.h"
#include "PrivateServer.h"
#include "RxLookup.h"
#include "Schema.h"
#include "ToolEdit.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QWindow>

QMenu* ShownMenu() {
    // The cast fails for any popup that is not a QMenu, such as a combo's list, and a popup that
    // is not visible counts as none.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible() ? menu : nullptr;
}

bool MenuShown() {
    return ShownMenu() != nullptr;
}

bool MenuWith(const QString& Text) {
    // Only the top shown menu is searched, not its submenus; the action text before the first tab,
    // where Qt keeps the shortcut, is compared with every '&' removed, so "&Календар\tF5" matches
    // "Календар".
    QMenu* menu = ShownMenu();
    if (!menu) return false;
    for (QAction* a : menu->actions())
        if (a->text().section(u'\t', 0, 0).remove(u'&') == Text) return true;
    return false;
}

bool MessageBoxShown(const QString& Start) {
    // Only the active modal widget is looked at, so a message box under another modal window is
    // not found; the match is a prefix of the box's main text.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() && box->text().startsWith(Start);
}

void ClickMessageBoxButton(const QString& Text) {
    // Every button whose text matches is clicked at its centre in its own coordinates; with no
    // modal message box, or no such button, nothing is clicked and the step's check has to notice.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    for (QAbstractButton* b : box->buttons())
        if (b->text().remove(u'&') == Text) X11::Click(b, b->rect().center());
}

bool ModalShown(TCustomForm* F) {
    // All three must hold, so a modal form stops counting as shown as soon as another window, such
    // as a message box over it, becomes the active one.
    return F && F->GetFormState().Contains(fsModal) && F->GetHandle()->isVisible() &&
           F->GetHandle()->isActiveWindow();
}

TfrPrintForm* PrintDialog() {
    // FindControl maps the modal Qt widget back to its control; the dynamic_cast gives nullptr
    // when that modal window is some other form.
    QWidget* w = QApplication::activeModalWidget();
    return w ? dynamic_cast<TfrPrintForm*>(FindControl(w)) : nullptr;
}

TfrProgressForm* ShownProgress() {
    // Forms are scanned in the Screen's order and the first visible progress form is returned, so
    // a progress form that exists but is hidden is passed over.
    for (int i = 0; i < Screen->GetFormCount(); ++i)
        if (auto* f = dynamic_cast<TfrProgressForm*>(Screen->GetForms(i)))
            if (f->GetHandle()->isVisible()) return f;
    return nullptr;
}

bool CardShown() {
    // The query must be open as well, so a check polling this keeps waiting while the window is up
    // without its data.
    return CardForm && CardForm->GetHandle()->isVisible() && DM->IBQuery->GetActive();
}

std::vector<TX11Step> OpenCards() {
    return {{"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
            {"return opens the cards", [] { MenuKeys("Return"); }, CardShown, true}};
}

void ClickCardTab(int Index) {
    // TabRect is in PageControl1's coordinates, so a tab spanning 10..90 by 0..20 is clicked at
    // (50, 10) on that control.
    const TRect r = CardForm->PageControl1->TabRect(Index);
    X11ClickAt(CardForm->PageControl1, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

QString ListNumberAtRow(int Row) {
    // Row is 1-based while the data link's active record is 0-based, so row 1 reads record 0; the
    // active record is moved only to read TAB from the query and is then put back as it was.
    TGridDataLinkEh* link = CardForm->DBGridEh1->GetDataLink();
    const int was = link->GetActiveRecord();
    link->SetActiveRecord(Row - 1);
    const QString tab = FieldText(DM->IBQuery, "TAB");
    link->SetActiveRecord(was);
    return tab;
}

TWinControl* CardControl(const char* Field) {
    // The static_cast takes whatever FieldControl returns, nullptr included, as a windowed
    // control.
    return static_cast<TWinControl*>(CardForm->FieldControl(QString::fromLatin1(Field)));
}

void ClickCell(TDBGridEh* G, int Col, int Row) {
    // CellRect counts the indicator column and the title row, so the first data cell is (1, 1).
    const TRect r = G->CellRect(Col, Row);
    X11ClickAt(G, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

std::vector<TX11Step> Join(std::initializer_list<std::vector<TX11Step>> Parts) {
    // Parts are appended in the order listed with duplicates kept: a part of two steps and one of
    // three give five, the first part's before the second's.
    std::vector<TX11Step> out;
    for (const std::vector<TX11Step>& p : Parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

bool ProgramOnServer(TPrivateServer& Server, int Employees) {
    // The order matters: the old connection is dropped before the server globals are rewritten,
    // the connection string is built from them and given to the database, kadry.fdb is created in
    // the server's folder, and only then is it connected and filled. A failed connection returns
    // false with nothing filled.
    DisconnectDatabase();
    TypeSvr = 1;
    NameSvr = Server.Name();
    PathFileSvr = Server.Folder() + QStringLiteral("/kadry.fdb");
    UserNameSvr = TPrivateServer::Officer();
    PasswordSvr = Server.OfficerPassword();
    FullNameSvr = FormConnectionString();
    DM->Database->SetDatabaseName(FullNameSvr);
    CreateNewBase();
    if (!ConnectDatabase()) return false;
    FillDatabase(TEmployeeGenerator::Directories(),
                 TEmployeeGenerator(5, EncodeDate(2024, 3, 1)).Employees(Employees));
    return DM->Database->GetConnected();
}

bool InsertReadyIn(TCustomForm* F) {
    // The active control's parent form must be F itself, so focus in another form, or none at all,
    // gives false even with AInsert enabled.
    TWinControl* focused = Screen->GetActiveControl();
    return focused && GetParentForm(focused) == F && DM->AInsert->GetEnabled();
}

void ClickToolButton(int Index) {
    // The buttons are drawn on ToolBar2, so the click goes to the bar at the centre of the button
    // with this index.
    ClickButtonOn(MainForm->ToolBar2, MainForm->ToolBar2->GetButtons(Index));
}

QString FieldText(TDataSet* D, const char* Name) {
    return D->FieldByName(QString::fromLatin1(Name))->GetAsString();
}

bool ListShown(TRxDBLookupCombo* C) {
    // The native window must exist and be exposed by the window system, not only be visible as a
    // widget, before the list counts as shown; the windowHandle test keeps isExposed from being
    // called on null.
    if (!C->GetListVisible()) return false;
    QWidget* list = C->GetDataList()->GetHandle();
    return list->isVisible() && list->windowHandle() && list->windowHandle()->isExposed();
}

bool CalendarShown(TCustomDateEdit* E) {
    // The edit's flag and the popup's Qt widget must agree, so a popup flagged open but not yet
    // visible gives false.
    return E->GetPopupVisible() && E->GetPopup()->GetHandle()->isVisible();
}

void ClickDay(TCustomDateEdit* E, int Day) {
    TLocCalendar* cal = static_cast<TPopupCalendar*>(E->GetPopup())->GetCalendar();
    // Rows 1 to 6 and columns 0 to 6 are searched, row 0 left out; the first cell whose DayOfCell
    // is Day is clicked at its centre, and a day not found leaves nothing clicked.
    for (int r = 1; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            if (cal->DayOfCell(c, r) == Day) {
                const TRect cr = cal->CellRect(c, r);
                X11ClickAt(cal, (cr.Left + cr.Right) / 2, (cr.Top + cr.Bottom) / 2);
                return;
            }
}

QString PreviewText() {
    QStringList out;
    TfrEMFPages* pages = PreviewForm->frPreview1->Window()->Pages.get();
    // Page i is prepared with ObjectsToPage(i) before its objects are read; pages and then objects
    // are walked in order, every memo giving one line with its QChar(1) characters removed and
    // trimmed, so an empty memo still gives an empty line.
    for (int i = 0; i < pages->Count(); ++i) {
        pages->ObjectsToPage(i);
        TfrPage* p = (*pages)[i]->Page.get();
        for (int k = 0; k < p->Objects.Count(); ++k)
            out << p->GetObject(k)->Memo.GetText().remove(QChar(1)).trimmed();
    }
    return out.join(u'\n');
}

void ClickPreviewButton(TfrSpeedButton* B) {
    ClickButtonOn(PreviewForm->Panel1, B);
}

void ClickMiddle(TWinControl* C) {
    X11ClickAt(C, C->GetWidth() / 2, C->GetHeight() / 2);
}

void ClickButtonOn(TWinControl* Bar, TControl* Button) {
    // Button's Left and Top are in Bar's coordinates: a button at 40,2 sized 24 by 22 is clicked
    // at (52, 13) on Bar.
    X11ClickAt(Bar, Button->GetLeft() + Button->GetWidth() / 2,
               Button->GetTop() + Button->GetHeight() / 2);
}

void FocusByClick(TWinControl* C) {
    // The click lands 10 pixels in from the top-left corner, then WaitFor polls until C reports
    // the focus.
    X11ClickAt(C, 10, 10);
    X11::WaitFor([C] { return C->Focused(); });
}

void Shot(const char* Name) {
    // Flush comes first so the screenshot is taken only after the pending X requests are done.
    X11::Flush();
    X11::Screenshot(QString::fromLatin1(Name));
}

QString ReportVariable(const char* Name) {
    return frVariables().GetVariable(QString::fromLatin1(Name)).AsString();
}

bool PreviewOf(const char* Template) {
    // Only the template's file name is compared, not its folder, and at least one page must have
    // been built.
    return ModalShown(PreviewForm) && PreviewForm->frPreview1->AllPages() >= 1 &&
           QFileInfo(DM->frReport1->FileName).fileName() == QString::fromLatin1(Template);
}

TX11Step ClosePreview() {
    return {"escape closes the preview",
            [] { X11::KeyClosing(QStringLiteral("Escape"), [] { return !PreviewForm; }); },
            [] { return !PreviewForm; }};
}

QString DateKeys(const QString& Date) {
    QStringList keys;
    // Each character is mapped on its own: '.' and ',' to xdotool's names, anything else as
    // itself, joined by single spaces; an empty date gives an empty string.
    for (QChar c : Date)
        keys << (c == u'.'   ? QStringLiteral("period")
                 : c == u',' ? QStringLiteral("comma")
                             : QString(c));
    return keys.join(u' ');
}
