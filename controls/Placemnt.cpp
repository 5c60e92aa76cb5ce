/*
 * Saves and restores a form's window placement, along with the settings of linked objects, in an
 * INI file or a registry key. The Storage* routines pick the registry call or the INI call by the
 * storage object's dynamic type, so all code above them works with either. TFormPlacement opens
 * its storage only for the length of one save, one restore or one single read or write. In Loaded
 * it hooks the owning form's OnShow, OnCloseQuery and OnDestroy: it restores on show and saves on
 * close or destruction. Each registered TIniLink is called back on every save and load, and
 * changes to TWinMinMaxInfo decide whether the window hook answering WM_GETMINMAXINFO is attached.
 */
#include "Placemnt.h"

#include "RxHook.h"

#include "StrUtils.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// Show commands as the placement keys store them.
constexpr int SW_HIDE_CMD = 0, SW_SHOWNORMAL_CMD = 1, SW_SHOWMINIMIZED_CMD = 2,
              SW_SHOWMAXIMIZED_CMD = 3;

// Each Storage* routine tries regOf before iniOf. Any other object, or null, makes reads return
// the default and writes do nothing.
TCustomIniFile* iniOf(TObject* S) {
    return dynamic_cast<TCustomIniFile*>(S);
}
TRegIniFile* regOf(TObject* S) {
    return dynamic_cast<TRegIniFile*>(S);
}

// The work areas of every screen (one default area without a screen).
std::vector<TRect> workAreas() {
    std::vector<TRect> areas;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect r = s->availableGeometry();
        // QRect::right() is one pixel short of the edge, so left + width gives the exclusive Right
        // that TRect uses: a 1920-wide screen at 0 gets Right 1920.
        areas.push_back(TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    if (areas.empty()) areas.push_back(Screen->GetWorkAreaRect());
    return areas;
}

} // namespace

// A rectangle whose title strip lies on no screen (a monitor since removed, a resolution since
// lowered) is moved onto the primary screen's work area, shrunk to it when larger.
TRect KeepOnVisibleScreen(TRect R, const std::vector<TRect>& Areas) {
    const int w = R.Width(), h = R.Height();
    for (const TRect& a : Areas) {
        // A window counts as on an area when two things hold. Its top edge must lie at least 8
        // pixels above the area's bottom. At least 50 pixels of its width, or the whole width if
        // it is narrower, must overlap the area. An 800-wide window with Left 1900 on a 0..1920
        // area shows only 20 pixels, so it is moved.
        const int visibleW = std::min(R.Right, a.Right) - std::max(R.Left, a.Left);
        const bool titleOn = R.Top >= a.Top && R.Top < a.Bottom - 8;
        if (titleOn && visibleW >= std::min(w, 50)) return R;
    }
    // When Areas comes from workAreas it is never empty. Each clamp's upper bound is at least its
    // lower one, because the size was shrunk first: an 800 x 600 window at (2000, 100) on a 1366 x
    // 728 area lands at (566, 100).
    const TRect& a = Areas.front();
    const int nw = std::min(w, a.Width()), nh = std::min(h, a.Height());
    const int left = std::clamp(R.Left, a.Left, a.Right - nw);
    const int top = std::clamp(R.Top, a.Top, a.Bottom - nh);
    return TRect{left, top, left + nw, top + nh};
}

// ---- storage routines ---------------------------------------------------------------------

QString DefaultSectionName(TComponent* Component) {
    // A null component has no section.
    if (!Component) return QString();
    if (dynamic_cast<TCustomForm*>(Component)) return Component->ClassName();
    QString name = Component->GetName();
    if (auto* c = dynamic_cast<TControl*>(Component)) {
        // For a control on a form, the section is the form's class name followed by the control's
        // name with no separator: TMainForm and Grid1 give 'TMainFormGrid1'.
        if (TCustomForm* f = GetParentForm(c)) return f->ClassName() + name;
        if (c->GetParent()) return c->GetParent()->GetName() + name;
        return name;
    }
    // A component that is not a control but is owned by a form joins the two names with a dot.
    if (auto* f = dynamic_cast<TForm*>(Component->GetOwner()))
        return QStringLiteral("%1.%2").arg(f->ClassName(), name);
    return name;
}

