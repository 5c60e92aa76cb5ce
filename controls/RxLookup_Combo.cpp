// The lookup combo box: its shown text, drop-down list, keys, mouse and painting.
#include "RxLookup.h"

#include "Forms.h"
#include "ScopeGuard.h"
#include "WinWidget.h"

#include <QFontMetrics>
#include <algorithm>

// The popup watch gets the drop-down list through a getter and a callback that closes a visible
// list without taking its row. DropDown starts the watch; CloseUp and the destructor stop it.
TRxDBLookupCombo::TRxDBLookupCombo(TComponent* AOwner)
    : TRxLookupControl(AOwner), lastImage(std::make_unique<TPicture>()),
      watch(std::make_unique<TPopupWatch>(
          this, [this]() -> TWinControl* { return dataList; },
          [this] {
              if (listVisible) CloseUp(false);
          })) {
    controlStyle.Include(csReplicatable);
    controlStyle.Exclude(csSetCaption);
    width = 145;
    // The list is owned and parented by the combo and stays hidden until DropDown. Its mouse-up
    // goes to listMouseUp, so a left release inside the list takes its row and one outside closes
    // it with nothing.
    dataList = new TRxPopupDataList(this);
    dataList->SetVisible(false);
    dataList->SetParent(this);
    dataList->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
        listMouseUp(Button, X, Y);
    };
    // The button is as wide as the system's vertical scroll bar, replacing the member default of
    // 17.
    buttonWidth = GetSystemMetrics(SM_CXVSCROLL);
    dropDownCount = DefaultDropDownCount;
    height = 21;
    ignoreCase = true;
    escapeClear = true;
}

TRxDBLookupCombo::~TRxDBLookupCombo() {
    // Stops the watch before the combo goes away, because its callbacks use this combo and its
    // list.
    watch->Stop();
}

void TRxDBLookupCombo::CreateParams(TCreateParams& Params) {
    TRxLookupControl::CreateParams(Params);
    // The 3D look takes a client edge and the flat look a plain border; adjustHeight counts these
    // as 4 and 2 pixels.
    if (ctl3D)
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
        Params.Style |= WS_BORDER;
}

// In lookup-field mode this is always false, whatever was stored in displayAllFields.
bool TRxDBLookupCombo::GetDisplayAllFields() const {
    return !lookupMode && displayAllFields;
}

void TRxDBLookupCombo::SetDisplayAllFields(bool Value) {
    // While loading, only a repaint is asked for. Otherwise KeyChanged rebuilds the shown text in
    // the new form.
    if (lookupMode) Value = false;
    if (Value == displayAllFields) return;
    displayAllFields = Value;
    if (!IsLoading())
        KeyChanged();
    else
        Invalidate();
}

void TRxDBLookupCombo::SetListStyle(TLookupListStyle Value) {
    if (Value == listStyle) return;
    listStyle = Value;
    // Only the all-fields text depends on the style, since lsFixed also fills fixedTexts for
    // Paint.
    if (GetDisplayAllFields() && !IsLoading()) KeyChanged();
    Invalidate();
}

void TRxDBLookupCombo::SetFieldsDelimiter(QChar Value) {
    if (Value == fieldsDelimiter) return;
    fieldsDelimiter = Value;
    // The delimiter matters only to the joined all-fields text of lsDelimited.
    if (GetDisplayAllFields() && listStyle == lsDelimited && !IsLoading()) KeyChanged();
    Invalidate();
}

// ---- the shown text ---------------------------------------------------------------------------

void TRxDBLookupCombo::clearFixedTexts() {
    fixedTexts.clear();
}

