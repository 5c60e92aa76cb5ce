/*
 * Runs the format dialog for one packed Format word. The category is bits 24 to 27, the type bits
 * 16 to 23, the decimals bits 8 to 15 and the separator character bits 0 to 7, while FormatStr
 * holds the text of an own format. On activation the category and type lists are filled from
 * string resources and selected from Format. ShowControls enables the decimal and separator edits
 * only for category 1, and the format edit only for type 4. ShowModal calls FormDeactivate after
 * the dialog closes, which writes the choices back only on OK.
 */
#include "FR_Fmted.h"

#include "FR_Const.h"
#include "FR_Ctrls.h"
#include "FR_Utils.h"

namespace {

// Category i's name is string 55130 + i. The type names of category c are strings 55150 + c * 5 to
// 55150 + c * 5 + 4.
constexpr int Categories = 5;
constexpr int TypesPerCategory = 5;
constexpr int OwnFormatType = 4;

} // namespace

TfrFmtForm::TfrFmtForm(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    frSetupDialog(this, QStringLiteral("frFmtForm"), frLoadStr(53420), 400, 270);
    CatLB = frPlace<TListBox>(this, this, 8, 8, 120, 156);
    TypeLB = frPlace<TListBox>(this, this, 136, 8, 256, 156);
    Label1 = frPlaceLabel(this, this, 8, 178, frLoadStr(53422));
    DecEdit = frPlace<TEdit>(this, this, 150, 174, 50, 24);
    Label2 = frPlaceLabel(this, this, 210, 178, frLoadStr(53423));
    SplEdit = frPlace<TEdit>(this, this, 352, 174, 40, 24);
    // Limiting the separator to one character matches the single byte it occupies in Format.
    SplEdit->SetMaxLength(1);
    Label3 = frPlaceLabel(this, this, 8, 208, frLoadStr(53424));
    FormatEdit = frPlace<TEdit>(this, this, 150, 204, 242, 24);
    OK = frPlace<TButton>(this, this, 232, 238, 76, 27);
    OK->SetCaption(frLoadStr(55000));
    OK->SetDefault(true);
    OK->SetModalResult(mrOk);
    Cancel = frPlace<TButton>(this, this, 316, 238, 76, 27);
    Cancel->SetCaption(frLoadStr(55001));
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    CatLB->OnClick = [this](TObject* S) { CatLBClick(S); };
    TypeLB->OnClick = [this](TObject*) { ShowControls(); };
    SplEdit->OnEnter = [this](TObject*) { SplEdit->SelectAll(); };
    OnActivate = [this](TObject* S) { FormActivate(S); };
    EndLoading();
}

void TfrFmtForm::FormActivate(TObject*) {
    CatLB->Clear();
    for (int i = 0; i < Categories; ++i)
        CatLB->GetItems()->Add(frLoadStr(55130 + i));
    // The category is clamped to 0 to 4, so a bad Format still selects a category.
    CatLB->SetItemIndex(std::clamp((Format >> 24) & 0x0F, 0, Categories - 1));
    // The type list must be filled before the stored type is selected. A type beyond the list's
    // length keeps the first entry chosen by CatLBClick.
    CatLBClick(this);
    const int type = (Format >> 16) & 0xFF;
    if (type < TypeLB->GetItems()->Count()) TypeLB->SetItemIndex(type);
    ShowControls();
}

void TfrFmtForm::CatLBClick(TObject*) {
    TypeLB->Clear();
    // No selection is treated as the first category.
    const int cat = std::max(CatLB->GetItemIndex(), 0);
    for (int i = 0; i < TypesPerCategory; ++i) {
        const QString text = frLoadStr(55150 + cat * TypesPerCategory + i);
        // Empty resource strings are skipped, so a category may list fewer than five types.
        if (!text.isEmpty()) TypeLB->GetItems()->Add(text);
    }
    TypeLB->SetItemIndex(0);
    ShowControls();
}

void TfrFmtForm::ShowControls() {
    const bool number = CatLB->GetItemIndex() == 1;
    frEnableControls({Label1, Label2, DecEdit, SplEdit}, number);
    if (number) {
        // The edits are refilled from the stored Format, not from what was typed, each time this
        // runs.
        DecEdit->SetText(QString::number((Format >> 8) & 0xFF));
        SplEdit->SetText(QString(QChar(Format & 0xFF)));
    } else {
        DecEdit->SetText(QString());
        SplEdit->SetText(QString());
    }
    const bool own = TypeLB->GetItemIndex() == OwnFormatType;
    frEnableControls({Label3, FormatEdit}, own);
    FormatEdit->SetText(own ? FormatStr : QString());
}

void TfrFmtForm::FormDeactivate(TObject*) {
    if (GetModalResult() != mrOk) return;
    bool ok = false;
    // Text that is not a number gives 0 decimals, and only the low byte is kept, so 300 becomes
    // 44. For example, category 1, type 2, 2 decimals and ',' pack to 0x0102022C.
    const int decimals = DecEdit->GetText().trimmed().toInt(&ok);
    const QString spl = SplEdit->GetText();
    // Only what the word's bits hold: a separator outside one byte becomes the comma.
    const int sep = spl.isEmpty() || spl[0].unicode() > 0xFF ? ',' : spl[0].unicode();
    Format = (std::max(CatLB->GetItemIndex(), 0) << 24) |
             (std::max(TypeLB->GetItemIndex(), 0) << 16) | ((ok ? decimals & 0xFF : 0) << 8) | sep;
    // FormatStr changes only when the own-format edit was enabled, that is, when type 4 was
    // chosen.
    if (FormatEdit->GetEnabled()) FormatStr = FormatEdit->GetText();
}

TModalResult TfrFmtForm::ShowModal() {
    const TModalResult r = TForm::ShowModal();
    // This runs after the dialog has closed, so Format and FormatStr are updated before the caller
    // sees the result.
    FormDeactivate(this);
    return r;
}