QString DefaultIniFileName() {
    // completeBaseName drops only the last suffix: an executable named 'app.v2.exe' gives
    // 'app.v2.INI'.
    return QFileInfo(Application->GetExeName()).completeBaseName() + QStringLiteral(".INI");
}

QString DefaultRegistryKey() {
    return QStringLiteral("Software\\") + QFileInfo(Application->GetExeName()).completeBaseName();
}

QString StorageReadString(TObject* Storage, const QString& Section, const QString& Ident,
                          const QString& Default) {
    if (TRegIniFile* r = regOf(Storage)) return r->ReadString(Section, Ident, Default);
    if (TCustomIniFile* i = iniOf(Storage)) return i->ReadString(Section, Ident, Default);
    return Default;
}

void StorageWriteString(TObject* Storage, const QString& Section, const QString& Ident,
                        const QString& Value) {
    if (TRegIniFile* r = regOf(Storage)) {
        r->WriteString(Section, Ident, Value);
    } else if (TCustomIniFile* i = iniOf(Storage)) {
        // A value wrapped in a matching pair of quotes gets an extra pair of double quotes, so
        // stripping one pair when it is read back leaves the value as written. A lone quote
        // character counts as such a pair. The registry stores values unchanged.
        const bool quoted = !Value.isEmpty() && Value.front() == Value.back() &&
                            (Value.front() == u'"' || Value.front() == u'\'');
        i->WriteString(Section, Ident, quoted ? u'"' + Value + u'"' : Value);
    }
}

int StorageReadInteger(TObject* Storage, const QString& Section, const QString& Ident,
                       int Default) {
    if (TRegIniFile* r = regOf(Storage)) return r->ReadInteger(Section, Ident, Default);
    if (TCustomIniFile* i = iniOf(Storage)) return i->ReadInteger(Section, Ident, Default);
    return Default;
}

void StorageWriteInteger(TObject* Storage, const QString& Section, const QString& Ident,
                         int Value) {
    if (TRegIniFile* r = regOf(Storage))
        r->WriteInteger(Section, Ident, Value);
    else if (TCustomIniFile* i = iniOf(Storage))
        i->WriteInteger(Section, Ident, Value);
}

void StorageEraseSection(TObject* Storage, const QString& Section) {
    if (TRegIniFile* r = regOf(Storage))
        r->EraseSection(Section);
    else if (TCustomIniFile* i = iniOf(Storage))
        i->EraseSection(Section);
}

QString ScreenSizeSuffix() {
    // For example, '(1920x1080)' on a 1920 x 1080 screen.
    return QStringLiteral("(%1x%2)")
        .arg(GetSystemMetrics(SM_CXSCREEN))
        .arg(GetSystemMetrics(SM_CYSCREEN));
}

QString ReadSizedValue(TObject* Storage, const QString& Section, const QString& Ident) {
    // The key for the current screen size is preferred, such as 'NormPos(1920x1080)', and the
    // plain key is the fallback.
    QString s = StorageReadString(Storage, Section, Ident + ScreenSizeSuffix(), QString());
    if (s.isEmpty()) s = StorageReadString(Storage, Section, Ident, QString());
    return s;
}

void WriteSizedValue(TObject* Storage, const QString& Section, const QString& Ident,
                     const QString& Value) {
    // Both keys are written, so a later run at a resolution with no key of its own takes the last
    // placement saved.
    StorageWriteString(Storage, Section, Ident + ScreenSizeSuffix(), Value);
    StorageWriteString(Storage, Section, Ident, Value);
}

