// The date edit.
#include "ToolEdit.h"

#include "PickDate.h"
#include "RXConst.h"
#include "ScopeGuard.h"
#include "StrUtils.h"
#include "VCLUtils.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

// The picture of the date edit's button: a calendar sheet, then its disabled look; magenta is
// transparent.
TBitmap* dateEditGlyph() {
    // The picture is drawn once, on the first call, and kept for the life of the program;
    // GetDefaultBitmap therefore sets DestroyNeeded to false, so no caller frees it.
    static std::unique_ptr<TBitmap> glyph;
    if (glyph) return glyph.get();
    glyph = std::make_unique<TBitmap>();
    // The 30 by 15 bitmap holds two 15-pixel frames side by side, the normal look and then the
    // disabled look, to match defNumGlyphs = 2 set in the constructor.
    glyph->SetSize(30, 15);
    TCanvas* c = glyph->GetCanvas();
    c->FillSolid(TRect{0, 0, 30, 15}, clFuchsia);
    // Pass 0 draws the normal frame at x = 0 in black and maroon; pass 1 draws the disabled frame
    // at x = 15 in gray and silver.
    for (int n = 0; n < 2; ++n) {
        const int x = n * 15;
        const TColor ink = n == 0 ? clBlack : clGray;
        const TColor head = n == 0 ? clMaroon : clSilver;
        // The dark border, then a white inside, then the header band over rows 3 to 5 are painted
        // in that order, each over the last.
        c->FillSolid(TRect{x + 1, 2, x + 14, 14}, ink);
        c->FillSolid(TRect{x + 2, 3, x + 13, 13}, clWhite);
        c->FillSolid(TRect{x + 2, 3, x + 13, 6}, head);
        // A grid of three rows by four columns of day marks, each 2 by 1 pixels: column 0 starts
        // at x+3 and column 3 at x+12, and the rows sit at y = 7, 9 and 11.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                c->FillSolid(TRect{x + 3 + col * 3, 7 + row * 2, x + 5 + col * 3, 8 + row * 2},
                             ink);
        // the rings the sheet hangs from
        c->FillSolid(TRect{x + 4, 1, x + 5, 4}, ink);
        c->FillSolid(TRect{x + 10, 1, x + 11, 4}, ink);
    }
    return glyph.get();
}

// Every date edit with a window hears of a settings change through the main window: the hook
// there hands WM_WININICHANGE to all of them, which lay out their text again.
std::vector<TCustomDateEdit*>& settingsListeners() {
    // CreateWnd adds an edit to this list; DestroyWnd and the destructor take it out again, so the
    // hook never reaches an edit that is gone.
    static std::vector<TCustomDateEdit*> list;
    return list;
}
// The window whose procedure was replaced, with previousProc holding the one it had before and
// ownProc our replacement; a null hookedWindow means no hook is installed.
QPointer<QWidget> hookedWindow;
TWndProc previousProc;
TWndProc ownProc;

// The hook goes in only when a main form with a handle exists; otherwise nothing happens, and the
// next CreateWnd tries again. A second call for the same handle does nothing.
void installSettingsHook() {
    TCustomForm* main = Application->GetMainForm();
    if (!main || !main->HandleAllocated()) return;
    HWND w = main->GetHandle();
    if (hookedWindow == w) return;
    // The loop runs over a copy of the list, so an edit added or removed during an UpdateMask
    // cannot break the iteration.
    ownProc = MakeWndProc([](HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) -> LRESULT {
        if (Msg == WM_WININICHANGE)
            for (TCustomDateEdit* e : std::vector<TCustomDateEdit*>(settingsListeners()))
                e->UpdateMask();
        // Every message, WM_WININICHANGE included, still goes on to the previous procedure, so the
        // main window keeps its own handling.
        return CallWindowProc(previousProc, Wnd, Msg, WParam, LParam);
    });
    previousProc = SetWindowProc(w, ownProc);
    hookedWindow = w;
}

