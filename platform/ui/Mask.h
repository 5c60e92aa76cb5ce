// The mask edit: a text edit whose text follows an edit mask (MaskUtils.h gives the syntax).
// Typing overwrites one position at a time and skips the literals; a character a position
// does not accept is refused. A literal typed where the mask has it steps past it; typed just
// past it (where typing the last character left the cursor) it changes nothing.
#pragma once

#include "MaskUtils.h"
#include "StdCtrls.h"

KADRION_EXCEPTION(EDBEditError, Exception)
inline constexpr char SMaskEditErr[] = "Invalid input value.  Use escape key to abandon changes";

class TCustomMaskEdit : public TCustomEdit {
    KADRION_CLASS(TCustomMaskEdit)
    explicit TCustomMaskEdit(TComponent* AOwner);
    QString GetEditMask() const { return editMask; }
    void SetEditMask(const QString& Value);
    bool IsMasked() const { return info.IsMasked(); }
    // The text as shown: literals and blank characters included.
    QString GetEditText();
    void SetEditText(const QString& Value);
    // Raises EDBEditError when a required position is empty (and the text was changed).
    virtual void ValidateEdit();
    // Puts the text back as it was when the edit got the focus.
    void Reset();
    const TEditMaskInfo& MaskInfo() const { return info; }

    QString GetTextBuf() override;
    void SetTextBuf(const QString& Value) override;
    void Dispatch(TMessage& Message) override;
    // A paste is typed in through the mask, all of it or nothing: a text with a character the
    // mask refuses, or more than there is room for, is refused with its message.
    void CheckPaste(const QString& Text) override;

protected:
    virtual void ValidateError(int Pos);
    // The position after the last character typed (and the literals that follow it).
    int typedEnd();
    // A typed character (a key, after OnKeyPress) goes into the text.
    virtual void typeChar(QChar C);
    // One character typed into the edit text EditText over its selection (SelStart,
    // SelLength) as the mask takes it; SelStart becomes where typing goes on and SelLength 0.
    // False when the character was refused or found no room: the arguments are left as they
    // were. A literal typed where the mask has one (or just past it) counts as taken.
    virtual bool typeInto(QString& EditText, int& SelStart, int& SelLength, QChar C);
    // The edit text and caret a paste of Text gives (its blanks at both ends left out), or the
    // refusal raised when it cannot be typed in whole.
    virtual void pasted(const QString& Text, QString& EditText, int& Caret);
    // The character with the edit's CharCase applied.
    QChar cased(QChar C) const;
    void clearRange(int From, int To, int Cursor);
    void setMasked(const QString& EditText, int Cursor);
    QString editMask;
    TEditMaskInfo info;
    QString oldValue;
    // Leaving the edit was refused (its text failed the check): the focus that comes back
    // keeps the text of the first entry for Esc to put back.
    bool exitRefused = false;
};

class TMaskEdit : public TCustomMaskEdit {
    KADRION_CLASS(TMaskEdit)
    explicit TMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}
};
