// TCustomEdit and TCustomMemo: the text-input controls over Qt's line and plain-text editors.
#include "StdCtrls.h"

#include "Clipbrd.h"
#include "SysUtils.h"
#include "StdCtrlsInternal.h"
#include "UiInternal.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>

using namespace stdctrls;

// ---- TCustomEdit ------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    // The default size applies before any widget exists. SetParentColor(false) comes before color
    // is set, so the field keeps clWindow instead of taking its parent's color.
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetParentColor(false);
    color = clWindow;
}

TCustomEdit::~TCustomEdit() = default;

// Returns null until a widget has been created, and also when the handle is not a QLineEdit. A
// TCustomMemo's handle is a QPlainTextEdit, so there this gives null. Each setter below then works
// only on the stored fields.
QLineEdit* TCustomEdit::LineEdit() const {
    return handle ? qobject_cast<QLineEdit*>(static_cast<QWidget*>(handle)) : nullptr;
}

// A marked field shows its text in red, and unmarking restores the font's color. An unchanged
// value does nothing.
void TCustomEdit::SetTextMarked(bool Value) {
    if (Value == textMarked) return;
    textMarked = Value;
    applyTextColor();
}

// Only the Active and Inactive groups are recoloured, so the Disabled group keeps the style's own
// text color. Without a widget nothing happens yet, and CreateWnd applies the mark once the widget
// exists.
void TCustomEdit::applyTextColor() {
    if (!handle) return;
    QPalette p = handle->palette();
    const QColor fore = ColorToQColor(textMarked ? clRed : GetFont()->GetColor());
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setColor(g, QPalette::Text, fore);
    handle->setPalette(p);
}

QWidget* TCustomEdit::CreateWindowWidget(const TCreateParams&, QWidget* ParentWidget) {
    auto* e = new QLineEdit(ParentWidget);
    // A frameless line edit when borderStyle is bsNone.
    e->setFrame(borderStyle != bsNone);
    return e;
}