// The hook is taken out only when the last listener has gone.
void removeSettingsHook() {
    if (!settingsListeners().empty()) return;
    // a hook installed after ours keeps ours in its chain: it stays, with nobody to tell
    if (hookedWindow && GetWindowProc(hookedWindow) == ownProc) {
        SetWindowProc(hookedWindow, previousProc);
        hookedWindow = nullptr;
    }
}

} // namespace

// Only the day parts are compared, and a NullDate bound counts as no bound. The result is empty
// when the value is in range. Example: with a minimum of 01.03, a maximum of 31.03 and a value of
// 05.04, both bounds are set and high is true, so the SDateBetween text names all three dates.
// With only a minimum of 01.03 and a value of 20.02, the SDateOutOfMin text is used.
QString DateRangeError(TDateTime Value, TDateTime MinDate, TDateTime MaxDate,
                       const QString& EditFormat) {
    auto text = [&EditFormat](TDateTime D) { return FormatDateTime(EditFormat, D); };
    const TDateTime day = DateOf(Value);
    const bool low = MinDate != NullDate && day < DateOf(MinDate);
    const bool high = MaxDate != NullDate && day > DateOf(MaxDate);
    if (MinDate != NullDate && MaxDate != NullDate && (low || high))
        return Format(RxLoadStr(SDateBetween), {text(Value), text(MinDate), text(MaxDate)});
    if (low) return Format(RxLoadStr(SDateOutOfMin), {text(Value), text(MinDate)});
    if (high) return Format(RxLoadStr(SDateOutOfRange), {text(Value), text(MaxDate)});
    return QString();
}

// ---- TCustomDateEdit ----------------------------------------------------------------------

TCustomDateEdit::TCustomDateEdit(TComponent* AOwner)
    : TCustomComboEdit(AOwner), calendarHints(std::make_unique<TStringList>()) {
    // csCreating stays set while the defaults and the glyph kind are applied, and is cleared once
    // construction is done.
    controlState.Include(csCreating);
    dateFormat = DefDateFormat(fourDigits());
    dialogTitle = RxLoadStr(SDateDlgTitle);
    calendarHints->OnChange = [this](TObject* S) { calendarHintsChanged(S); };
    defNumGlyphs = 2;
    SetGlyphKind(gkDefault);
    controlState.Exclude(csCreating);
}

// The edit leaves the listener list before the hook may be removed, so the main window's hook can
// never call into a destroyed edit.
TCustomDateEdit::~TCustomDateEdit() {
    auto& l = settingsListeners();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    removeSettingsHook();
    // Handlers are cut off and the popup field is nulled before the calendar is freed, so nothing
    // run while it is freed can reach back into this edit through the popup.
    calendarHints->OnChange = nullptr;
    if (popup) {
        popup->OnCloseUp = nullptr;
        TPopupWindow* p = popup;
        popup = nullptr;
        FreeObject(p);
    }
}

// Years use four digits when yearDigits is dyFour, or when it is dyDefault and FourDigitYear() is
// true.
bool TCustomDateEdit::fourDigits() const {
    return yearDigits == dyFour || (yearDigits == dyDefault && FourDigitYear());
}

// A readable typed date is returned as it is. Empty or unreadable text gives today when
// defaultToday is set, and NullDate otherwise.
TDateTime TCustomDateEdit::GetDate() {
    TDateTime d = NullDate;
    if (ReadTyped(d) == tdDate) return d;
    return defaultToday ? ::Date() : NullDate;
}

TTypedDate TCustomDateEdit::ReadTyped(TDateTime& Value) {
    const QString text = GetText();
    // While the text is still what SetDate last wrote, the cached date comes back without parsing
    // the text again. A null shownText means no date is cached.
    if (!shownText.isNull() && text == shownText) {
        Value = shownDate;
        return tdDate;
    }
    return ReadTypedDate(text, Value);
}

void TCustomDateEdit::SetDate(TDateTime Value) {
    // An invalid or null value becomes today when defaultToday is set, and NullDate otherwise.
    if (!IsValidDateValue(Value) || Value == NullDate) Value = defaultToday ? ::Date() : NullDate;
    // The old date is read before the text changes, so that Modified reflects a real change of
    // date.
    const TDateTime old = GetDate();
    TestDateBetween(Value);
    // known before the text changes, for whoever reads the date on the change
    shownDate = DateOf(Value);
    shownText = Value == NullDate ? QString() : FormatDateTime(dateFormat, Value);
    SetText(shownText);
    // The text is read back after SetText because the mask may change what is stored, and the
    // cache must match the text the control really holds.
    if (!shownText.isNull()) shownText = GetText();
    // Rewriting the same date, for example to reformat it, leaves Modified false.
    SetModified(GetDate() != old);
}