// Expects the lookup dataset to be on the key's record and displayField to be set. Example: list
// fields Code and Name with ',' give "12, Smith"; lsFixed also keeps two FixedText entries with
// each field's display width. If the joined text is empty (no list fields, or one field with empty
// text), the display field's text is used instead.
void TRxDBLookupCombo::rebuildText() {
    if (!GetDisplayAllFields()) {
        text = displayField->GetDisplayText();
        alignment = displayField->GetAlignment();
        return;
    }
    clearFixedTexts();
    QString s;
    for (int i = 0; i < listFields.size(); ++i) {
        TField* f = listFields[i];
        if (i > 0) s += fieldsDelimiter + QStringLiteral(" ");
        s += f->GetDisplayText();
        if (listStyle == lsFixed)
            fixedTexts.push_back({f->GetDisplayText(), f->GetDisplayWidth(), f->GetAlignment()});
    }
    text = s.isEmpty() ? displayField->GetDisplayText() : s;
    alignment = displayField->GetAlignment();
}

// aligned records whether a field's alignment was taken; otherwise the text is left-justified.
// keyUnknown is set only when the list is open, the key is not the empty value, and no record
// holds it.
void TRxDBLookupCombo::KeyChanged() {
    bool aligned = false;
    keyUnknown = false;
    if (!lookupMode) {
        if (listActive && findKeyRecord()) {
            rebuildText();
            aligned = true;
        } else if (!listActive) {
            // With no open list, design time shows the empty-row text and run time shows nothing.
            text = IsDesigning() ? displayEmpty : QString();
            clearFixedTexts();
        } else if (valueIsEmpty(value)) {
            text = displayEmpty;
            clearFixedTexts();
        } else {
            // a key the lookup dataset does not hold stays the value and shows as it is
            text = value;
            clearFixedTexts();
            keyUnknown = true;
        }
    } else {
        clearFixedTexts();
        // In lookup-field mode the data field's own display text is the shown text.
        if (dataLink->GetActive() && dataField) {
            if (!valueIsEmpty(value)) {
                text = dataField->GetDisplayText();
                alignment = dataField->GetAlignment();
                aligned = true;
            } else {
                text = displayEmpty;
            }
        } else {
            text.clear();
        }
    }
    if (!aligned) alignment = taLeftJustify;
    refreshShownText();
    refreshImage();
    Invalidate();
}

// Looks for the record whose display field matches the shown text. On success the key comes from
// that record's key field; otherwise the key goes back to the empty value. value is assigned
// directly here, not through SetValue.
void TRxDBLookupCombo::ShownTextChanged() {
    if (listActive && findDisplayRecord()) {
        value = keyField->GetAsString();
        rebuildText();
    } else {
        value = emptyValue;
        text = displayEmpty;
        clearFixedTexts();
        alignment = taLeftJustify;
    }
    refreshShownText();
    refreshImage();
    Invalidate();
}

// Taking the master field's key again makes KeyChanged search the reopened list even when the key
// did not change.
void TRxDBLookupCombo::LookupActiveChanged() {
    TRxLookupControl::LookupActiveChanged();
    // The list opened (again: a detail list read for another master) is looked in for the
    // field's key even when the key is the same, so its name shows instead of the bare key.
    if (listActive && masterField) value = masterField->GetAsString();
    KeyChanged();
}

void TRxDBLookupCombo::LookupDataChanged() {
    // When the data dataset is linked to the lookup source, the record is read again as if it had
    // changed.
    if (dataLink->GetActive() && listActive && lookupLink->GetDataSet() &&
        dataLink->GetDataSet()->IsLinkedTo(lookupLink->GetDataSource())) {
        recordChanged(nullptr);
        return;
    }
    // The lookup dataset's rows changed (a detail list read for another master): a key it did
    // not hold is looked for again, and its name shows once the list holds it. (The look moves
    // the lookup dataset, which tells this again: asked once.)
    // A list with a row being typed is never moved for it.
    if (!keyUnknown || !listActive || lookingAgain) return;
    if (lookupLink->GetDataSet()->GetState() != dsBrowse) return;
    // lookingAgain stays set while KeyChanged runs, so the LookupDataChanged caused by its search
    // returns at once.
    lookingAgain = true;
    TScopeGuard done([this] { lookingAgain = false; });
    KeyChanged();
    done.End();
}