void StoreWindowPlacement(TCustomForm* Form, TObject* Storage, const QString& Section) {
    int showCmd = SW_SHOWNORMAL_CMD;
    switch (Form->GetWindowState()) {
    case wsMinimized:
        showCmd = SW_SHOWMINIMIZED_CMD;
        break;
    case wsMaximized:
        showCmd = SW_SHOWMAXIMIZED_CMD;
        break;
    default:
        break;
    }
    // the normal rectangle: the one a maximized or minimized window goes back to
    TRect r{Form->GetLeft(), Form->GetTop(), Form->GetLeft() + Form->GetWidth(),
            Form->GetTop() + Form->GetHeight()};
    // The normal rectangle comes from the window only for a form with a handle that is not an MDI
    // child, and only when it is minimized or maximized. Otherwise the current bounds already are
    // the normal ones.
    if (Form->HandleAllocated() && Form->GetFormStyle() != fsMDIChild) {
        const QRect n = Form->GetHandle()->normalGeometry();
        if (n.isValid() && showCmd != SW_SHOWNORMAL_CMD)
            r = TRect{n.left(), n.top(), n.left() + n.width(), n.top() + n.height()};
    }
    // Flags and MinMaxPos are always written with fixed values.
    StorageWriteInteger(Storage, Section, QStringLiteral("Flags"), 0);
    StorageWriteInteger(Storage, Section, QStringLiteral("ShowCmd"), showCmd);
    StorageWriteInteger(Storage, Section, QStringLiteral("PixelsPerInch"),
                        Screen->GetPixelsPerInch());
    WriteSizedValue(Storage, Section, QStringLiteral("MinMaxPos"), QStringLiteral("-1,-1,-1,-1"));
    // Right and bottom are exclusive: a form at (100, 50) sized 800 x 600 is stored as
    // '100,50,900,650'.
    WriteSizedValue(
        Storage, Section, QStringLiteral("NormPos"),
        QStringLiteral("%1,%2,%3,%4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom));
}

void LoadWindowPlacement(TCustomForm* Form, TObject* Storage, const QString& Section,
                         bool LoadState, bool LoadPosition) {
    // With neither part wanted, nothing is read and the form is not even updated.
    if (!LoadState && !LoadPosition) return;
    if (LoadPosition) {
        const TCharSet delims{u',', u' '};
        bool found = false;
        TRect r{Form->GetLeft(), Form->GetTop(), Form->GetLeft() + Form->GetWidth(),
                Form->GetTop() + Form->GetHeight()};
        const QString norm = ReadSizedValue(Storage, Section, QStringLiteral("NormPos"));
        if (!norm.isEmpty()) {
            found = true;
            // A missing or non-numeric word keeps the form's current edge: '100,50,x,650' takes
            // Right from the form.
            auto word = [&](int N, int Default) {
                bool ok = false;
                const int v = ExtractWord(N, norm, delims).toInt(&ok);
                return ok ? v : Default;
            };
            r = TRect{word(1, r.Left), word(2, r.Top), word(3, r.Right), word(4, r.Bottom)};
        }
        // A stored MinMaxPos alone also counts as a saved placement.
        if (!ReadSizedValue(Storage, Section, QStringLiteral("MinMaxPos")).isEmpty()) found = true;
        const int ppi = Screen->GetPixelsPerInch();
        if (StorageReadInteger(Storage, Section, QStringLiteral("PixelsPerInch"), ppi) != ppi)
            found = false; // stored at another font scaling
        if (found) {
            const TFormBorderStyle bs = Form->GetBorderStyle();
            // A form that cannot be resized keeps its own size; only the stored position is used.
            if (bs != bsSizeable && bs != bsSizeToolWin) {
                r.Right = r.Left + Form->GetWidth();
                r.Bottom = r.Top + Form->GetHeight();
            }
            if (r.Right > r.Left && r.Bottom > r.Top) {
                // Centred positions are turned into poDesigned, so the stored place is not
                // replaced by centring.
                if (Form->GetPosition() == poScreenCenter || Form->GetPosition() == poDesktopCenter)
                    Form->SetPosition(poDesigned);
                r = KeepOnVisibleScreen(r, workAreas());
                Form->SetBounds(r.Left, r.Top, r.Width(), r.Height());
            }
        }
    }
    if (LoadState) {
        TCustomForm* main = Application->GetMainForm();
        TWindowState state = wsNormal;
        // The main form opens maximized when it is an MDI parent or a normal form with poDefault;
        // so does any such form when there is no main form. This applies unless a stored ShowCmd
        // says otherwise.
        if ((main == Form || !main) &&
            (Form->GetFormStyle() == fsMDIForm ||
             (Form->GetFormStyle() == fsNormal && Form->GetPosition() == poDefault)))
            state = wsMaximized;
        // StoreWindowPlacement writes 1, 2 and 3 for normal, minimized and maximized, and the
        // other listed codes map to normal or minimized too. Any other value keeps the state
        // chosen above, including SW_HIDE_CMD, the default when no ShowCmd is stored.
        switch (StorageReadInteger(Storage, Section, QStringLiteral("ShowCmd"), SW_HIDE_CMD)) {
        case 1:
        case 5:
        case 9:
            state = wsNormal;
            break;
        case 2:
        case 6:
        case 7:
            state = wsMinimized;
            break;
        case 3:
            state = wsMaximized;
            break;
        default:
            break;
        }
        // This path returns before Form->Update.
        if (state == wsMinimized && (main == Form || !main)) {
            // the whole application goes to the task bar, not the form alone
            Form->SetWindowState(wsNormal);
            Application->Minimize();
            return;
        }
        Form->SetWindowState(state);
    }
    Form->Update();
}

// ---- TIniLink -----------------------------------------------------------------------------

TIniLink::~TIniLink() {
    // The events are cleared before detaching, so no callback reaches a link that is being
    // destroyed.
    OnSaveSettings = nullptr;
    OnLoadSettings = nullptr;
    SetPlacement(nullptr);
}

void TIniLink::SetPlacement(TFormPlacement* Value) {
    // The same placement needs no work, and this check also keeps the link from being listed
    // twice.
    if (placement == Value) return;
    if (placement) {
        auto& l = placement->links;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
    placement = Value;
    if (placement) placement->links.push_back(this);
}

TObject* TIniLink::GetStorageFile() const {
    return placement ? placement->GetStorage() : nullptr;
}

QString TIniLink::GetSectionPrefix() const {
    // Built from the raw section field, not GetIniSection: a placement that relies on the default
    // section gives an empty prefix, and 'Main' gives 'Main\'.
    if (!placement || placement->iniSection.isEmpty()) return QString();
    return placement->iniSection + u'\\';
}

void TIniLink::SaveSettings() {
    if (OnSaveSettings) OnSaveSettings(this);
}

void TIniLink::LoadSettings() {
    if (OnLoadSettings) OnLoadSettings(this);
}

// ---- TFormPlacement -----------------------------------------------------------------------

// ---- TWinMinMaxInfo -------------------------------------------------------------------------

void TWinMinMaxInfo::set(int& Member, int Value) {
    // An unchanged value sends no notice; a change lets the owner decide again about the window
    // hook.
    if (Member == Value) return;
    Member = Value;
    if (owner) owner->minMaxInfoChanged();
}

bool TWinMinMaxInfo::DefaultMinMaxInfo() const {
    // All four points being zero means there is nothing to enforce, so the hook can stay off.
    for (const TPoint& p :
         {info.ptMaxSize, info.ptMaxPosition, info.ptMinTrackSize, info.ptMaxTrackSize})
        if (p.X != 0 || p.Y != 0) return false;
    return true;
}

void TWinMinMaxInfo::Assign(TPersistent* Source) {
    if (auto* other = dynamic_cast<TWinMinMaxInfo*>(Source)) {
        // Copies every point at once, and notifies the owner even when nothing changed.
        info = other->info;
        if (owner) owner->minMaxInfoChanged();
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TFormPlacement -----------------------------------------------------------------------

TFormPlacement::TFormPlacement(TComponent* AOwner)
    : TComponent(AOwner), minMaxInfo(std::make_unique<TWinMinMaxInfo>(this)),
      hook(new TRxWindowHook(this)) {
    // When owned by a form it saves state and position by default; otherwise the options stay as
    // declared.
    if (dynamic_cast<TForm*>(AOwner)) options = TPlacementOptions{fpState, fpPosition};
    // The hook reports each message after the window has handled it, and hookedMessage then
    // adjusts the size limits.
    hook->AfterMessage = [this](TObject*, TMessage& Msg, bool&) { hookedMessage(Msg); };
}

void TFormPlacement::SetPreventResize(bool Value) {
    TCustomForm* f = form();
    if (!f || Value == preventResize) return;
    // switched on: whether the form had the button, for when it is switched off again
    if (Value) maximizeWanted = f->GetBorderIcons().Contains(biMaximize);
    preventResize = Value;
    updateBorderIcons();
}

void TFormPlacement::updateBorderIcons() {
    TCustomForm* f = form();
    if (!f) return;
    // active is off while the icons change, so a show or close event raised meanwhile neither
    // restores nor saves the placement.
    const bool wasActive = active;
    active = false;
    TBorderIcons icons = f->GetBorderIcons();
    // The maximize button appears only when resizing is allowed, the form had the button, and the
    // form is not a dialog.
    if (!preventResize && maximizeWanted && f->GetBorderStyle() != bsDialog)
        icons.Include(biMaximize);
    else
        icons.Exclude(biMaximize);
    f->SetBorderIcons(icons);
    active = wasActive;
    // During loading the hook waits for Loaded, which calls updateHook.
    if (!IsLoading()) updateHook();
}

void TFormPlacement::minMaxInfoChanged() {
    if (!IsLoading()) updateHook();
}

void TFormPlacement::updateHook() {
    TCustomForm* f = form();
    if (IsDesigning() || !f) return;
    // The hook watches the form only while resizing is prevented or a size limit is set; passing
    // nullptr detaches it.
    hook->SetWinControl(preventResize || !minMaxInfo->DefaultMinMaxInfo() ? f : nullptr);
    if (f->HandleAllocated()) f->UpdateSizeLimits();
}

void TFormPlacement::hookedMessage(TMessage& Msg) {
    TCustomForm* f = form();
    if (!f || Msg.Msg != WM_GETMINMAXINFO) return;
    // For WM_GETMINMAXINFO, LParam carries the address of the limits the window will use.
    auto* info = reinterpret_cast<TMinMaxInfo*>(Msg.LParam);
    if (preventResize) {
        // the least and the greatest size are the size it has
        if (f->HandleAllocated() && f->GetVisible()) {
            info->ptMinTrackSize = TPoint{f->GetWidth(), f->GetHeight()};
            info->ptMaxTrackSize = info->ptMinTrackSize;
        }
        Msg.Result = 1;
        return;
    }
    if (minMaxInfo->DefaultMinMaxInfo()) return;
    const TMinMaxInfo& own = minMaxInfo->Info();
    // A zero in the own values means no limit there and leaves the system's value: a
    // ptMinTrackSize of (400, 0) sets only the least width.
    auto take = [](int& System, int Own) {
        if (Own != 0) System = Own;
    };
    take(info->ptMaxSize.X, own.ptMaxSize.X);
    take(info->ptMaxSize.Y, own.ptMaxSize.Y);
    take(info->ptMaxPosition.X, own.ptMaxPosition.X);
    take(info->ptMaxPosition.Y, own.ptMaxPosition.Y);
    take(info->ptMinTrackSize.X, own.ptMinTrackSize.X);
    take(info->ptMinTrackSize.Y, own.ptMinTrackSize.Y);
    take(info->ptMaxTrackSize.X, own.ptMaxTrackSize.X);
    take(info->ptMaxTrackSize.Y, own.ptMaxTrackSize.Y);
    Msg.Result = 1;
}

TFormPlacement::~TFormPlacement() {
    closeStorage();
    // SetPlacement(nullptr) removes the link from links, so the vector shrinks on each pass until
    // it is empty.
    while (!links.empty())
        links.back()->SetPlacement(nullptr);
    // a form half taken apart (deleted rather than freed) no longer has its events
    if (attached && !form()) {
        showHook.Forget();
        closeQueryHook.Forget();
        destroyHook.Forget();
    }
}

TCustomForm* TFormPlacement::form() const {
    return dynamic_cast<TCustomForm*>(GetOwner());
}

QString TFormPlacement::GetIniFileName() const {
    // At design time the raw value is returned even when empty, so no default is shown or stored.
    if (!iniFileName.isEmpty() || IsDesigning()) return iniFileName;
    return useRegistry ? DefaultRegistryKey() : DefaultIniFileName();
}

QString TFormPlacement::GetIniSection() const {
    if (!iniSection.isEmpty() || IsDesigning()) return iniSection;
    return DefaultSectionName(GetOwner());
}

TObject* TFormPlacement::GetStorage() const {
    // When both are set the registry file wins; closeStorage resets both.
    if (regFile) return regFile.get();
    return iniFile.get();
}

void TFormPlacement::openStorage(bool ReadOnly) {
    // An already open storage is reused as it is, so ReadOnly is ignored then; an INI file ignores
    // ReadOnly always.
    if (GetStorage()) return;
    if (!useRegistry) {
        iniFile = std::make_unique<TIniFile>(GetIniFileName());
        return;
    }
    static const HKEY roots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CURRENT_CONFIG,
                                 HKEY_CLASSES_ROOT, HKEY_USERS,         HKEY_DYN_DATA};
    // registryRoot must index one of the six roots.
    const HKEY root = roots[registryRoot];
    if (root == HKEY_CURRENT_USER) {
        regFile = ReadOnly ? std::make_unique<TRegIniFile>(GetIniFileName(), KEY_READ)
                           : std::make_unique<TRegIniFile>(GetIniFileName());
        return;
    }
    // Other roots open the key here, creating it only when the storage is writable.
    regFile = std::make_unique<TRegIniFile>(GetIniFileName(), ReadOnly ? KEY_READ : KEY_ALL_ACCESS);
    regFile->SetRootKey(root);
    regFile->OpenKey(GetIniFileName(), !ReadOnly);
}

void TFormPlacement::closeStorage() {
    iniFile.reset();
    regFile.reset();
}

void TFormPlacement::SavePlacement() {
    // While active, nothing is saved before a restore has run, so a form that never restored
    // cannot overwrite the stored placement.
    if (active && !restored) return;
    openStorage(false);
    // Closes the storage on every exit, including a write that throws. saved is set only when
    // every write has succeeded.
    struct Close {
        TFormPlacement* P;
        ~Close() { P->closeStorage(); }
    } close{this};
    StorageWriteInteger(GetStorage(), GetIniSection(), QStringLiteral("FormVersion"), version);
    SaveWindowState();
    if (OnSavePlacement) OnSavePlacement(this);
    saved = true;
}

void TFormPlacement::RestorePlacement() {
    // Cleared so that the form's destruction saves again after this restore.
    saved = false;
    openStorage(true);
    // restored is set on every exit, including early returns and exceptions, which lets
    // SavePlacement run afterwards.
    struct Close {
        TFormPlacement* P;
        ~Close() {
            P->restored = true;
            P->closeStorage();
        }
    } close{this};
    const QString section = GetIniSection();
    // A missing FormVersion reads as 0: with version 2, a section storing 1 or nothing loads
    // nothing.
    if (StorageReadInteger(GetStorage(), section, QStringLiteral("FormVersion"), 0) < version)
        return; // stored by an older layout of the form: it stays as designed
    LoadWindowState();
    restored = true;
    if (OnRestorePlacement) OnRestorePlacement(this);
    TCustomForm* f = form();
    if (!options.Contains(fpActiveControl) || !f) return;
    const QString name =
        StorageReadString(GetStorage(), section, QStringLiteral("ActiveControl"), QString());
    if (name.isEmpty()) return;
    // The control is found by its stored name and focused only when it is a windowed control that
    // can take focus.
    if (auto* c = dynamic_cast<TWinControl*>(f->FindComponent(name)); c && c->CanFocus())
        f->SetActiveControl(c);
}

void TFormPlacement::SaveWindowState() {
    TCustomForm* f = form();
    if (!f) return;
    const QString section = GetIniSection();
    if (options.Contains(fpState) || options.Contains(fpPosition)) {
        StoreWindowPlacement(f, GetStorage(), section);
        // Visible records destroying, which says whether this save comes from the form's
        // destruction.
        if (TRegIniFile* r = regOf(GetStorage()))
            r->WriteBool(section, QStringLiteral("Visible"), destroying);
        else if (TCustomIniFile* i = iniOf(GetStorage()))
            i->WriteBool(section, QStringLiteral("Visible"), destroying);
    }
    if (options.Contains(fpActiveControl) && f->GetActiveControl()) {
        if (TRegIniFile* r = regOf(GetStorage()))
            r->WriteString(section, QStringLiteral("ActiveControl"),
                           f->GetActiveControl()->GetName());
        else if (TCustomIniFile* i = iniOf(GetStorage()))
            i->WriteString(section, QStringLiteral("ActiveControl"),
                           f->GetActiveControl()->GetName());
    }
    // A copy is walked, so a handler can attach or detach links while the loop runs.
    for (TIniLink* l : std::vector<TIniLink*>(links))
        l->SaveSettings();
}

void TFormPlacement::LoadWindowState() {
    TCustomForm* f = form();
    if (!f) return;
    LoadWindowPlacement(f, GetStorage(), GetIniSection(), options.Contains(fpState),
                        options.Contains(fpPosition));
    for (TIniLink* l : std::vector<TIniLink*>(links))
        l->LoadSettings();
}

QString TFormPlacement::ReadString(const QString& Ident, const QString& Default) {
    // Each single read or write closes only a storage it opened itself. Calls made from
    // OnSavePlacement or OnRestorePlacement therefore use the storage already open.
    const bool wasOpen = GetStorage();
    openStorage(true);
    QString s = StorageReadString(GetStorage(), GetIniSection(), Ident, Default);
    if (!wasOpen) closeStorage();
    return s;
}

void TFormPlacement::WriteString(const QString& Ident, const QString& Value) {
    const bool wasOpen = GetStorage();
    openStorage(false);
    StorageWriteString(GetStorage(), GetIniSection(), Ident, Value);
    if (!wasOpen) closeStorage();
}

int TFormPlacement::ReadInteger(const QString& Ident, int Default) {
    const bool wasOpen = GetStorage();
    openStorage(true);
    const int v = StorageReadInteger(GetStorage(), GetIniSection(), Ident, Default);
    if (!wasOpen) closeStorage();
    return v;
}

void TFormPlacement::WriteInteger(const QString& Ident, int Value) {
    const bool wasOpen = GetStorage();
    openStorage(false);
    StorageWriteInteger(GetStorage(), GetIniSection(), Ident, Value);
    if (!wasOpen) closeStorage();
}

void TFormPlacement::Loaded() {
    // IsLoading is taken before TComponent::Loaded runs; only a component that was streamed in
    // hooks the form's events.
    const bool loading = IsLoading();
    TComponent::Loaded();
    TCustomForm* f = form();
    if (IsDesigning()) return;
    updateHook();
    if (!loading || !f || attached) return;
    // attached keeps the events from being hooked twice.
    attached = true;
    // set during loading, PreventResize took the button already and remembered it
    if (!preventResize) maximizeWanted = f->GetBorderIcons().Contains(biMaximize);
    if (preventResize) updateBorderIcons();
    // Each hook passes the handler it replaced as Behind, so the form's own handler still runs.
    showHook.Hook(f->OnShow,
                  [this](const TNotifyEvent& Behind, TObject* S) { formShow(Behind, S); });
    closeQueryHook.Hook(f->OnCloseQuery,
                        [this](const TCloseQueryEvent& Behind, TObject* S, bool& CanClose) {
                            formCloseQuery(Behind, S, CanClose);
                        });
    destroyHook.Hook(f->OnDestroy,
                     [this](const TNotifyEvent& Behind, TObject* S) { formDestroy(Behind, S); });
}

void TFormPlacement::formShow(const TNotifyEvent& Behind, TObject* Sender) {
    if (active) {
        try {
            // Restore errors go to Application->HandleException and are not raised, so the form
            // still shows and its own OnShow runs afterwards.
            RestorePlacement();
        } catch (...) {
            Application->HandleException(this);
        }
    }
    if (Behind) Behind(Sender);
}

void TFormPlacement::formCloseQuery(const TCloseQueryEvent& Behind, TObject* Sender,
                                    bool& CanClose) {
    // The form's own handler runs first, so a veto (CanClose false) skips saving; saving also
    // needs a window handle.
    if (Behind) Behind(Sender, CanClose);
    TCustomForm* f = form();
    if (!CanClose || !active || !f || !f->HandleAllocated()) return;
    try {
        SavePlacement();
    } catch (...) {
        Application->HandleException(this);
    }
}

void TFormPlacement::formDestroy(const TNotifyEvent& Behind, TObject* Sender) {
    // Saves only when nothing has been saved since the last restore, such as a form freed without
    // being closed.
    if (active && !saved) {
        destroying = true;
        try {
            SavePlacement();
        } catch (...) {
            Application->HandleException(this);
        }
        destroying = false;
    }
    if (Behind) Behind(Sender);
}