// The keyboard shortcuts use this method: the new date is set and then fully selected, so the next
// keystroke replaces it.
void TCustomDateEdit::ApplyDate(TDateTime Value) {
    SetDate(Value);
    SelectAll();
}

// Only days are compared, but a clamped value takes the whole bound value, time of day included.
void TCustomDateEdit::TestDateBetween(TDateTime& Value) {
    if (!dateAutoBetween || Value == NullDate) return;
    if (minDate != NullDate && DateOf(Value) < DateOf(minDate)) Value = minDate;
    if (maxDate != NullDate && DateOf(Value) > DateOf(maxDate)) Value = maxDate;
}

void TCustomDateEdit::SetDateAutoBetween(bool Value) {
    if (dateAutoBetween == Value) return;
    dateAutoBetween = Value;
    if (Value) {
        TDateTime d = GetDate(), clamped = d;
        TestDateBetween(clamped);
        if (clamped != d) SetDate(clamped);
    }
    Invalidate();
}

// One routine serves both bounds: for a minimum, Bound is minDate and Other is maxDate. A bound
// that crosses the other raises an exception unless dateAutoBetween is set; if it is set, the
// other bound moves onto the new value. Example: with a maximum of 10.03 and clamping on,
// SetMinDate(15.03) makes both bounds 15.03, and the date is then clamped to it.
void TCustomDateEdit::setBound(TDateTime& Bound, TDateTime& Other, bool Lower, TDateTime Value) {
    if (Value == Bound) return;
    if (Value != NullDate && Other != NullDate &&
        (Lower ? DateOf(Value) > DateOf(Other) : DateOf(Value) < DateOf(Other))) {
        if (!dateAutoBetween)
            throw Exception(Format(RxLoadStr(Lower ? SDateMinLimit : SDateMaxLimit),
                                   {FormatDateTime(dateFormat, Other)}));
        Other = Value;
    }
    Bound = Value;
    UpdatePopup();
    if (dateAutoBetween) SetDate(GetDate());
}

void TCustomDateEdit::SetMinDate(TDateTime Value) {
    setBound(minDate, maxDate, true, Value);
}

void TCustomDateEdit::SetMaxDate(TDateTime Value) {
    setBound(maxDate, minDate, false, Value);
}

void TCustomDateEdit::SetBlanksChar(QChar Value) {
    // Control characters below code 32 cannot be a blank, so they become a space.
    if (Value.unicode() < 32) Value = u' ';
    if (Value == blanksChar) return;
    blanksChar = Value;
    UpdateMask();
}

void TCustomDateEdit::SetYearDigits(TYearDigits Value) {
    if (Value == yearDigits) return;
    yearDigits = Value;
    UpdateMask();
}

// Once the popup exists, its own colour is the one reported; popupColor is kept so a calendar
// created later gets it.
TColor TCustomDateEdit::GetPopupColor() const {
    return popup ? popup->GetColor() : popupColor;
}

void TCustomDateEdit::SetPopupColor(TColor Value) {
    popupColor = Value;
    if (popup) popup->SetColor(Value);
}

void TCustomDateEdit::SetStartOfWeek(TDayOfWeekName Value) {
    if (startOfWeek == Value) return;
    startOfWeek = Value;
    UpdatePopup();
}

void TCustomDateEdit::SetWeekends(TDaysOfWeek Value) {
    if (weekends == Value) return;
    weekends = Value;
    UpdatePopup();
}

void TCustomDateEdit::SetWeekendColor(TColor Value) {
    if (weekendColor == Value) return;
    weekendColor = Value;
    UpdatePopup();
}

