/*
 * Keeps an edit's shown text in the form its mask gives: one character per mask position, literals
 * in place and empty positions shown as the mask's blank. Keys, backspace, delete, cut, clear and
 * paste build a new text on a copy through typeInto or clearRange, then hand it to setMasked,
 * which marks the edit modified and raises Change only when the text differs. SetEditText and
 * SetTextBuf set text from code and leave it unmodified. CM_ENTER stores the text for Esc to put
 * back, and CM_EXIT validates it. Without a mask every call goes straight to TCustomEdit.
 */
#include "Mask.h"

#include "Clipbrd.h"
#include "Dates.h"

#include <QLineEdit>

// ---- TCustomMaskEdit ----------------------------------------------------------------------------

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

void TCustomMaskEdit::SetEditMask(const QString& Value) {
    // The text is read before the mask changes so that it is put back through the new mask.
    QString t = GetText();
    editMask = Value;
    info = TEditMaskInfo(Value);
    if (info.IsMasked()) {
        SetMaxLength(info.Length());
        setWidgetText(info.ApplyText(t));
    } else {
        SetMaxLength(0);
        setWidgetText(t);
    }
    // A new mask counts as a fresh start, so ValidateEdit has nothing to check until the user
    // types.
    modified = false;
}

QString TCustomMaskEdit::GetEditText() {
    return TCustomEdit::GetTextBuf();
}

void TCustomMaskEdit::SetEditText(const QString& Value) {
    if (!info.IsMasked()) {
        TCustomEdit::SetTextBuf(Value);
        return;
    }
    // A value longer than the mask is cut to its length. A position keeps its character only when
    // it is an input position that accepts it and the character is not the blank. Every other
    // position keeps the character of the empty text. For example, a character that position 1
    // refuses leaves position 1 blank.
    QString v = Value.left(info.Length());
    // positions beyond the value are empty; literals stay
    QString e = info.EmptyText();
    for (int i = 0; i < v.size(); ++i) {
        QChar c = v[i];
        if (!info.At(i).Literal && c != info.Blank() && info.Accepts(i, c)) e[i] = c;
    }
    // An unchanged text raises no Change. Text set from code clears modified, so ValidateEdit lets
    // it pass.
    if (e == GetEditText()) return;
    setWidgetText(e);
    modified = false;
    Change();
}

QString TCustomMaskEdit::GetTextBuf() {
    if (!info.IsMasked()) return TCustomEdit::GetTextBuf();
    return info.TextOf(GetEditText());
}

void TCustomMaskEdit::SetTextBuf(const QString& Value) {
    if (!info.IsMasked()) {
        TCustomEdit::SetTextBuf(Value);
        return;
    }
    // This works like SetEditText, but ApplyText decides how the value fills the mask.
    QString e = info.ApplyText(Value);
    if (e == GetEditText()) return;
    setWidgetText(e);
    modified = false;
    Change();
}

void TCustomMaskEdit::ValidateEdit() {
    // Unmodified text is never checked. FirstMissing gives a negative value when no required
    // position is empty.
    if (!info.IsMasked() || !modified) return;
    int pos = info.FirstMissing(GetEditText());
    if (pos >= 0) ValidateError(pos);
}

void TCustomMaskEdit::ValidateError(int Pos) {
    // The failing position is selected before the exception so that the user sees which character
    // is missing.
    SetSelStart(Pos);
    SetSelLength(1);
    throw EDBEditError(QString::fromUtf8(SMaskEditErr));
}

void TCustomMaskEdit::Reset() {
    // Reset does nothing on unmodified text. Otherwise it restores the text stored at focus time.
    if (!modified) return;
    setWidgetText(oldValue);
    modified = false;
    Change();
}

void TCustomMaskEdit::setMasked(const QString& EditText, int Cursor) {
    // Only a real change marks the edit modified and raises Change. The caret is moved either way
    // and is clamped to 0..Length, so a Cursor of -1 lands at 0.
    if (EditText != GetEditText()) {
        setWidgetText(EditText);
        modified = true;
        Change();
    }
    SetSelStart(std::clamp(Cursor, 0, info.Length()));
}

void TCustomMaskEdit::clearRange(int From, int To, int Cursor) {
    QString e = GetEditText();
    // Only input positions in From..To-1 are blanked, and literals stay. The bound on e.size()
    // keeps a range past the text from indexing outside it.
    for (int i = From; i < To && i < e.size(); ++i)
        if (!info.At(i).Literal) e[i] = info.Blank();
    setMasked(e, Cursor);
}