void TRxDBLookupCombo::refreshImage() {
    // The cache is cleared first, so if the request fails no old picture remains.
    lastImage->SetGraphic(nullptr);
    lastImageMargin = 0;
    int margin = 0;
    // The picture for the combo's own key is asked for once here and cached; GetImage with Current
    // then hands back this copy.
    TGraphic* g = TRxLookupControl::GetImage(false, valueIsEmpty(value), margin);
    lastImage->SetGraphic(g);
    lastImageMargin = g ? margin : 0;
}

TGraphic* TRxDBLookupCombo::GetImage(bool Current, bool Empty, int& TextMargin) {
    // Not-current requests go to the base. A current request gets the cached picture and its
    // margin, or nothing and a margin of 0 when that picture is empty.
    if (!Current) return TRxLookupControl::GetImage(Current, Empty, TextMargin);
    TGraphic* g = lastImage->GetGraphic();
    if (g && !g->GetEmpty()) {
        TextMargin = lastImageMargin;
        return g;
    }
    TextMargin = 0;
    return nullptr;
}

void TRxDBLookupCombo::DisplayEmptyChanged(const QString& NewText) {
    // Text that shows the empty-row text follows the new one; any other text is kept.
    if (text == displayEmpty) text = NewText;
}

void TRxDBLookupCombo::ClearValue() {
    // The list is closed without taking its row, so its choice cannot overwrite the cleared key.
    if (listVisible) CloseUp(false);
    TRxLookupControl::ClearValue();
    refreshImage();
    Invalidate();
}

void TRxDBLookupCombo::Click() {
    TRxLookupControl::Click();
    // Every click on the combo also runs Change.
    Change();
}

// ---- the drop-down list -----------------------------------------------------------------------

void TRxDBLookupCombo::DropDown() {
    // Nothing happens if the list is already open or the value cannot be changed. OnDropDown fires
    // before any setting is copied, so a handler may still change them, for example the drop-down
    // count.
    if (listVisible || !canModify()) return;
    if (OnDropDown) OnDropDown(this);
    // The list gets every setting again at each drop-down. The lookup source is set only after the
    // key field and display names, and the combo's key is given last.
    TRxPopupDataList* l = dataList;
    l->SetColor(color);
    l->GetFont()->Assign(font.get());
    l->SetItemHeight(GetItemHeight());
    l->SetReadOnly(false);
    l->SetEmptyValue(emptyValue);
    l->SetDisplayEmpty(displayEmpty);
    l->SetEmptyItemColor(emptyItemColor);
    l->SetRowCount(dropDownCount);
    l->SetLookupField(keyFieldName);
    l->SetListStyle(listStyle);
    l->SetFieldsDelimiter(fieldsDelimiter);
    l->SetIgnoreCase(ignoreCase);
    l->SetIndexSwitch(indexSwitch);
    l->SetSearchFields(searchFields);
    l->OnGetImage = OnGetImage;
    // The names are joined as "Code;Name;". The display index is the display field's place among
    // them, or 0 when indexOf gives -1.
    QString names;
    for (TField* f : listFields)
        names += f->GetFieldName() + QStringLiteral(";");
    l->SetLookupDisplay(names);
    l->SetLookupDisplayIndex(std::max(0, int(listFields.indexOf(displayField))));
    l->SetLookupSource(lookupLink->GetDataSource());
    l->storeKey(value);

    // A width of 0 means the combo's width. A negative width means the list's natural width, but
    // never narrower than the combo. A positive width is used as given; for example, combo 145 and
    // natural 300 give 300.
    int w = dropDownWidth;
    if (w == 0)
        w = width;
    else if (w < 0)
        w = std::max(width, l->LookupListWidth());
    const int lh = l->GetHeight();
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    TPoint p = parent ? parent->ClientToScreen(TPoint{left, top}) : ClientToScreen(TPoint{0, 0});
    // The list opens below the combo, or above it when it would pass the screen's bottom. Example:
    // screen 768, p.Y 700, height 21, list 120: 721 + 120 > 768, so y = 580.
    int y = p.Y + height;
    if (y + lh > sh) y = std::max(0, p.Y - lh);
    int x = p.X;
    // daRight lines up the right edges and daCenter the centres. With w = 300 and a combo of 145,
    // x moves by -155 or -77. The list is then kept inside the screen, left edge first.
    if (dropDownAlign == daRight)
        x += width - w;
    else if (dropDownAlign == daCenter)
        x -= (w - width) / 2;
    if (x + w > sw) x = sw - w;
    x = std::max(x, 0);
    l->SetBounds(x, y, w, lh);
    // The handle must exist before the window can be raised above the form.
    l->HandleNeeded();
    l->SetVisible(true);
    if (l->HandleAllocated()) RaiseWindow(l->GetHandle());
    listVisible = true;
    watch->Start();
    // The text area is repainted now, because Paint highlights it only while the list is closed.
    invalidateText();
    Repaint();
}