void TCustomDateEdit::calendarHintsChanged(TObject*) {
    // Calendar hints are capped at four lines by deleting from the end. EndUpdate fires OnChange
    // again; that call finds at most four lines and goes on to update the popup.
    if (calendarHints->Count() > 4) {
        calendarHints->BeginUpdate();
        while (calendarHints->Count() > 4)
            calendarHints->Delete(calendarHints->Count() - 1);
        calendarHints->EndUpdate(); // comes back here with four lines
        return;
    }
    if (!IsDesigning()) UpdatePopup();
}

void TCustomDateEdit::SetCalendarStyle(TCalendarStyle Value) {
    if (Value == GetCalendarStyle()) return;
    // A popup calendar is created with the current bounds. Any other style closes an open popup
    // without accepting its value, and then frees the calendar in the same order the destructor
    // uses.
    if (Value == csPopup) {
        popup = CreatePopupCalendar(this, bidiMode, minDate, maxDate);
        popup->OnCloseUp = [this](TObject* Sender, bool Accept) { PopupCloseUp(Sender, Accept); };
        popup->SetColor(popupColor);
        UpdatePopup();
        return;
    }
    if (GetPopupVisible()) PopupCloseUp(popup, false);
    TPopupWindow* p = popup;
    popup = nullptr;
    p->OnCloseUp = nullptr;
    FreeObject(p);
}

void TCustomDateEdit::UpdatePopup() {
    // At design time the calendar gets NullDate for both bounds, so the designer shows it without
    // limits.
    if (popup)
        SetupPopupCalendar(popup, startOfWeek, weekends, weekendColor, calendarHints.get(),
                           fourDigits(), IsDesigning() ? NullDate : minDate,
                           IsDesigning() ? NullDate : maxDate);
}

void TCustomDateEdit::UpdateMask() {
    // The date is read under the old format and written back under the new one, so switching
    // between two-digit and four-digit years keeps the same date.
    const TDateTime value = GetDate();
    const QString oldFormat = dateFormat;
    dateFormat = DefDateFormat(fourDigits());
    const QString mask = DefDateMask(blanksChar, fourDigits());
    if (mask != GetEditMask() || oldFormat != dateFormat) {
        // The mask is cleared first so that setting it applies again even when only the format
        // changed and the mask string is the same.
        SetEditMask(QString());
        SetEditMask(mask);
    }
    UpdatePopup();
    SetDate(value);
}

// Text made only of spaces, NUL characters, blanks and date separators counts as empty, so an
// untouched mask passes as no date.
bool TCustomDateEdit::TextIsEmpty() {
    return AllCharsInSet(GetText(),
                         TCharSet{u' ', QChar(0), blanksChar, FormatSettings.DateSeparator});
}

// Empty text passes. Unreadable text raises EConvertError naming the control's caption, and a
// readable date is rewritten in the full format.
void TCustomDateEdit::checkValidDate() {
    if (TextIsEmpty()) return;
    TDateTime d = NullDate;
    if (ReadTyped(d) != tdDate)
        throw EConvertError(TypedDateError(GetText(), ControlCaption(this)));
    // While formatting is set, Change passes nothing on, so reformatting fires no change event.
    // The guard clears the flag even when SetDate throws.
    formatting = true;
    TScopeGuard reset([this] { formatting = false; });
    // shown in full, and still typed by the user (Esc puts back what was there before)
    const bool typed = modified;
    SetDate(d);
    // SetDate clears Modified when the date is unchanged; OR-ing the earlier flag back keeps the
    // edit marked as changed by the user.
    modified = modified || typed;
    reset.End();
}

// Finds the run of non-literal mask positions around P. Example: with the mask "99.99.9999", P = 4
// gives Start = 3 and End = 5, the month.
void TCustomDateEdit::maskPart(int P, int& Start, int& End) const {
    const TEditMaskInfo& m = MaskInfo();
    Start = std::min(P, m.Length());
    while (Start > 0 && !m.At(Start - 1).Literal)
        --Start;
    End = Start;
    while (End < m.Length() && !m.At(End).Literal)
        ++End;
}

