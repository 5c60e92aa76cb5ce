// The user-interaction service: the Qt dialogs and the scripted one for tests.
#include "Dialogs.h"

#include "Forms.h"
#include "PageSetupDlg.h"
#include "ToolkitDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

// ---- captions and buttons, in the language of the user interface ---------------------------

QString MsgDlgTypeCaption(TMsgDlgType Type) {
    // Any type without its own caption, such as the mtCustom that ShowMessage passes, falls back
    // to the application's title.
    switch (Type) {
    case mtWarning:
        return QStringLiteral("Попередження");
    case mtError:
        return QStringLiteral("Помилка");
    case mtInformation:
        return QStringLiteral("Інформація");
    case mtConfirmation:
        return QStringLiteral("Підтвердження");
    default:
        return Application->GetTitle();
    }
}

QString MsgDlgButtonCaption(TMsgDlgBtn Button) {
    // The '&' marks the letter Qt underlines as the button's shortcut; OK and Cancel have none. A
    // value outside these cases gives an empty caption.
    switch (Button) {
    case mbYes:
        return QStringLiteral("&Так");
    case mbNo:
        return QStringLiteral("&Ні");
    case mbOK:
        return QStringLiteral("OK");
    case mbCancel:
        return QStringLiteral("Скасувати");
    case mbAbort:
        return QStringLiteral("&Перервати");
    case mbRetry:
        return QStringLiteral("&Повторити");
    case mbIgnore:
        return QStringLiteral("&Пропустити");
    case mbAll:
        return QStringLiteral("&Усі");
    case mbNoToAll:
        return QStringLiteral("Н&і для всіх");
    case mbYesToAll:
        return QStringLiteral("Так для &всіх");
    case mbHelp:
        return QStringLiteral("&Довідка");
    }
    return QString();
}

// Help has no modal result of its own, so a box closed by its Help button reports mrNone, the same
// as a value outside these cases.
TModalResult MsgDlgButtonResult(TMsgDlgBtn Button) {
    switch (Button) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    case mbAll:
        return mrAll;
    case mbNoToAll:
        return mrNoToAll;
    case mbYesToAll:
        return mrYesToAll;
    case mbHelp:
        return mrNone;
    }
    return mrNone;
}

// Only the button-type bits of the Win32-style flags count here. MB_OK and any unlisted type give
// OK alone, so the list is never empty. The order matters, because MessageBox's default-button
// bits index into it: MB_YESNOCANCEL with MB_DEFBUTTON2 makes No the default.
std::vector<TMsgDlgBtn> MessageBoxButtons(int Flags) {
    switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {mbOK, mbCancel};
    case MB_ABORTRETRYIGNORE:
        return {mbAbort, mbRetry, mbIgnore};
    case MB_YESNOCANCEL:
        return {mbYes, mbNo, mbCancel};
    case MB_YESNO:
        return {mbYes, mbNo};
    case MB_RETRYCANCEL:
        return {mbRetry, mbCancel};
    default:
        return {mbOK};
    }
}

namespace {
// The buttons come out in enum order from mbYes to mbHelp, whatever order the set was built in.
// That order decides where each button stands in the box and which one counts as first.
std::vector<TMsgDlgBtn> buttonsOf(TMsgDlgButtons B) {
    std::vector<TMsgDlgBtn> v;
    for (int i = mbYes; i <= mbHelp; ++i)
        if (B.Contains(TMsgDlgBtn(i))) v.push_back(TMsgDlgBtn(i));
    return v;
}

// When no window is active and the main form has no handle yet, the box has no parent and stands
// as a top-level window of its own.
QWidget* dialogParent() {
    // a window being hidden (the wait window after long work) may still hold the focus
    if (HWND h = GetActiveWindow(); h && h->isVisible()) return h;
    if (TCustomForm* f = Application->GetMainForm())
        if (f->HandleAllocated()) return f->GetHandle();
    return nullptr;
}

// Turns "Text files (*.txt)|*.txt|All (*.*)|*.*" into Qt's ";;" list.
QStringList qtFilters(const QString& Filter) {
    // Parts are taken in description/pattern pairs, and an unpaired last part is dropped. "Text
    // files (*.txt)|*.txt;*.log" becomes "Text files (*.txt *.log)": the description's own bracket
    // is cut and the real patterns are put in its place. An empty Filter yields no pairs and so an
    // empty list.
    QStringList parts = Filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        QString pats = parts[i + 1];
        pats.replace(u';', u' ');
        if (desc.contains(u'('))
            out << desc.left(desc.indexOf(u'(')).trimmed() + QStringLiteral(" (") + pats + u')';
        else
            out << desc + QStringLiteral(" (") + pats + u')';
    }
    return out;
}