void TCustomEdit::CreateWnd() {
    // settingText stays raised over the whole creation, so widgetTextChanged ignores the setText
    // below. As a result, modified is left as it was and OnChange does not fire.
    ++settingText;
    TWinControl::CreateWnd();
    QLineEdit* e = LineEdit();
    if (e) {
        e->setText(text);
        // A maxLength of 0 or less sets no limit of the field's own, and the widget gets 32767
        // instead.
        e->setMaxLength(maxLength > 0 ? maxLength : 32767);
        e->setReadOnly(readOnly);
        e->setEchoMode(passwordChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
        // Restores a selection stored while there was no widget, clipped to the text. For example,
        // 5 chars, selStart 3 and selLength 10 give setSelection(3, 2). A selStart past the end
        // skips this step.
        if (selStart <= text.size())
            e->setSelection(selStart, std::min<int>(selLength, int(text.size()) - selStart));
        // Connected only after setText, so the initial text never reaches the handler. Passing e
        // as context ends the connection with the widget.
        QObject::connect(e, &QLineEdit::textChanged, e,
                         [this](const QString&) { widgetTextChanged(); });
        if (textMarked) applyTextColor();
    }
    --settingText;
}

// Text set by code, while settingText is nonzero, is skipped. A user's edit marks the field
// modified and runs Change through guarded.
void TCustomEdit::widgetTextChanged() {
    if (settingText) return;
    modified = true;
    guarded(this, [this] { Change(); });
}

QString TCustomEdit::GetTextBuf() {
    // Once the widget exists its text is what counts. Before that, the stored copy stands in.
    if (QLineEdit* e = LineEdit()) return e->text();
    return text;
}

// Keeps the stored copy and the widget in step. The counter makes the widget's textChanged from
// this setText go unheeded.
void TCustomEdit::setWidgetText(const QString& Value) {
    text = Value;
    if (QLineEdit* e = LineEdit()) {
        ++settingText;
        e->setText(Value);
        --settingText;
    }
}

void TCustomEdit::SetTextBuf(const QString& Value) {
    QString v = Value;
    // Only without a widget is the value cut here, for example "abcd" to "abc" with maxLength 3. A
    // QLineEdit's own max length cuts it on setText. The same text is a no-op, so OnChange fires
    // only on a real change, and text set by code leaves modified false.
    if (maxLength > 0 && v.size() > maxLength && !LineEdit()) v.truncate(maxLength);
    if (GetTextBuf() == v) return;
    setWidgetText(v);
    modified = false;
    Change();
}

void TCustomEdit::Change() {
    // OnChange is held back while the component is loading.
    if (!IsLoading() && OnChange) OnChange(this);
}

void TCustomEdit::SetMaxLength(int Value) {
    // Stored even without a widget, so CreateWnd applies it later.
    maxLength = Value;
    // the line edit sets its text anew on every call, dropping the selection: only a change
    const int limit = Value > 0 ? Value : 32767;
    if (QLineEdit* e = LineEdit(); e && e->maxLength() != limit) e->setMaxLength(limit);
}

void TCustomEdit::SetReadOnly(bool Value) {
    readOnly = Value;
    applyReadOnly();
}

void TCustomEdit::applyReadOnly() {
    // Reaches only a QLineEdit. A memo applies readOnly through applyOptions.
    if (QLineEdit* e = LineEdit()) e->setReadOnly(readOnly);
}

void TCustomEdit::SetPasswordChar(QChar Value) {
    // Any non-null character switches to Password echo, and the widget draws its own mask, not
    // Value.
    passwordChar = Value;
    if (QLineEdit* e = LineEdit())
        e->setEchoMode(Value.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
    // Only switching to upper or lower converts the text already there. Going back to ecNormal
    // leaves it as it is. Characters typed later are converted in Dispatch's WM_CHAR.
    charCase = Value;
    if (Value != ecNormal)
        SetText(Value == ecUpperCase ? AnsiUpperCase(GetText()) : GetText().toLower());
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
    borderStyle = Value;
    if (QLineEdit* e = LineEdit()) e->setFrame(Value != bsNone);
}

int TCustomEdit::GetSelStart() {
    // With no selection the caret stands in as the start, so a caret at 4 reads as start 4, length
    // 0.
    if (QLineEdit* e = LineEdit())
        return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    return selStart;
}

int TCustomEdit::GetSelLength() {
    if (QLineEdit* e = LineEdit()) return e->hasSelectedText() ? e->selectionLength() : 0;
    return selLength;
}

void TCustomEdit::SetSelStart(int Value) {
    // Clamped to 0 to the text length, and it collapses any selection. For example, 9 on a 5-char
    // text puts the caret at 5.
    selStart = std::clamp(Value, 0, int(GetText().size()));
    selLength = 0;
    if (QLineEdit* e = LineEdit()) {
        e->deselect();
        e->setCursorPosition(selStart);
    }
}

void TCustomEdit::SetSelLength(int Value) {
    // Grows from the current start, clamped so the selection never runs past the end. For example,
    // start 3 on 5 chars with Value 10 gives 2. The start must therefore be set first, as
    // EM_SETSEL does.
    int start = GetSelStart();
    selLength = std::clamp(Value, 0, int(GetText().size()) - start);
    selStart = start;
    if (QLineEdit* e = LineEdit()) e->setSelection(start, selLength);
}

QString TCustomEdit::GetSelText() {
    return GetText().mid(GetSelStart(), GetSelLength());
}

void TCustomEdit::SetSelText(const QString& Value) {
    QString t = GetText();
    int s = GetSelStart();
    // SetTextBuf clears modified and fires Change, so modified is raised again after it. The caret
    // then lands after the inserted text: start 2 plus "abc" gives 5.
    t.replace(s, GetSelLength(), Value);
    SetTextBuf(t);
    modified = true;
    SetSelStart(s + int(Value.size()));
}

void TCustomEdit::SelectAll() {
    // The stored fields are set too, so a widget created later gets the selection.
    selStart = 0;
    selLength = int(GetText().size());
    if (QLineEdit* e = LineEdit()) e->selectAll();
}

void TCustomEdit::ClearSelection() {
    if (GetSelLength() <= 0) return;
    if (QLineEdit* e = LineEdit()) {
        e->del(); // as the Delete key does, so that undo takes it back
        return;
    }
    // Without a widget the selection is replaced by an empty string.
    SetSelText(QString());
}

void TCustomEdit::CopyToClipboard() {
    // Nothing is copied without a selection or from a password field.
    if (GetSelLength() > 0 && passwordChar.isNull()) Clipboard()->SetAsText(GetSelText());
}

void TCustomEdit::CutToClipboard() {
    if (readOnly) return;
    // On a password field, CopyToClipboard does nothing, so the selection is removed without
    // reaching the clipboard.
    CopyToClipboard();
    ClearSelection();
}

QString TCustomEdit::TypedPastLengthText(TCustomEdit* Edit, QChar Typed) {
    // The message for a refused keystroke names the field, its limit and the character.
    return QStringLiteral("%1 вміщує не більше %2 знаків: «%3» вже не вписано. Скоротіть текст, "
                          "щоб дописати.")
        .arg(FieldCaptionNominative(ControlCaption(Edit)))
        .arg(Edit->GetMaxLength())
        .arg(Typed);
}

void TCustomEdit::CheckPaste(const QString& Text) {
    // Counts the text as it would be once the paste replaces the selection. For example, 8 chars
    // with 3 selected plus 4 pasted gives 9, which throws when maxLength is 8.
    const QString text = SingleLine(Text);
    const qsizetype length = GetText().size() - GetSelLength() + text.size();
    if (maxLength > 0 && length > maxLength)
        throw Exception(PasteRefusedText(
            this, text,
            QStringLiteral("поле вміщує не більше %1 знаків, а з ним їх було б %2.")
                .arg(maxLength)
                .arg(length)));
}

void TCustomEdit::PasteFromClipboard() {
    // A read-only field ignores the paste silently. The clipboard text is flattened to one line
    // before both the check and the insertion.
    if (readOnly) return;
    const QString text = SingleLine(Clipboard()->GetAsText());
    // a text that does not all fit is refused, never cut short
    CheckPaste(text);
    if (QLineEdit* e = LineEdit()) {
        // in place of the selection, as typing it would, so that undo takes it back
        e->insert(text);
        return;
    }
    SetSelText(text);
}

void TCustomEdit::Undo() {
    if (QLineEdit* e = LineEdit()) e->undo();
}

bool TCustomEdit::GetCanUndo() {
    QLineEdit* e = LineEdit();
    return e && e->isUndoAvailable();
}

void TCustomEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT:
        // the native widget paints itself (a paint into a given canvas goes the usual way)
        if (Message.WParam == 0) {
            DefaultHandler(Message);
            return;
        }
        TWinControl::Dispatch(Message);
        return;
    case WM_CHAR:
        // The case is applied before the length check, so the refusal quotes the converted
        // character. Control characters below 32, such as backspace, bypass both steps.
        if (charCase != ecNormal && Message.WParam >= 32)
            Message.WParam = applyCase(QChar(char16_t(Message.WParam)), charCase).unicode();
        // a character past the field's length is refused in words, never dropped unseen
        if (Message.WParam >= 32 && maxLength > 0 && !readOnly &&
            GetText().size() - GetSelLength() + 1 > maxLength)
            throw Exception(TypedPastLengthText(this, QChar(char16_t(Message.WParam))));
        TWinControl::Dispatch(Message);
        return;
    case CM_ENTER:
        TWinControl::Dispatch(Message);
        // Selects everything on entry, unless the left button is down. That way a click that
        // focuses the field still places the caret or drags its own selection.
        if (autoSelect && !(GetKeyState(VK_LBUTTON) & 0x8000)) SelectAll();
        return;
    case EM_GETSEL: {
        int s = GetSelStart(), l = GetSelLength();
        // Nonzero WParam and LParam are taken as pointers that receive the start and the end.
        // Result packs the start in the low word and the end in the high word.
        if (Message.WParam) *reinterpret_cast<int*>(Message.WParam) = s;
        if (Message.LParam) *reinterpret_cast<int*>(Message.LParam) = s + l;
        Message.Result = MAKELONG(s, s + l);
        return;
    }
    case EM_SETSEL: {
        int s = int(Message.WParam), e = int(Message.LParam);
        // A negative start collapses the selection at the current start.
        if (s < 0) {
            SetSelStart(GetSelStart());
            return;
        }
        // A negative or too-large end means the end of the text, and the two ends may come in
        // either order. For example, (7, 2) selects from 2 with length 5.
        if (e < 0 || e > GetText().size()) e = int(GetText().size());
        SetSelStart(std::min(s, e));
        SetSelLength(std::abs(e - s));
        return;
    }
    case EM_GETMODIFY:
        Message.Result = modified ? 1 : 0;
        return;
    case EM_SETMODIFY:
        modified = Message.WParam != 0;
        return;
    case EM_LIMITTEXT:
        // Goes through SetMaxLength, so 0 means 32767 on the widget.
        SetMaxLength(int(Message.WParam));
        return;
    case EM_SETREADONLY:
        SetReadOnly(Message.WParam != 0);
        Message.Result = 1;
        return;
    case EM_CANUNDO:
        Message.Result = GetCanUndo() ? 1 : 0;
        return;
    case EM_UNDO:
    case WM_UNDO:
        Undo();
        Message.Result = 1;
        return;
    case WM_CUT:
        CutToClipboard();
        return;
    case WM_COPY:
        CopyToClipboard();
        return;
    case WM_PASTE:
        PasteFromClipboard();
        return;
    case WM_CLEAR:
        // Cut and paste check readOnly themselves, and clear is checked here.
        if (!readOnly) ClearSelection();
        return;
    case WM_GETDLGCODE:
        // Tab and Return are not claimed, so they stay with the dialog.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
        return;
    default:
        TWinControl::Dispatch(Message);
    }
}