// Plays the typing of C into EditText at the given selection and moves the caret. A false result
// means the character has no room.
bool TCustomDateEdit::typeInto(QString& EditText, int& SelStart, int& SelLength, QChar C) {
    const QChar sep = FormatSettings.DateSeparator;
    if (C == u',' || C == u'/' || C == u'.') C = sep;
    if (!IsMasked() || SelLength > 0)
        return TCustomComboEdit::typeInto(EditText, SelStart, SelLength, C);
    const TEditMaskInfo& m = MaskInfo();
    const int p = SelStart;
    QString e = EditText;
    if (C == sep) {
        // on a separator the mask steps past it
        if (p < m.Length() && m.At(p).Literal)
            return TCustomComboEdit::typeInto(EditText, SelStart, SelLength, C);
        int start = 0, end = 0;
        maskPart(p, start, end);
        // nothing typed in this part yet: the separator stands where it is
        if (p == start) return true;
        // the last part: the separator has nowhere to go
        if (end >= m.Length() || m.At(end).Mask != sep) return false;
        QString digits;
        for (int i = start; i < p; ++i)
            if (e[i] >= u'0' && e[i] <= u'9') digits += e[i];
        if (!digits.isEmpty()) {
            // Partly typed digits are padded on the left. Example: the day part spans 0 to 2, "5"
            // has been typed, and a separator comes; "5" becomes "05", and the caret moves to 3,
            // the start of the month.
            digits = digits.right(end - start).rightJustified(end - start, u'0');
            e.replace(start, end - start, digits);
        }
        EditText = e;
        SelStart = end + 1;
        return true;
    }
    if (C >= u'0' && C <= u'9') {
        // Literals in front of the caret are skipped, so the part is judged from the next editable
        // position.
        int q = p;
        while (q < m.Length() && m.At(q).Literal)
            ++q;
        int start = 0, end = 0;
        maskPart(q, start, end);
        // Example: with "12.03.2024" shown and 7 typed at the start, the day's second digit is
        // blanked, giving "7_" rather than "72".
        if (q < m.Length() && q == start) {
            // the first digit of a part: the rest of the part goes with the old date's digits
            for (int i = q + 1; i < end; ++i)
                e[i] = m.Blank();
            if (!TCustomComboEdit::typeInto(e, SelStart, SelLength, C)) return false;
            EditText = e;
            return true;
        }
    }
    return TCustomComboEdit::typeInto(EditText, SelStart, SelLength, C);
}

// A keystroke extends the current run when the caret and the text are where the previous keystroke
// left them. The run's keys are remembered so an overflowing run can be typed again from the
// start.
void TCustomDateEdit::typeChar(QChar C) {
    if (readOnly) return;
    QString e = GetEditText();
    int p = GetSelStart(), l = GetSelLength();
    // nothing typed yet (the caret left at the end of an empty date): typing starts at the
    // start
    if (l == 0 && IsMasked() && MaskInfo().AllBlank(e)) p = typedEnd();
    // a run goes on where its last character left the caret; anything else begins another
    if (l > 0 || p != runCaret || e != runText) {
        runKeys.clear();
        runStart = p;
    }
    if (!typeInto(e, p, l, C)) {
        // no room: the digits of a run begun inside the date take the whole date
        bool retyped = false;
        // A run of digits begun after the start of the date that runs out of room is typed again,
        // with this key, into an empty mask from position 0. If any key fails there too, the edit
        // beeps and nothing changes.
        if (C >= u'0' && C <= u'9' && runStart > 0 && !runKeys.isEmpty() && IsMasked()) {
            e = MaskInfo().EmptyText();
            p = 0;
            l = 0;
            retyped = true;
            for (QChar k : runKeys + C)
                if (!typeInto(e, p, l, k)) {
                    retyped = false;
                    break;
                }
        }
        if (!retyped) {
            ErrorBeep();
            return;
        }
        // The run now starts at 0, so a later overflow of the same run is not replayed a second
        // time.
        runStart = 0;
    }
    setMasked(e, p);
    runKeys += C;
    // The caret and the text left after this keystroke are what the next keystroke compares
    // against.
    runCaret = GetSelStart();
    runText = GetEditText();
}