// Adds the buttons (Cancel and No reject, the others accept), makes the Default-th one (when in
// range) the default, runs the box and answers the clicked button's result, or NoChoice when
// the box was closed otherwise. Escape presses Cancel, else No, else OK (when there).
int runMessageBox(QMessageBox& Box, const std::vector<TMsgDlgBtn>& Buttons, int Default,
                  int NoChoice) {
    // made[i] is the Qt button for Buttons[i]. The default, the escape button and the answer all
    // depend on this pairing by index.
    std::vector<QAbstractButton*> made;
    for (TMsgDlgBtn b : Buttons)
        made.push_back(Box.addButton(MsgDlgButtonCaption(b), b == mbCancel || b == mbNo
                                                                 ? QMessageBox::RejectRole
                                                                 : QMessageBox::AcceptRole));
    // A Default out of range, such as the -1 that MessageDlg passes, leaves the choice of default
    // to Qt. The cast holds because addButton with a text creates a push button.
    if (Default >= 0 && Default < int(made.size()))
        Box.setDefaultButton(static_cast<QPushButton*>(made[size_t(Default)]));
    // The first of Cancel, No and OK found in the list becomes the escape button. For
    // Abort/Retry/Ignore none of them is present, so no escape button is set.
    for (TMsgDlgBtn escape : {mbCancel, mbNo, mbOK}) {
        auto at = std::find(Buttons.begin(), Buttons.end(), escape);
        if (at != Buttons.end()) {
            Box.setEscapeButton(made[size_t(at - Buttons.begin())]);
            break;
        }
    }
    // A box that comes up in the middle of a click (a question asked as a list moves) takes the
    // button's release: the control that held the mouse lets it go now, or the next click
    // anywhere would go to it.
    CancelCapture();
    // exec runs a nested event loop and returns only once the box is closed.
    Box.exec();
    // the keyboard goes back to the window the box stood over, also when the window manager
    // has given it to none
    if (!QApplication::activeWindow())
        if (QWidget* back = Box.parentWidget(); back && back->isVisible()) back->activateWindow();
    // The clicked Qt button is matched back to its TMsgDlgBtn through the shared index.
    for (size_t i = 0; i < made.size(); ++i)
        if (Box.clickedButton() == made[i]) return MsgDlgButtonResult(Buttons[i]);
    return NoChoice;
}

// A combo box of Items with Index chosen, as a labelled row of Form.
QComboBox* addComboRow(QDialog& Dlg, QFormLayout* Form, const QString& Label,
                       const QStringList& Items, int Index) {
    // The combo is parented to Dlg, so it is destroyed together with the dialog that lives on the
    // caller's stack.
    auto* combo = new QComboBox(&Dlg);
    combo->addItems(Items);
    combo->setCurrentIndex(Index);
    Form->addRow(Label, combo);
    return combo;
}

// The number of copies (at least 1) as a labelled row of Form.
QSpinBox* addCopiesRow(QDialog& Dlg, QFormLayout* Form, int Copies) {
    // Copies below 1 are raised to 1. QSpinBox itself clamps anything above 999.
    auto* copies = new QSpinBox(&Dlg);
    copies->setRange(1, 999);
    copies->setValue(std::max(1, Copies));
    Form->addRow(QStringLiteral("Кі&лькість копій:"), copies);
    return copies;
}