int TCustomMaskEdit::typedEnd() {
    const QString e = GetEditText();
    int end = 0;
    // end is one past the last filled input position, then moves over the literals that follow.
    // For example, with digit positions 0, 1, 3 and 4 and a literal '-' at 2, the text "12-" plus
    // two blanks gives end 2, which moves to 3. An empty field gives the first input position
    // after any leading literals.
    for (int i = 0; i < info.Length() && i < e.size(); ++i)
        if (!info.At(i).Literal && e[i] != info.Blank()) end = i + 1;
    while (end < info.Length() && info.At(end).Literal)
        ++end;
    return end;
}

QChar TCustomMaskEdit::cased(QChar C) const {
    if (charCase == ecUpperCase) return C.toUpper();
    if (charCase == ecLowerCase) return C.toLower();
    return C;
}

// All work happens on the copy e, and only taken writes the arguments back. A refusal therefore
// leaves even a cleared selection untouched. The cases are tried in order: a literal just past the
// same literal, a literal ahead of the caret, a normal character, and an optional position skipped
// by a literal.
bool TCustomMaskEdit::typeInto(QString& EditText, int& SelStart, int& SelLength, QChar C) {
    const int length = info.Length();
    int p = SelStart;
    const int l = SelLength;
    QString e = EditText;
    if (l > 0) {
        for (int i = p; i < p + l && i < e.size(); ++i)
            if (!info.At(i).Literal) e[i] = info.Blank();
    }
    const auto taken = [&](int Caret) {
        EditText = e;
        SelStart = Caret;
        SelLength = 0;
        return true;
    };
    // a literal typed just past the same literal (the cursor stepped over it after the last
    // character) is the one the mask put there already: nothing moves
    if (l == 0 && p > 0 && p <= length && info.At(p - 1).Literal && info.At(p - 1).Mask == C &&
        (p == length || !info.At(p).Literal))
        return taken(p);
    // a typed literal jumps past the next matching literal
    for (int i = p; i < length; ++i) {
        // Only the run of literals right at the caret is searched. The first input position ends
        // the search, so a caret at 2 with '-' typed goes to 3.
        if (!info.At(i).Literal) break;
        if (info.At(i).Mask == C) return taken(i + 1);
    }
    // The character goes into the first input position at or after the caret. With no input
    // position left, the character is refused.
    while (p < length && info.At(p).Literal)
        ++p;
    if (p >= length) return false; // no room
    QChar c = C;
    if (!info.Accepts(p, c)) {
        // typing the literal that follows an optional position skips to it
        for (int i = p; i < length; ++i)
            if (info.At(i).Literal && info.At(i).Mask == C && !info.Required(p))
                return taken(i + 1);
        return false; // refused
    }
    e[p] = c;
    ++p;
    // The caret skips the literals after the written position, so it always rests on an input
    // position or at the end.
    while (p < length && info.At(p).Literal)
        ++p;
    return taken(p);
}

void TCustomMaskEdit::typeChar(QChar C) {
    // A read-only edit ignores typing entirely.
    if (readOnly) return;
    QString e = GetEditText();
    int p = GetSelStart(), l = GetSelLength();
    // nothing typed yet (the caret left at the end of an empty field): typing starts at the
    // start
    if (l == 0 && info.AllBlank(e)) p = typedEnd();
    if (typeInto(e, p, l, C)) setMasked(e, p);
}

void TCustomMaskEdit::pasted(const QString& Text, QString& EditText, int& Caret) {
    // Blanks at both ends of the pasted text are dropped before typing. Each remaining character
    // is cased and typed in turn on a local copy. The first refusal throws, so the edit and the
    // output arguments are untouched unless every character was taken.
    const QString text = Text.trimmed();
    QString e = GetEditText();
    int p = GetSelStart(), l = GetSelLength();
    for (QChar c : text)
        if (!typeInto(e, p, l, cased(c)))
            throw Exception(PasteRefusedText(
                this, text,
                QStringLiteral("поле не вміщує його: у ньому є знаки, яких поле не приймає, "
                               "або їх більше, ніж є місця.")));
    EditText = e;
    Caret = p;
}

void TCustomMaskEdit::CheckPaste(const QString& Text) {
    if (!info.IsMasked()) return TCustomEdit::CheckPaste(Text);
    // The result is thrown away. The call is made only for the refusal it raises.
    QString e;
    int caret = 0;
    pasted(Text, e, caret);
}