// A paste replaces the whole date when the text is empty, when the selection starts at 0 and
// covers the whole mask, or when the caret is at 0 with no selection.
void TCustomDateEdit::pasted(const QString& Text, QString& EditText, int& Caret) {
    const QString text = Text.trimmed();
    const bool whole = TextIsEmpty() ||
                       (GetSelStart() == 0 && GetSelLength() >= MaskInfo().Length()) ||
                       (GetSelStart() == 0 && GetSelLength() == 0);
    TDateTime d = NullDate;
    const TTypedDate kind = ReadTypedDate(text, d);
    if (whole && kind == tdDate) {
        // shown in full, as the date it reads as
        EditText = MaskInfo().ApplyText(FormatDateTime(dateFormat, d));
        Caret = MaskInfo().Length();
        return;
    }
    // Text that is no date is refused only when it would fill an empty edit or replace a
    // selection. A caret at the start of a filled date, with no selection, falls through to the
    // base class paste.
    if (whole && (TextIsEmpty() || GetSelLength() > 0))
        throw Exception(PasteRefusedText(this, text,
                                         QStringLiteral("це не дата. Вставте дату як "
                                                        "день.місяць.рік, наприклад 05.03.1986.")));
    TCustomComboEdit::pasted(text, EditText, Caret);
}

void TCustomDateEdit::ValidateEdit() {
    checkValidDate();
}

TBitmap* TCustomDateEdit::GetDefaultBitmap(bool& DestroyNeeded) {
    DestroyNeeded = false;
    return dateEditGlyph();
}

// With no OnAcceptDate handler the date is accepted. The handler may change the date or refuse it;
// only an accepted date is written back into Value.
bool TCustomDateEdit::AcceptPopup(Variant& Value) {
    if (!OnAcceptDate) return true;
    TDateTime d = VarIsNull(Value) || VarIsEmpty(Value) ? NullDate : Value.AsDate();
    bool action = true;
    OnAcceptDate(this, d, action);
    if (action) Value = Variant::FromDate(d);
    return action;
}

void TCustomDateEdit::AcceptValue(const Variant& Value) {
    SetDate(VarIsNull(Value) || VarIsEmpty(Value) ? NullDate : Value.AsDate());
    // The change event fires only when SetDate found a different date.
    popupVisible = popup && popup->GetVisible();
    if (GetModified()) DoChange();
}

// When the value is the current text, ReadTyped is used so the cached date counts; other text is
// parsed. Unreadable text opens the calendar at today.
void TCustomDateEdit::SetPopupValue(const Variant& Value) {
    if (!popup) return;
    // the calendar opens at the date typed, or today
    const QString text = VarToStr(Value);
    TDateTime d = NullDate;
    const TTypedDate kind = text == GetText() ? ReadTyped(d) : ReadTypedDate(text, d);
    popup->SetValue(Variant::FromDate(kind == tdDate ? d : ::Date()));
}

// The base class runs first, and the dialog opens only in the dialog style. Focus returns to the
// edit even when the dialog is cancelled.
void TCustomDateEdit::ButtonClick() {
    TCustomComboEdit::ButtonClick();
    if (GetCalendarStyle() != csDialog) return;
    TDateTime d = GetDate();
    bool ok = SelectDate(this, d, dialogTitle, minDate, maxDate, startOfWeek, weekends,
                         weekendColor, calendarHints.get());
    if (CanFocus()) SetFocus();
    if (!ok) return;
    bool action = true;
    if (OnAcceptDate) OnAcceptDate(this, d, action);
    if (!action) return;
    SetDate(d);
    if (Focused()) SelectAll();
}

// Change events are held back only while checkValidDate reformats the text.
void TCustomDateEdit::Change() {
    if (!formatting) TCustomComboEdit::Change();
}