void TCustomEdit::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_KEYDOWN:
        // A key that maps to an edit command runs that command's message and skips the native
        // handling.
        if (const UINT command =
                EditCommandOfKey(WORD(Message.WParam), KeyDataToShiftState(Message.LParam))) {
            // the command's message instead of the native editor's own handling of the key
            keyRanCommand = true;
            PerformEditCommand(this, command);
            return;
        }
        break;
    case WM_CONTEXTMENU:
        if (handle) {
            // Focus moves to the field first, so the menu's commands act on it. Result 1 marks the
            // message as handled.
            if (!Focused() && CanFocus()) SetFocus();
            PopupEditMenu(this, Message.LParam,
                          EditMenuState(this, TextModifiable(), !passwordChar.isNull()));
            Message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TWinControl::DefaultHandler(Message);
}

// ---- TCustomMemo ------------------------------------------------------------------------------

namespace {
// Lines of a memo: a view of its text.
class TMemoStrings : public TStrings {
public:
    // The memo is not owned, and every call reads or rewrites its whole text.
    explicit TMemoStrings(TCustomMemo* M) : memo(M) {}
    // The count comes from splitting the full text anew on each call.
    int GetCount() const override { return int(lines().size()); }
    QString Get(int Index) const override {
        QStringList l = lines();
        if (Index < 0 || Index >= l.size())
            Error(QStringLiteral("List index out of bounds (%d)"), Index);
        return l[Index];
    }
    void Put(int Index, const QString& S) override {
        QStringList l = lines();
        if (Index < 0 || Index >= l.size())
            Error(QStringLiteral("List index out of bounds (%d)"), Index);
        l[Index] = S;
        set(l);
    }
    void Insert(int Index, const QString& S) override {
        QStringList l = lines();
        // Index may equal the count, which appends a line.
        if (Index < 0 || Index > l.size())
            Error(QStringLiteral("List index out of bounds (%d)"), Index);
        l.insert(Index, S);
        set(l);
    }
    void Delete(int Index) override {
        QStringList l = lines();
        if (Index < 0 || Index >= l.size())
            Error(QStringLiteral("List index out of bounds (%d)"), Index);
        l.removeAt(Index);
        set(l);
    }
    void Clear() override { memo->SetText(QString()); }
    void SetTextStr(const QString& Value) override { memo->SetText(Value); }
    QString GetTextStr() const override { return memo->GetText(); }

private:
    // CRLF is folded to LF, and an empty text has no lines. One trailing newline adds no empty
    // line: "a\nb\n" gives a and b, while "a\n\n" gives a and an empty line.
    QStringList lines() const {
        QString t = memo->GetText();
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (t.isEmpty()) return {};
        if (t.endsWith(u'\n')) t.chop(1);
        return t.split(u'\n');
    }
    // Joined without a final newline, so after any Put, Insert or Delete a trailing newline of the
    // text is gone.
    void set(const QStringList& l) { memo->SetText(l.join(QStringLiteral("\n"))); }
    TCustomMemo* memo;
};
} // namespace

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner) {
    // Created first, so the lines exist before anything else can reach them. The memo also turns
    // autoSelect off.
    lines = std::make_unique<TMemoStrings>(this);
    SetBounds(0, 0, 185, 89);
    autoSelect = false;
}

