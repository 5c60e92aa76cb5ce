// Form placement kept between runs: a form's normal rectangle, show state, version and active
// control, and the settings of linked controls, saved into an INI file or the registry store
// and restored when the form is shown. Positions are kept per screen resolution (a key with the
// suffix "(WxH)" wins over the plain one), and a restored rectangle always lands on a screen.
#pragma once

#include "EventHook.h"
#include "Forms.h"
#include "IniFiles.h"
#include "Registry.h"

#include <functional>
#include <memory>
#include <vector>

enum TPlacementOption { fpState, fpPosition, fpActiveControl };
using TPlacementOptions = TSet<TPlacementOption>;
enum TPlacementRegRoot {
    prCurrentUser,
    prLocalMachine,
    prCurrentConfig,
    prClassesRoot,
    prUsers,
    prDynData
};

class TFormPlacement;
class TRxWindowHook;

// The sizes a form may take, as a placement imposes them (a value 0 leaves the system's):
// the maximized size and position, and the least and greatest size a user may drag it to.
class TWinMinMaxInfo : public TPersistent {
    KADRION_CLASS(TWinMinMaxInfo)
    explicit TWinMinMaxInfo(TFormPlacement* AOwner = nullptr) : owner(AOwner) {}
    int GetMaxPosLeft() const { return info.ptMaxPosition.X; }
    void SetMaxPosLeft(int Value) { set(info.ptMaxPosition.X, Value); }
    int GetMaxPosTop() const { return info.ptMaxPosition.Y; }
    void SetMaxPosTop(int Value) { set(info.ptMaxPosition.Y, Value); }
    int GetMaxSizeHeight() const { return info.ptMaxSize.Y; }
    void SetMaxSizeHeight(int Value) { set(info.ptMaxSize.Y, Value); }
    int GetMaxSizeWidth() const { return info.ptMaxSize.X; }
    void SetMaxSizeWidth(int Value) { set(info.ptMaxSize.X, Value); }
    int GetMaxTrackHeight() const { return info.ptMaxTrackSize.Y; }
    void SetMaxTrackHeight(int Value) { set(info.ptMaxTrackSize.Y, Value); }
    int GetMaxTrackWidth() const { return info.ptMaxTrackSize.X; }
    void SetMaxTrackWidth(int Value) { set(info.ptMaxTrackSize.X, Value); }
    int GetMinTrackHeight() const { return info.ptMinTrackSize.Y; }
    void SetMinTrackHeight(int Value) { set(info.ptMinTrackSize.Y, Value); }
    int GetMinTrackWidth() const { return info.ptMinTrackSize.X; }
    void SetMinTrackWidth(int Value) { set(info.ptMinTrackSize.X, Value); }
    // All eight values 0.
    bool DefaultMinMaxInfo() const;
    const TMinMaxInfo& Info() const { return info; }
    void Assign(TPersistent* Source) override;

private:
    void set(int& Member, int Value);
    TFormPlacement* owner;
    TMinMaxInfo info{};
};

// A control's access to the storage of a form placement: told to save and load its settings
// whenever the placement saves or restores.
class TIniLink : public TPersistent {
    KADRION_CLASS(TIniLink)
    TIniLink() = default;
    ~TIniLink() override;
    TFormPlacement* GetPlacement() const { return placement; }
    void SetPlacement(TFormPlacement* Value);
    // The placement's open INI file or registry store; null when nothing is open.
    TObject* GetStorageFile() const;
    // The placement's IniSection as set, followed by "\" when not empty.
    QString GetSectionPrefix() const;
    virtual void SaveSettings();
    virtual void LoadSettings();
    TNotifyEvent OnSaveSettings;
    TNotifyEvent OnLoadSettings;

private:
    friend class TFormPlacement;
    TFormPlacement* placement = nullptr;
};

// The storage routines take a TCustomIniFile or a TRegIniFile; another object reads the
// default and writes nothing.
QString DefaultSectionName(TComponent* Component);
QString DefaultIniFileName();
QString DefaultRegistryKey();
QString StorageReadString(TObject* Storage, const QString& Section, const QString& Ident,
                          const QString& Default);
// In an INI file a value enclosed in quotes gets one more pair, which reading strips again.
void StorageWriteString(TObject* Storage, const QString& Section, const QString& Ident,
                        const QString& Value);