// While the calendar is open, its navigation keys go to the calendar. Otherwise plain numpad plus
// and minus move the date by one day when directInput is set, and an empty date starts from Now().
// The key is zeroed even when the edit cannot be changed, so the base class never sees it.
void TCustomDateEdit::KeyDown(WORD& Key, TShiftState Shift) {
    const bool calendarKey = Key == VK_PRIOR || Key == VK_NEXT || Key == VK_LEFT || Key == VK_UP ||
                             Key == VK_RIGHT || Key == VK_DOWN || Key == VK_ADD ||
                             Key == VK_SUBTRACT;
    if (GetPopupVisible() && calendarKey) {
        // the open calendar takes its keys, whatever DirectInput says
        popup->KeyDown(Key, Shift);
        Key = 0;
    } else if ((Key == VK_ADD || Key == VK_SUBTRACT) && directInput && Shift.Empty()) {
        if (EditCanModify()) {
            TDateTime d = GetDate();
            if (d == NullDate) d = Now();
            ApplyDate(Key == VK_ADD ? d + 1 : d - 1);
        }
        Key = 0;
    }
    TCustomComboEdit::KeyDown(Key, Shift);
}

// T or t sets today. A plus or minus reaching KeyPress outside an open calendar is dropped,
// because KeyDown already handles stepping by a day.
void TCustomDateEdit::KeyPress(QChar& Key) {
    const char16_t k = Key.unicode();
    const bool special = k == u'+' || k == u'-' || k == u'T' || k == u't';
    if (GetPopupVisible() && special) {
        popup->KeyPress(Key);
        Key = QChar();
    } else if (k == u'T' || k == u't') {
        if (directInput && EditCanModify()) ApplyDate(::Date());
        Key = QChar();
    } else if (k == u'+' || k == u'-') {
        Key = QChar();
    } else if (k == u',' || k == u'/' || k == u'.') {
        // the date separator, however it is typed
        Key = FormatSettings.DateSeparator;
    }
    TCustomComboEdit::KeyPress(Key);
}

// The mask is applied after the base class creates the window. Edits in the designer never join
// the listener list, and the hook is tried again on each window creation in case the main form had
// no handle before.
void TCustomDateEdit::CreateWnd() {
    TCustomComboEdit::CreateWnd();
    UpdateMask();
    if (!IsDesigning() && !hooked) {
        settingsListeners().push_back(this);
        hooked = true;
    }
    installSettingsHook();
}

void TCustomDateEdit::DestroyWnd() {
    if (hooked) {
        auto& l = settingsListeners();
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
        hooked = false;
        removeSettingsHook();
    }
    TCustomComboEdit::DestroyWnd();
}

void TCustomDateEdit::Dispatch(TMessage& Message) {
    // When checkValidDate throws, the base class never sees CM_EXIT. exitRefused is set, the text
    // is selected, the focus is taken back, and the error goes on to the caller.
    if (Message.Msg == CM_EXIT) {
        // a text that is no date keeps the focus here, selected, with the conversion error
        try {
            if (checkOnExit && !IsDesigning()) checkValidDate();
            TCustomComboEdit::Dispatch(Message);
        } catch (...) {
            exitRefused = true;
            SelectAll();
            if (CanFocus()) SetFocus();
            throw;
        }
        return;
    }
    if (Message.Msg == WM_LBUTTONUP) {
        // A click into the date that has the keyboard selects it, as the first click does, so
        // that typing replaces the whole date and never mixes new digits with old ones; a
        // part is chosen by a double click (or by dragging over it).
        TCustomComboEdit::Dispatch(Message);
        // A shift-click is left alone so that it can still extend the selection.
        if (Focused() && GetSelLength() == 0 && !(Message.WParam & MK_SHIFT)) SelectAll();
        return;
    }
    TCustomComboEdit::Dispatch(Message);
}

// ---- TDateEdit ----------------------------------------------------------------------------

TDateEdit::TDateEdit(TComponent* AOwner) : TCustomDateEdit(AOwner) {
    // The mask and the date format are set up once the derived object exists.
    UpdateMask();
}

// Without clamping, a non-null date outside the bounds raises the DateRangeError text before
// anything changes. With clamping on, the base SetDate moves it into range instead.
void TDateEdit::SetDate(TDateTime Value) {
    if (!dateAutoBetween && Value != NullDate) {
        QString error = DateRangeError(Value, minDate, maxDate, dateFormat);
        if (!error.isEmpty()) throw Exception(error);
    }
    TCustomDateEdit::SetDate(Value);
}