void TRxDBLookupCombo::CloseUp(bool Accept) {
    if (!listVisible) return;
    watch->Stop();
    if (HWND cap = GetCapture()) SendMessage(cap, WM_CANCELMODE, 0, 0);
    // The list's key is read before the list is hidden and its source is detached.
    const QString chosen = dataList->GetValue();
    dataList->SetVisible(false);
    listVisible = false;
    dataList->SetLookupSource(nullptr);
    Invalidate();
    // Both typed searches are forgotten, whether the row was taken or not.
    clearTyped();
    dataList->clearTyped();
    // A row is written only when accepted, when the value may change, and when the key differs
    // from the current one.
    if (Accept && canModify() && chosen != value) chooseKey(chosen);
    // Focus comes back to the combo unless the list closed because the focus left.
    if (!losingFocus && CanFocus() && !Focused()) SetFocus();
    if (OnCloseUp) OnCloseUp(this);
}

void TRxDBLookupCombo::listMouseUp(TMouseButton Button, int X, int Y) {
    if (Button != mbLeft) return;
    // A right or middle release is ignored.
    CloseUp(PtInRect(dataList->GetClientRect(), TPoint{X, Y}));
}

bool TRxDBLookupCombo::takeOrRefuseTyped() {
    // With the list closed, or a typed text that matches some row, this is a plain accepting
    // CloseUp.
    if (!listVisible || !dataList->GetTypedUnmatched()) {
        CloseUp(true);
        return true;
    }
    // what was typed begins no row: nothing is taken, and the user is told
    const QString typed = dataList->GetTypedText();
    CloseUp(false);
    Application->ShowException(TypedChoiceRefusedText(this, typed));
    return false;
}

void TRxDBLookupCombo::invalidateText() {
    // Only the text area is repainted, inset one pixel and without the button, and at once.
    if (!HandleAllocated()) return;
    const TRect r{1, 1, GetClientWidth() - buttonWidth - 1, GetClientHeight() - 1};
    InvalidateRect(handle, &r, false);
    UpdateWindow(handle);
}

// Example: font height 16 with the 3D look gives 16 + 4 + 3 = 23, so a height of 21 grows to 23.
// The height only grows here, never shrinks.
void TRxDBLookupCombo::adjustHeight() {
    if (IsLoading()) return;
    QFontMetrics fm(font->ToQFont());
    const int border = ctl3D ? 4 : 2;
    const int minHeight = fm.height() + border + 3;
    if (height < minHeight) SetHeight(minHeight);
}

// ---- keys and mouse ---------------------------------------------------------------------------