TCustomMemo::~TCustomMemo() = default;

QPlainTextEdit* TCustomMemo::TextEdit() const {
    return handle ? qobject_cast<QPlainTextEdit*>(static_cast<QWidget*>(handle)) : nullptr;
}

void TCustomMemo::SetLines(TStrings* Value) {
    // Copies Value's content into the memo's text. Value stays the caller's.
    lines->Assign(Value);
}

QWidget* TCustomMemo::CreateWindowWidget(const TCreateParams&, QWidget* ParentWidget) {
    auto* e = new QPlainTextEdit(ParentWidget);
    // No frame when borderStyle is bsNone.
    e->setFrameShape(borderStyle == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
    return e;
}

void TCustomMemo::applyOptions() {
    // Applies read-only, wrapping and scroll bars together, and is called from each setter and
    // from CreateWnd. It is a no-op without a widget. Scroll bars are either always on or always
    // off.
    QPlainTextEdit* e = TextEdit();
    if (!e) return;
    e->setReadOnly(readOnly);
    e->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    bool h = scrollBars == ssHorizontal || scrollBars == ssBoth;
    bool v = scrollBars == ssVertical || scrollBars == ssBoth;
    e->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    e->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TCustomMemo::CreateWnd() {
    // The same guard as the edit's CreateWnd. maxLength and the stored selection are not passed to
    // the plain-text editor.
    ++settingText;
    TWinControl::CreateWnd();
    if (QPlainTextEdit* e = TextEdit()) {
        e->setPlainText(text);
        applyOptions();
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [this]() { widgetTextChanged(); });
    }
    --settingText;
}

QString TCustomMemo::GetTextBuf() {
    if (QPlainTextEdit* e = TextEdit()) return e->toPlainText();
    return text;
}

void TCustomMemo::SetTextBuf(const QString& Value) {
    QString v = Value;
    // CRLF is normalized before comparing, so "a\r\nb" against an editor holding "a\nb" changes
    // nothing. No maxLength cut happens here.
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (GetTextBuf() == v) return;
    text = v;
    if (QPlainTextEdit* e = TextEdit()) {
        ++settingText;
        e->setPlainText(v);
        --settingText;
    }
    modified = false;
    Change();
}

void TCustomMemo::SetWordWrap(bool Value) {
    wordWrap = Value;
    applyOptions();
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
    scrollBars = Value;
    applyOptions();
}

void TCustomMemo::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
        // Return and Tab are claimed only when the memo wants them.
        if (wantReturns) Message.Result |= DLGC_WANTALLKEYS;
        if (wantTabs) Message.Result |= DLGC_WANTTAB;
        return;
    case WM_CHAR:
        // Return characters are dropped unless wantReturns is set. The edit's length check is not
        // made here.
        if (Message.WParam == VK_RETURN && !wantReturns) return;
        if (charCase != ecNormal && Message.WParam >= 32)
            Message.WParam = applyCase(QChar(char16_t(Message.WParam)), charCase).unicode();
        TWinControl::Dispatch(Message);
        return;
    case EM_GETSEL:
    case EM_SETSEL:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
        // the memo keeps its selection in the text widget
        if (QPlainTextEdit* e = TextEdit()) {
            QTextCursor c = e->textCursor();
            if (Message.Msg == EM_GETSEL) {
                Message.Result = MAKELONG(c.selectionStart(), c.selectionEnd());
            } else if (Message.Msg == EM_SETSEL) {
                // The anchor goes at WParam, then the cursor moves to LParam, or to the end when
                // it is negative. So (0, -1) selects all, as Ctrl+A sends.
                c.setPosition(int(Message.WParam));
                c.setPosition(Message.LParam < 0 ? int(GetText().size()) : int(Message.LParam),
                              QTextCursor::KeepAnchor);
                e->setTextCursor(c);
            } else if (Message.Msg == WM_COPY) {
                // Copies any selection, with no password check.
                if (c.hasSelection()) Clipboard()->SetAsText(c.selectedText());
            } else if (!readOnly) {
                if (Message.Msg == WM_CUT && c.hasSelection())
                    Clipboard()->SetAsText(c.selectedText());
                if (Message.Msg == WM_PASTE)
                    c.insertText(Clipboard()->GetAsText());
                else
                    c.removeSelectedText();
            }
            return;
        }
        // Without a widget, the edit's field-based handling is used.
        TCustomEdit::Dispatch(Message);
        return;
    case EM_CANUNDO:
        // Reads the undo state of the editor's document.
        Message.Result = TextEdit() && TextEdit()->document()->isUndoAvailable() ? 1 : 0;
        return;
    case EM_UNDO:
    case WM_UNDO:
        if (QPlainTextEdit* e = TextEdit(); e && !readOnly) e->undo();
        Message.Result = 1;
        return;
    case CM_ENTER:
        // Skips TCustomEdit's entry handling, so entering a memo never selects all.
        TWinControl::Dispatch(Message);
        return;
    default:
        TCustomEdit::Dispatch(Message);
    }
}