int StorageReadInteger(TObject* Storage, const QString& Section, const QString& Ident, int Default);
void StorageWriteInteger(TObject* Storage, const QString& Section, const QString& Ident, int Value);
void StorageEraseSection(TObject* Storage, const QString& Section);
// "(1024x768)": the screen size.
QString ScreenSizeSuffix();
// The value for this screen size, else the plain one.
QString ReadSizedValue(TObject* Storage, const QString& Section, const QString& Ident);
void WriteSizedValue(TObject* Storage, const QString& Section, const QString& Ident,
                     const QString& Value);
// Writes Flags, ShowCmd, PixelsPerInch, MinMaxPos and NormPos (both sized and plain).
void StoreWindowPlacement(TCustomForm* Form, TObject* Storage, const QString& Section);
// Reads them back: the normal rectangle (kept on a visible screen; ignored when stored at
// another pixel density) and the window state.
void LoadWindowPlacement(TCustomForm* Form, TObject* Storage, const QString& Section,
                         bool LoadState, bool LoadPosition);
// R as it stands when its title strip lies on one of the work areas; else moved (and shrunk
// when larger) into the first of them.
TRect KeepOnVisibleScreen(TRect R, const std::vector<TRect>& Areas);

class TFormPlacement : public TComponent {
    KADRION_CLASS(TFormPlacement)
    explicit TFormPlacement(TComponent* AOwner);
    ~TFormPlacement() override;

    bool GetActive() const { return active; }
    void SetActive(bool Value) { active = Value; }
    QString GetIniFileName() const;
    void SetIniFileName(const QString& Value) { iniFileName = Value; }
    QString GetIniSection() const;
    void SetIniSection(const QString& Value) { iniSection = Value; }
    TPlacementOptions GetOptions() const { return options; }
    void SetOptions(TPlacementOptions Value) { options = Value; }
    TPlacementRegRoot GetRegistryRoot() const { return registryRoot; }
    void SetRegistryRoot(TPlacementRegRoot Value) { registryRoot = Value; }
    bool GetUseRegistry() const { return useRegistry; }
    void SetUseRegistry(bool Value) { useRegistry = Value; }
    int GetVersion() const { return version; }
    void SetVersion(int Value) { version = Value; }
    TWinMinMaxInfo* GetMinMaxInfo() const { return minMaxInfo.get(); }
    void SetMinMaxInfo(TWinMinMaxInfo* Value) { minMaxInfo->Assign(Value); }
    // The form keeps the size it has: no dragging its borders, no maximize button.
    bool GetPreventResize() const { return preventResize; }
    void SetPreventResize(bool Value);
    TNotifyEvent OnSavePlacement;
    TNotifyEvent OnRestorePlacement;

    void SavePlacement();
    void RestorePlacement();
    virtual void SaveWindowState();
    virtual void LoadWindowState();
    // Opened for the call when nothing is open.
    QString ReadString(const QString& Ident, const QString& Default);
    void WriteString(const QString& Ident, const QString& Value);
    int ReadInteger(const QString& Ident, int Default);
    void WriteInteger(const QString& Ident, int Value);
    // The open INI file or registry store, null when closed.
    TObject* GetStorage() const;
    void Loaded() override;

private:
    friend class TIniLink;
    friend class TWinMinMaxInfo;
    TCustomForm* form() const;
    // The form is hooked while it has sizes to keep; its window is told the limits.
    void updateHook();
    void updateBorderIcons();
    void minMaxInfoChanged();
    void hookedMessage(TMessage& Msg);
    void openStorage(bool ReadOnly);
    void closeStorage();
    void formShow(const TNotifyEvent& Behind, TObject* Sender);
    void formCloseQuery(const TCloseQueryEvent& Behind, TObject* Sender, bool& CanClose);
    void formDestroy(const TNotifyEvent& Behind, TObject* Sender);

    bool active = true;
    QString iniFileName, iniSection;
    TPlacementOptions options;
    TPlacementRegRoot registryRoot = prCurrentUser;
    bool useRegistry = false;
    int version = 0;
    std::unique_ptr<TIniFile> iniFile;
    std::unique_ptr<TRegIniFile> regFile;
    std::vector<TIniLink*> links;
    bool saved = false, restored = false, destroying = false, attached = false;
    bool preventResize = false;
    bool maximizeWanted = false; // the form's border icons held biMaximize
    std::unique_ptr<TWinMinMaxInfo> minMaxInfo;
    TRxWindowHook* hook; // owned as a component
    // The form's events it is chained into (and out of, in any order with other listeners).
    TEventHook<TNotifyEvent> showHook, destroyHook;
    TEventHook<TCloseQueryEvent> closeQueryHook;
};