void TRxDBLookupCombo::KeyDown(WORD& Key, TShiftState Shift) {
    // Keys are handled here only while the lookup list is active. Alt+Up or Alt+Down opens or
    // closes the list.
    if (listActive) {
        if ((Key == VK_UP || Key == VK_DOWN) && Shift.Contains(ssAlt)) {
            if (listVisible)
                CloseUp(false);
            else
                DropDown();
            Key = 0;
        } else if ((Key == VK_UP || Key == VK_DOWN) && !listVisible) {
            // With the list closed, Up and Down step the lookup dataset one record from the key's
            // record, or go to its first record when the key is not found. The key of the record
            // reached is then chosen.
            if (!GetReadOnly()) {
                TDataSet* ds = lookupLink->GetDataSet();
                if (findKeyRecord())
                    ds->MoveBy(Key == VK_UP ? -1 : 1);
                else
                    ds->First();
                chooseKey(keyField->GetAsString());
            }
            Key = 0;
        } else if (listVisible && Key != 0) {
            // Other keys go to the open list, and the text area is repainted because it shows the
            // list's row.
            dataList->KeyDown(Key, Shift);
            invalidateText();
        }
    }
    // Only keys not set to 0 above reach the base.
    if (Key != 0) TRxLookupControl::KeyDown(Key, Shift);
}

void TRxDBLookupCombo::KeyPress(QChar& Key) {
    const char16_t k = Key.unicode();
    if (listVisible) {
        // With the list open, Return takes the row or refuses the typed text, Esc closes taking
        // nothing, and every other character goes to the list's typed search.
        if (k == VK_RETURN || k == VK_ESCAPE) {
            Key = QChar();
            if (k == VK_RETURN)
                takeOrRefuseTyped();
            else
                CloseUp(false);
        } else if (!Key.isNull()) {
            dataList->KeyPress(Key);
            Key = QChar();
        }
    } else if (k >= 32 && Key.isPrint()) {
        // A printable key opens the list and becomes the first letter of its search.
        DropDown();
        if (listVisible) dataList->KeyPress(Key);
        Key = QChar();
    } else if (k == VK_ESCAPE && escapeClear && !valueIsEmpty(value) && canModify()) {
        ClearValue();
        if (valueIsEmpty(value)) Key = QChar();
    }
    TRxLookupControl::KeyPress(Key);
    // Return or Esc still left here is sent to the form as a dialog key.
    const char16_t left = Key.unicode();
    if (left == VK_RETURN || left == VK_ESCAPE) {
        // not taken here: the form's default and cancel buttons get it
        if (TCustomForm* f = GetParentForm(this)) f->Perform(CM_DIALOGKEY, left, 0);
    }
}

void TRxDBLookupCombo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The combo takes focus first. If focusedFlag is still false, the press ends here, without the
    // base handler. A press while the list is open closes it; otherwise the mouse is captured and
    // the list drops down.
    if (Button == mbLeft) {
        if (CanFocus()) SetFocus();
        if (!focusedFlag) return;
        if (listVisible) {
            CloseUp(false);
        } else if (canModify()) {
            SetMouseCapture(true);
            trackingFlag = true;
            trackButton(X, Y);
            DropDown();
        }
    }
    TRxLookupControl::MouseDown(Button, Shift, X, Y);
}

void TRxDBLookupCombo::trackButton(int X, int Y) {
    // The button is the strip of buttonWidth at the right edge. It repaints only when its pressed
    // state changes; (-1, -1) always releases it.
    const bool in = X >= GetClientWidth() - buttonWidth && X < GetClientWidth() && Y >= 0 &&
                    Y < GetClientHeight();
    if (in != pressed) {
        pressed = in;
        Repaint();
    }
}

void TRxDBLookupCombo::stopTracking() {
    if (!trackingFlag) return;
    trackButton(-1, -1);
    trackingFlag = false;
    SetMouseCapture(false);
}

void TRxDBLookupCombo::MouseMove(TShiftState Shift, int X, int Y) {
    // Dragging from the combo into the open list stops tracking and sends the list a left press at
    // that point. Press, drag and release can thus choose a row in one gesture, and the release
    // goes to listMouseUp.
    if (trackingFlag) {
        trackButton(X, Y);
        if (listVisible) {
            TPoint p = dataList->ScreenToClient(ClientToScreen(TPoint{X, Y}));
            if (PtInRect(dataList->GetClientRect(), p)) {
                stopTracking();
                SendMessage(dataList->GetHandle(), WM_LBUTTONDOWN, 0, MAKELPARAM(p.X, p.Y));
                return;
            }
        }
    }
    TRxLookupControl::MouseMove(Shift, X, Y);
}