// Ends Form with OK and Cancel and runs the dialog; true when it was accepted.
bool execWithOkCancel(QDialog& Dlg, QFormLayout* Form) {
    // OK is the default button, so Enter accepts the dialog. Both buttons route through the
    // dialog's accept and reject slots, so exec's result tells which one was pressed.
    auto* buttons = new QDialogButtonBox(&Dlg);
    buttons->addButton(MsgDlgButtonCaption(mbOK), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(MsgDlgButtonCaption(mbCancel), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &Dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &Dlg, &QDialog::reject);
    Form->addRow(buttons);
    // The mouse capture is dropped for the same reason as in runMessageBox.
    CancelCapture();
    return Dlg.exec() == QDialog::Accepted;
}
} // namespace

// ---- the Qt service
// ----------------------------------------------------------------------------------

int TQtUserInteraction::MessageBox(const QString& Text, const QString& Caption, int Flags) {
    // The Win32 icon bits pick the Qt icon, and any other value shows no icon.
    QMessageBox box(dialogParent());
    box.setWindowTitle(Caption);
    box.setText(Text);
    switch (Flags & MB_ICONMASK) {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    // The default-button bits shifted down by 8 give an index: MB_DEFBUTTON2 (0x100) gives 1, the
    // second button. Closing without a choice answers IDCANCEL.
    return runMessageBox(box, MessageBoxButtons(Flags), (Flags & MB_DEFMASK) >> 8, IDCANCEL);
}

TModalResult TQtUserInteraction::MessageDlg(const QString& Text, const QString& Caption,
                                            TMsgDlgType Type, TMsgDlgButtons Buttons, int HelpCtx) {
    // No default is passed (-1), so Qt chooses one. A close without a button answers mrCancel.
    QMessageBox box(dialogParent());
    box.setWindowTitle(Caption);
    box.setText(Text);
    switch (Type) {
    case mtWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case mtError:
        box.setIcon(QMessageBox::Critical);
        break;
    case mtInformation:
        box.setIcon(QMessageBox::Information);
        break;
    case mtConfirmation:
        box.setIcon(QMessageBox::Question);
        break;
    default:
        break;
    }
    return runMessageBox(box, buttonsOf(Buttons), -1, mrCancel);
}

bool TQtUserInteraction::FileDialog(TFileDialogRequest& Request) {
    // The dialog opens in InitialDir, which ExecuteFileDialog fills in when it is empty.
    QFileDialog dlg(dialogParent(), Request.Title, Request.InitialDir);
    dlg.setAcceptMode(Request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QStringList filters = qtFilters(Request.Filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // FilterIndex is 1-based and clamped into range. With two filters, 0 selects the first and
        // 5 selects the second.
        int idx = std::clamp(Request.FilterIndex, 1, int(filters.size())) - 1;
        dlg.selectNameFilter(filters[idx]);
    }
    if (!Request.FileName.isEmpty()) dlg.selectFile(Request.FileName);
    if (!Request.DefaultExt.isEmpty()) dlg.setDefaultSuffix(Request.DefaultExt);
    // A save dialog takes any name. An open dialog allows several files, or only an existing one,
    // depending on the options; otherwise Qt's own mode stays.
    if (Request.Save)
        dlg.setFileMode(QFileDialog::AnyFile);
    else if (Request.Options.Contains(ofAllowMultiSelect))
        dlg.setFileMode(QFileDialog::ExistingFiles);
    else if (Request.Options.Contains(ofFileMustExist))
        dlg.setFileMode(QFileDialog::ExistingFile);
    // Qt asks before overwriting unless told otherwise, so the prompt is turned off unless
    // ofOverwritePrompt is set.
    if (!Request.Options.Contains(ofOverwritePrompt))
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    // The names as a list: the detail columns' size units, folder and file kinds come from the
    // toolkit and the system in English whatever the catalogue, and the columns cut them.
    dlg.setViewMode(QFileDialog::List);
    CancelCapture();
    // On rejection the request is left exactly as it came in.
    if (dlg.exec() != QDialog::Accepted) return false;
    Request.Files = dlg.selectedFiles();
    Request.FileName = Request.Files.isEmpty() ? QString() : Request.Files.first();
    // The chosen filter is written back as a 1-based index. A filter not found in the list leaves
    // the old index.
    int fi = filters.indexOf(dlg.selectedNameFilter());
    if (fi >= 0) Request.FilterIndex = fi + 1;
    return true;
}

bool TQtUserInteraction::InputQuery(const QString& Caption, const QString& Prompt, QString& Value) {
    // On cancel Value keeps what it held, and the function returns false.
    bool ok = false;
    QString v =
        QInputDialog::getText(dialogParent(), Caption, Prompt, QLineEdit::Normal, Value, &ok);
    if (ok) Value = v;
    return ok;
}

bool TQtUserInteraction::PrintDialog(TPrintDialogRequest& Request) {
    // The widgets are parented to dlg and read back only after it is accepted, so a cancel changes
    // nothing in Request.
    QDialog dlg(dialogParent());
    dlg.setWindowTitle(QStringLiteral("Друк"));
    dlg.setMinimumWidth(400); // room for the title and the printer names
    auto* form = new QFormLayout(&dlg);
    QComboBox* printer =
        addComboRow(dlg, form, QStringLiteral("&Принтер:"), Request.Printers, Request.PrinterIndex);
    auto* all = new QRadioButton(QStringLiteral("&Усі сторінки"), &dlg);
    auto* range = new QRadioButton(QStringLiteral("&Сторінки"), &dlg);
    auto* from = new QSpinBox(&dlg);
    auto* to = new QSpinBox(&dlg);
    // A MaxPage of 0 or less is taken as no known last page, and 9999 becomes the upper bound for
    // both spin boxes.
    int lo = Request.MinPage, hi = Request.MaxPage > 0 ? Request.MaxPage : 9999;
    from->setRange(lo, hi);
    to->setRange(lo, hi);
    // setValue clamps to the range just set. A FromPage of 0 with MinPage 1 shows 1.
    from->setValue(Request.FromPage);
    to->setValue(Request.ToPage);
    (Request.PrintRange == 2 ? range : all)->setChecked(true);
    auto* pages = new QHBoxLayout;
    pages->addWidget(range);
    pages->addWidget(from);
    pages->addWidget(to);
    form->addRow(all);
    form->addRow(pages);
    QSpinBox* copies = addCopiesRow(dlg, form, Request.Copies);
    auto* collate = new QCheckBox(QStringLiteral("&Розібрати за копіями"), &dlg);
    collate->setChecked(Request.Collate);
    form->addRow(collate);
    if (!execWithOkCancel(dlg, form)) return false;
    Request.PrinterIndex = printer->currentIndex();
    // Only 2 or 0 is written back, whatever value came in.
    Request.PrintRange = range->isChecked() ? 2 : 0;
    Request.FromPage = from->value();
    Request.ToPage = to->value();
    Request.Copies = copies->value();
    Request.Collate = collate->isChecked();
    return true;
}

bool TQtUserInteraction::PrinterSetupDialog(TPrinterSetupRequest& Request) {
    QDialog dlg(dialogParent());
    dlg.setWindowTitle(QStringLiteral("Налаштування друку"));
    dlg.setMinimumWidth(400); // room for the title and the printer names
    auto* form = new QFormLayout(&dlg);
    QComboBox* printer =
        addComboRow(dlg, form, QStringLiteral("&Принтер:"), Request.Printers, Request.PrinterIndex);
    QComboBox* paper =
        addComboRow(dlg, form, QStringLiteral("&Розмір:"), Request.Papers, Request.PaperIndex);
    QComboBox* bin =
        addComboRow(dlg, form, QStringLiteral("&Джерело паперу:"), Request.Bins, Request.BinIndex);
    // With no bins the combo is empty and disabled, and its currentIndex of -1 is what goes back
    // to BinIndex.
    bin->setEnabled(!Request.Bins.isEmpty());
    auto* portrait = new QRadioButton(QStringLiteral("&Книжкова"), &dlg);
    auto* landscape = new QRadioButton(QStringLiteral("&Альбомна"), &dlg);
    (Request.Landscape ? landscape : portrait)->setChecked(true);
    form->addRow(portrait);
    form->addRow(landscape);
    QSpinBox* copies = addCopiesRow(dlg, form, Request.Copies);
    if (!execWithOkCancel(dlg, form)) return false;
    Request.PrinterIndex = printer->currentIndex();
    Request.PaperIndex = paper->currentIndex();
    Request.BinIndex = bin->currentIndex();
    Request.Landscape = landscape->isChecked();
    Request.Copies = copies->value();
    return true;
}

bool TQtUserInteraction::PageSetupDialog(TPageSetupRequest& Request) {
    // The page-setup form is built elsewhere; only the parent window is chosen here.
    return ExecPageSetupDialog(dialogParent(), Request);
}

// ---- the scripted service
// ---------------------------------------------------------------------------

void TScriptedInteraction::Answer(int Result) {
    // Each Answer* call queues one answer. ask hands the answers out in order to the next question
    // of any kind, without checking the kind, so a test must queue them in the order the code will
    // ask.
    TAnswer a;
    a.Result = Result;
    script.push_back(a);
}

void TScriptedInteraction::AnswerFile(const QString& FileName, int FilterIndex) {
    TAnswer a;
    a.Files = QStringList{FileName};
    a.FilterIndex = FilterIndex;
    script.push_back(a);
}

void TScriptedInteraction::AnswerFiles(const QStringList& Files) {
    TAnswer a;
    a.Files = Files;
    script.push_back(a);
}

void TScriptedInteraction::AnswerInput(const QString& Value) {
    TAnswer a;
    a.Value = Value;
    script.push_back(a);
}

void TScriptedInteraction::AnswerCancel() {
    TAnswer a;
    a.Accept = false;
    // A cancel carries IDCANCEL for message boxes and a false Accept for the dialogs that return
    // bool.
    a.Result = IDCANCEL;
    script.push_back(a);
}

void TScriptedInteraction::AnswerPrint(const TPrintDialogRequest& Print) {
    TAnswer a;
    a.Print = Print;
    script.push_back(a);
}

void TScriptedInteraction::AnswerPrinterSetup(const TPrinterSetupRequest& Setup) {
    TAnswer a;
    a.Setup = Setup;
    script.push_back(a);
}

void TScriptedInteraction::AnswerPageSetup(const TPageSetupRequest& Page) {
    TAnswer a;
    a.Page = Page;
    script.push_back(a);
}

// Every question is recorded in Asked, even one that finds no scripted answer.
bool TScriptedInteraction::ask(const TAsked& Q, TAnswer& A) {
    Asked.push_back(Q);
    if (script.empty()) return false;
    A = script.front();
    script.pop_front();
    return true;
}

int TScriptedInteraction::MessageBox(const QString& Text, const QString& Caption, int Flags) {
    TAsked q;
    q.Kind = kMessageBox;
    q.Caption = Caption;
    q.Text = Text;
    q.Flags = Flags;
    q.Buttons = MessageBoxButtons(Flags);
    TAnswer a;
    if (ask(q, a)) return a.Result;
    // With the script used up, the box answers its first button. MB_YESNO gives mrYes, which the
    // Qt service would also report for a click on Yes.
    return MsgDlgButtonResult(q.Buttons.front());
}

TModalResult TScriptedInteraction::MessageDlg(const QString& Text, const QString& Caption,
                                              TMsgDlgType Type, TMsgDlgButtons Buttons,
                                              int HelpCtx) {
    TAsked q;
    q.Kind = kMessageDlg;
    q.Caption = Caption;
    q.Text = Text;
    q.Type = Type;
    q.Buttons = buttonsOf(Buttons);
    q.HelpCtx = HelpCtx;
    TAnswer a;
    if (ask(q, a)) return a.Result;
    // An empty button set has no first button, so the answer falls back to mrCancel.
    return q.Buttons.empty() ? mrCancel : MsgDlgButtonResult(q.Buttons.front());
}

bool TScriptedInteraction::FileDialog(TFileDialogRequest& Request) {
    TAsked q;
    q.Kind = kFileDialog;
    q.Caption = Request.Title;
    q.Text = Request.FileName;
    q.File = Request;
    TAnswer a;
    // A cancel answer or one with no files leaves Request untouched.
    if (!ask(q, a) || !a.Accept || a.Files.isEmpty()) return false;
    Request.Files = a.Files;
    Request.FileName = a.Files.first();
    // The default extension is added only to a name without a suffix: "report" with DefaultExt
    // "pdf" becomes "report.pdf". Files keeps the scripted names as given.
    if (!Request.DefaultExt.isEmpty() && QFileInfo(Request.FileName).suffix().isEmpty())
        Request.FileName += u'.' + Request.DefaultExt;
    // A FilterIndex of 0 in the answer keeps the request's own index.
    if (a.FilterIndex > 0) Request.FilterIndex = a.FilterIndex;
    return true;
}

bool TScriptedInteraction::InputQuery(const QString& Caption, const QString& Prompt,
                                      QString& Value) {
    TAsked q;
    q.Kind = kInputQuery;
    q.Caption = Caption;
    q.Text = Prompt;
    TAnswer a;
    if (!ask(q, a) || !a.Accept) return false;
    Value = a.Value;
    return true;
}

bool TScriptedInteraction::PrintDialog(TPrintDialogRequest& Request) {
    TAsked q;
    q.Kind = kPrintDialog;
    q.Print = Request;
    TAnswer a;
    if (!ask(q, a) || !a.Accept) return false;
    // The whole request is replaced by the scripted one, including fields a real dialog would not
    // change.
    Request = a.Print;
    return true;
}

bool TScriptedInteraction::PrinterSetupDialog(TPrinterSetupRequest& Request) {
    TAsked q;
    q.Kind = kPrinterSetupDialog;
    q.Setup = Request;
    TAnswer a;
    if (!ask(q, a) || !a.Accept) return false;
    Request = a.Setup;
    return true;
}

bool TScriptedInteraction::PageSetupDialog(TPageSetupRequest& Request) {
    TAsked q;
    q.Kind = kPageSetupDialog;
    q.Page = Request;
    TAnswer a;
    if (!ask(q, a) || !a.Accept) return false;
    Request = a.Page;
    return true;
}

// ---- service in use
// ------------------------------------------------------------------------------------

namespace {
// While current is null, the Qt service is used. It is created on first use as a function-local
// static.
TUserInteraction* current = nullptr;
TQtUserInteraction& qtService() {
    static TQtUserInteraction s;
    return s;
}
} // namespace

TUserInteraction* GetUserInteraction() {
    return current ? current : &qtService();
}

// The service that was in effect is returned, the Qt one when none had been set, so a test can put
// it back afterwards. Passing nullptr returns to the Qt service.
TUserInteraction* SetUserInteraction(TUserInteraction* Service) {
    TUserInteraction* old = GetUserInteraction();
    current = Service;
    return old;
}

// ---- functions
// ------------------------------------------------------------------------------------------

TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                        int HelpCtx) {
    // The caption comes from the type: a warning gets the warning caption, and other types get the
    // application title.
    return GetUserInteraction()->MessageDlg(Msg, MsgDlgTypeCaption(DlgType), DlgType, Buttons,
                                            HelpCtx);
}

TModalResult MessageDlgPos(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                           int HelpCtx, int X, int Y) {
    return MessageDlg(Msg, DlgType, Buttons, HelpCtx);
}

void ShowMessage(const QString& Msg) {
    // The box has the application title and only an OK button, and its result is not used.
    GetUserInteraction()->MessageDlg(Msg, Application->GetTitle(), mtCustom, TMsgDlgButtons{mbOK},
                                     0);
}

void ShowMessageFmt(const QString& Msg, std::initializer_list<TFormatArg> Params) {
    ShowMessage(Format(Msg, Params));
}

bool InputQuery(const QString& ACaption, const QString& APrompt, QString& Value) {
    return GetUserInteraction()->InputQuery(ACaption, APrompt, Value);
}

QString InputBox(const QString& ACaption, const QString& APrompt, const QString& ADefault) {
    QString v = ADefault;
    // A cancel gives back ADefault; an accepted empty text gives an empty string.
    if (!InputQuery(ACaption, APrompt, v)) return ADefault;
    return v;
}

// ---- where file dialogs start -----------------------------------------------------------------

namespace {
// The folder lives only for the program's run and stays empty until a file has been chosen through
// ExecuteFileDialog.
QString& lastFileDialogDir() {
    static QString dir;
    return dir;
}
} // namespace

QString FileDialogStartDir() {
    const QString& last = lastFileDialogDir();
    // The remembered folder is used only while it still exists. Then comes the documents folder,
    // and the home folder as the last resort.
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QFileInfo(docs).isDir()) return docs;
    return QDir::homePath();
}