void TCustomMaskEdit::Dispatch(TMessage& Message) {
    if (!info.IsMasked()) {
        // Even without a mask, the text is stored on entry so that Reset has a value to restore.
        if (Message.Msg == CM_ENTER) oldValue = GetEditText();
        TCustomEdit::Dispatch(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_CHAR: {
        // the key goes through OnKeyPress first
        if (!DoKeyPress(Message)) {
            QChar c(char16_t(Message.WParam));
            // Backspace with a selection blanks the selection. Without one, it steps left over
            // literals to the nearest input position, blanks it and leaves the caret there. For
            // example, with the caret at 3 and a literal at 2, position 1 is cleared and the caret
            // goes to 1. At position 0 nothing happens.
            if (c.unicode() == VK_BACK) {
                int p = GetSelStart(), l = GetSelLength();
                if (l > 0) {
                    clearRange(p, p + l, p);
                } else {
                    int q = p - 1;
                    while (q >= 0 && info.At(q).Literal)
                        --q;
                    if (q >= 0) clearRange(q, q + 1, q);
                }
            } else if (c.unicode() == 1 || c.unicode() == 3 || c.unicode() == 22 ||
                       c.unicode() == 24) {
                // Ctrl+A, C, V, X: the key-down ran the command already, unless the character
                // came alone
                if (!keyRanCommand) {
                    // The character codes 1, 3, 22 and 24 map to select all, copy, paste and cut.
                    // Other control codes below 32 are dropped.
                    const UINT command = c.unicode() == 1    ? EM_SETSEL
                                         : c.unicode() == 3  ? WM_COPY
                                         : c.unicode() == 22 ? WM_PASTE
                                                             : WM_CUT;
                    if (command == EM_SETSEL)
                        SelectAll();
                    else
                        Perform(command, 0, 0);
                }
            } else if (c.unicode() >= 32) {
                typeChar(cased(c));
            }
        }
        // The flag is reset after every character, so it covers only the key-down that came just
        // before.
        keyRanCommand = false;
        Message.Result = 0;
        return; // never handed to the native edit
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // keyRanCommand starts false for each key-down. OnKeyDown handling the key stops
        // everything else.
        keyRanCommand = false;
        if (DoKeyDown(Message)) return;
        WORD k = WORD(Message.WParam);
        if (k == VK_DELETE) {
            // Delete without a selection blanks one position. It is consumed even on a read-only
            // edit, so the native edit never deletes.
            int p = GetSelStart(), l = std::max(1, GetSelLength());
            if (!readOnly) clearRange(p, p + l, p);
            return;
        }
        // Esc restores the text only when it was changed. An unchanged Esc goes on to TCustomEdit.
        if (k == VK_ESCAPE && modified) {
            Reset();
            SelectAll();
            return;
        }
        TCustomEdit::Dispatch(Message);
        return;
    }
    case WM_LBUTTONUP: {
        TCustomEdit::Dispatch(Message);
        // A click past what was typed puts the caret where typing goes on (the first position
        // after the last character), not at the end where nothing can be typed.
        if (GetSelLength() == 0) {
            const int end = typedEnd();
            // For example, with "1" typed at position 0 and the next position an input position, a
            // click at the end puts the caret at 1.
            if (GetSelStart() > end) SetSelStart(end);
        }
        return;
    }
    case WM_PASTE: {
        if (readOnly) return;
        QString e;
        int caret = 0;
        // pasted throws before setMasked on a refusal, so a refused paste changes nothing.
        pasted(Clipboard()->GetAsText(), e, caret);
        setMasked(e, caret);
        return;
    }
    case WM_CUT:
        // Cut copies even on a read-only edit, but blanks the selection only when the edit is
        // writable.
        CopyToClipboard();
        if (!readOnly) clearRange(GetSelStart(), GetSelStart() + GetSelLength(), GetSelStart());
        return;
    case WM_CLEAR:
        if (!readOnly) clearRange(GetSelStart(), GetSelStart() + GetSelLength(), GetSelStart());
        return;
    case CM_ENTER:
        // back after a refused exit: Esc still puts back the text of the first entry
        if (!exitRefused) oldValue = GetEditText();
        exitRefused = false;
        TCustomEdit::Dispatch(Message);
        return;
    case CM_EXIT:
        try {
            ValidateEdit();
        } catch (...) {
            exitRefused = true;
            throw;
        }
        TCustomEdit::Dispatch(Message);
        return;
    default:
        TCustomEdit::Dispatch(Message);
    }
}