void TRxDBLookupCombo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    stopTracking();
    TRxLookupControl::MouseUp(Button, Shift, X, Y);
}

void TRxDBLookupCombo::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // The combo asks for arrows, characters and all keys, so Return, Esc and Tab reach it and
        // not the dialog.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_BUTTON;
        return;
    case CM_GETDATALINK:
        // the record commands of the tool bar act on the dataset of the focused combo
        Message.Result = reinterpret_cast<LRESULT>(GetDataLink());
        return;
    case WM_CANCELMODE:
        stopTracking();
        break;
    case CM_CANCELMODE: {
        auto* c = reinterpret_cast<TControl*>(Message.LParam);
        // A cancel-mode message from any control other than the combo or its list closes the list
        // without taking its row.
        if (c != this && c != dataList) CloseUp(false);
        break;
    }
    case CN_KEYDOWN:
        // Tab takes the highlighted entry, as Return does, then goes on to the next control;
        // a typed text that begins no row is refused, and the keyboard stays
        if (listVisible && WORD(Message.WParam) == VK_TAB && GetKeyState(VK_MENU) >= 0 &&
            !takeOrRefuseTyped()) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_KILLFOCUS: {
        TRxLookupControl::Dispatch(Message);
        // the list goes with the focus, which stays where it went
        losingFocus = true;
        TScopeGuard reset([this] { losingFocus = false; });
        CloseUp(false);
        return;
    }
    case WM_SIZE:
    case CM_FONTCHANGED:
    case CM_CTL3DCHANGED:
        TRxLookupControl::Dispatch(Message);
        adjustHeight();
        return;
    case CM_ENABLEDCHANGED:
        TRxLookupControl::Dispatch(Message);
        Invalidate();
        return;
    case CM_BIDIMODECHANGED:
        TRxLookupControl::Dispatch(Message);
        dataList->SetBiDiMode(bidiMode);
        return;
    case WM_SETCURSOR: {
        TPoint p = ScreenToClient(Mouse->GetCursorPos());
        // Over the button strip the cursor is an arrow.
        if (p.X >= GetClientWidth() - buttonWidth && HandleAllocated()) {
            handle->setCursor(Screen->GetCursors(crArrow));
            Message.Result = 1;
            return;
        }
        break;
    }
    default:
        break;
    }
    TRxLookupControl::Dispatch(Message);
}

// ---- painting ---------------------------------------------------------------------------------