void SetFileDialogLastDir(const QString& Dir) {
    lastFileDialogDir() = Dir;
}

QString FileDialogLastDir() {
    return lastFileDialogDir();
}

bool ExecuteFileDialog(TFileDialogRequest& Request) {
    // A proposed name with a folder of its own starts there; a bare name starts where the user
    // last chose a file, else in the documents folder, never in the program's folder.
    if (Request.InitialDir.isEmpty() &&
        (Request.FileName.isEmpty() || !QFileInfo(Request.FileName).isAbsolute()))
        Request.InitialDir = FileDialogStartDir();
    if (!GetUserInteraction()->FileDialog(Request)) return false;
    // The chosen file's folder becomes the start of the next dialog that is given no folder of its
    // own.
    if (!Request.FileName.isEmpty())
        SetFileDialogLastDir(QFileInfo(Request.FileName).absolutePath());
    return true;
}

QString FileNameFromTitle(const QString& Title, const QString& Fallback) {
    QString name;
    // simplified() trims the title and turns each run of whitespace into one space first. "Report:
    // Q1 / 2\n" becomes "Report_ Q1 _ 2".
    for (QChar c : Title.simplified()) {
        // the characters no file system of the user's takes, and the control characters
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            name += u'_';
        else
            name += c;
    }
    // Trailing dots and spaces are removed, so "Notes. " becomes "Notes".
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    // The name is cut at 120 UTF-16 units.
    if (name.size() > 120) name.truncate(120);
    // The fallback is used when nothing is left, for example for a title of only dots or spaces.
    return name.isEmpty() ? Fallback : name;
}

// ---- dialog components
// -----------------------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), files(std::make_unique<TStringList>()) {}

// The component's properties go into one request. OnShow and OnClose bracket the dialog whether or
// not it is accepted, and a cancel leaves fileName, filterIndex and files as they were.
bool TOpenDialog::DoExecute(bool Save) {
    TFileDialogRequest r;
    r.Save = Save;
    r.Title = title;
    r.InitialDir = initialDir;
    r.FileName = fileName;
    r.Filter = filter;
    r.FilterIndex = filterIndex;
    r.DefaultExt = defaultExt;
    r.Options = options;
    if (OnShow) OnShow(this);
    bool ok = ExecuteFileDialog(r);
    if (OnClose) OnClose(this);
    if (!ok) return false;
    fileName = r.FileName;
    filterIndex = r.FilterIndex;
    // Files is cleared before refilling, so it lists only this run's choice.
    files->Clear();
    for (const QString& f : r.Files)
        files->Add(f);
    return true;
}

// Execute on the open dialog asks for existing files, and TSaveDialog's Execute asks for a name to
// save under. Both go through DoExecute.
bool TOpenDialog::Execute() {
    return DoExecute(false);
}
bool TSaveDialog::Execute() {
    return DoExecute(true);
}