void TRxDBLookupCombo::Paint() {
    TCanvas* c = GetCanvas();
    c->SetFont(font.get());
    c->GetBrush()->SetColor(color);
    // csPaintCopy paints a copy for another record, and it never shows the focus highlight.
    const bool copy = controlState.Contains(csPaintCopy);
    const bool selected = focusedFlag && !listVisible && !copy;
    if (selected) {
        c->GetFont()->SetColor(clHighlightText);
        c->GetBrush()->SetColor(clHighlight);
    } else if (!enabled) {
        c->GetFont()->SetColor(clGrayText);
    }
    QString s = text;
    TAlignment align = alignment;
    int margin = 0;
    TGraphic* image = nullptr;
    bool typed = false;
    // A copy shows the data field's text for its own record.
    if (copy && dataField) {
        s = dataField->GetDisplayText();
        align = dataField->GetAlignment();
    } else if (listVisible) {
        TRxPopupDataList* l = dataList;
        if (!l->GetTypedText().isEmpty()) {
            s = l->GetTypedText();
            typed = true;
            // a text that begins no row is marked
            if (l->GetTypedUnmatched()) c->GetFont()->SetColor(clRed);
        } else if (l->valueIsEmpty(l->GetValue())) {
            s = displayEmpty;
            image = GetImage(false, true, margin);
        } else if (l->keyField && l->keyField->GetAsString() == l->GetValue()) {
            s = l->displayField->GetDisplayText();
            image = l->GetImage(false, false, margin);
        } else {
            image = GetImage(true, valueIsEmpty(value), margin);
        }
    } else {
        image = GetImage(true, valueIsEmpty(value), margin);
    }
    // The text is drawn into a bitmap the size of the text area and then copied. With a text area
    // of 4 pixels or less, only the button is drawn.
    const int cw = GetClientWidth(), ch = GetClientHeight();
    const int w = cw - buttonWidth;
    if (w > 4) {
        const TRect area{1, 1, w - 1, ch - 1};
        TBitmap bmp;
        bmp.SetSize(area.Width(), area.Height());
        TCanvas* bc = bmp.GetCanvas();
        bc->SetFont(c->GetFont());
        bc->GetBrush()->SetColor(c->GetBrush()->GetColor());
        bc->FillRect(TRect{0, 0, area.Width(), area.Height()});
        const int th = textHeight(bc);
        const int ty = std::max(0, (area.Height() - th) / 2);
        // The text starts after the picture margin plus a one-pixel gap. Example: w = 128, text
        // width 40: right alignment gives 128 - 40 - 6 = 82; centring with no margin gives 44.
        int tx = margin + (margin > 0 ? 1 : 0);
        const bool all = GetDisplayAllFields() && !listVisible;
        if (!typed && !all) {
            const int tw = bc->TextWidth(s);
            if (align == taRightJustify)
                tx = w - tw - 6;
            else if (align == taCenter)
                tx = (w + margin - tw) / 2;
        }
        const TRect tr{0, 0, area.Width(), area.Height()};
        // Each fixed column is display width × the width of "M" + 4, and the last column takes the
        // rest. Example: "M" = 9 and width 5 give 49 pixels. A line is drawn at the column's right
        // edge, and the next column starts one pixel after it.
        if (all && listStyle == lsFixed && !fixedTexts.empty()) {
            if (valueIsEmpty(value)) {
                bc->TextRect(tr, tx, ty, displayEmpty);
            } else {
                const int m = bc->TextWidth(QStringLiteral("M"));
                bc->GetPen()->SetColor(color == clBtnFace ? clBtnShadow : clBtnFace);
                int x = tx;
                for (size_t i = 0; i < fixedTexts.size(); ++i) {
                    const FixedText& f = fixedTexts[i];
                    const bool last = i + 1 == fixedTexts.size();
                    const int colW = last ? tr.Right - x : f.Width * m + 4;
                    const int tw = bc->TextWidth(f.Text);
                    int cx = 2;
                    if (f.Alignment == taRightJustify)
                        cx = colW - tw - 3;
                    else if (f.Alignment == taCenter)
                        cx = (colW - tw) / 2;
                    const TRect cr{x, 0, std::min(x + colW, tr.Right), tr.Bottom};
                    bc->TextRect(cr, x + cx, ty, f.Text);
                    if (last) break;
                    bc->MoveTo(cr.Right, 0);
                    bc->LineTo(cr.Right, tr.Bottom);
                    x = cr.Right + 1;
                    if (x >= tr.Right) break;
                }
            }
        } else {
            bc->TextRect(tr, tx, ty, s);
        }
        // The picture is drawn last, over the margin the text left free at the left.
        if (image && margin > 0) drawPicture(bc, TRect{0, 0, margin, tr.Bottom}, image);
        c->Draw(area.Left, area.Top, &bmp);
        if (selected) c->DrawFocusRect(area);
    }
    // The button looks pushed and flat while pressed. It looks inactive with no open lookup list,
    // when disabled, or when read-only.
    unsigned state = DFCS_SCROLLCOMBOBOX;
    if (pressed) state |= DFCS_PUSHED | DFCS_FLAT;
    if (!listActive || !enabled || GetReadOnly()) state |= DFCS_INACTIVE;
    DrawFrameControl(c, TRect{w, 0, cw, ch}, DFC_SCROLL, state);
}
