// The data module: the database connection and its one transaction, one dataset per table
// with its SQL text, fields, master-detail links and update statements, the data sources the
// windows bind to, and the rules every post and delete goes through.
//
// A record is saved as it is left: every post and delete goes at once through the one writer
// (SaveUnit), which writes a master and its details, and the rules over them, in one
// transaction. A record moved away from (another row, a filter, a refresh, a detail row begun
// under a new master) is posted and saved first; a refusal says why, keeps the record on the
// screen and stops the move. A save that fails is reported ("Помилка") with the server's text
// and the changes stay pending; a key violation gives the dataset's own message.
#pragma once

#include "ActnList.h"
#include "DBActns.h"
#include "FR_Class.h"
#include "FR_DBSet.h"
#include "FR_DBUtils.h"
#include "Forms.h"
#include "IBDatabase.h"
#include "IBQuery.h"
#include "IBTable.h"
#include "IBUpdateSQL.h"
#include "ImgList.h"
#include "LeaveDays.h"
#include "Menus.h"

#include <QSet>
#include <functional>
#include <map>
#include <set>

class TDM : public TDataModule, public TCalendarSource {
    KADRION_CLASS(TDM)
    explicit TDM(TComponent* AOwner);
    ~TDM() override;

    TIBDatabase* Database;
    TIBTransaction* IBTrans;

    TIBQuery* IBQuery; // employees (KADR)
    TIBUpdateSQL* IBUpdate;
    TDataSource* DataSource;
    TIBQuery* IBprof; // positions
    TIBUpdateSQL* UPDprof;
    TDataSource* DSprof;
    TIBQuery* IBpodr; // subdivisions
    TIBUpdateSQL* UPDpodr;
    TDataSource* DSpodr;
    TIBQuery* IBgroup; // groups of the current subdivision
    TIBUpdateSQL* UPDgroup;
    TDataSource* DSgroup;
    TIBQuery* IBotp; // leave orders
    TIBUpdateSQL* UPDotp;
    TDataSource* DSotp;
    TIBQuery* IBnazn; // appointments of the current employee
    TIBUpdateSQL* UPDnazn;
    TDataSource* DSnazn;
    TIBQuery* IBhel; // sick-leave sheets
    TIBUpdateSQL* UPDhel;
    TDataSource* DShel;
    TIBQuery* IBkids; // children of the current employee
    TIBUpdateSQL* UPDkids;
    TDataSource* DSkids;
    TIBTable* IBdepart; // productions
    TDataSource* DSdepart;
    TIBTable* IBCal;     // CAL<year>, named at each use
    TIBQuery* IBCreate;  // schema statements
    TIBQuery* IBKCreate; // calendar statements
    TIBQuery* IBnaz_sel; // card documents
    TDataSource* DSnaz_sel;
    TIBQuery* Select; // report master dataset and statement runner
    // The system's one report (printed through PrintReport, ReportPrint.h) and its report
    // datasets: frDBDataSet1 over Select, the templates' master dataset, and frDBDataSet2 over
    // the appointments of the current employee. The report's expressions name the data
    // module's datasets ("Select").
    TfrReport* frReport1;
    TfrDBDataSet* frDBDataSet1;
    // Their presence lets templates carry queries, tables, databases, dialogs and shapes.
    TfrIBComponents* frIBComponents1;
    TfrShapeObject* frShapeObject1;
    TfrDBDataSet* frDBDataSet2;

    // The commands shared by the windows: the dataset actions act on the dataset of the focused
    // data control and enable themselves from its state; the window actions close a window or
    // the program and open the module windows.
    TImageList* ImageList2;
    TActionList* ActionList1;
    TDataSetFirst* AFirst;
    TDataSetPrior* APrior;
    TDataSetNext* ANext;
    TDataSetLast* ALast;
    TDataSetRefresh* ARefresh;
    TDataSetInsert* AInsert;
    TDataSetDelete* ADelete;
    TDataSetEdit* AEdit;
    TDataSetPost* APost;
    TDataSetCancel* ACancel;
    TAction* ACloseWin;  // closes the least recently active child window of the main window
    TAction* ACloseProg; // closes the main window
    TAction* AStartCards;
    TAction* AStartSelect;
    TAction* AStartPodr;
    // The pop-up menu of the data grids: insert, delete, edit, post, cancel, refresh.
    TPopupMenu* DBPopMenu;

    // The employee list's SQL lines addressed from the end: 3 the employment filter, 2 the
    // subdivision filter, 1 the ordering. Closes IBQuery; the caller opens it again. A change
    // of the list, its appointments or children still open is saved first; refused (told by the
    // save), nothing is rewritten and the call aborts silently.
    void SetQueryLine(int FromEnd, const QString& Line);
    QString QueryLine(int FromEnd) const;
    // The number of rows those lines select, counted by the server in the list's transaction
    // (its own uncommitted changes included) without fetching or sorting them.
    int CountQueryRows();

    // The last day of Days counted days from Start over the CAL<year> tables (mode 0: all
    // days but holidays). A missing calendar is reported and gives Start; Found tells.
    TDateTime CountDays(TDateTime Start, int Days, int Mode, bool* Found = nullptr);
    // Reads CAL<Year> through IBCal: its rows in the order of INF, each month placed by its
    // INF; a table without all twelve months is no calendar.
    bool LoadYear(int Year, TCalendarYear& Image) override;
    // Runs Work in the main transaction as one unit: what it did is undone when it throws
    // (a savepoint named Name), and the exception goes on.
    void InSavepoint(const QString& Name, const std::function<void()>& Work);

    // The leave order being edited: VS_KAL := the sum of its nine day fields, VS_RAB := 0, and
    // OTP_E := the last of those days counted from OTP_B over the calendar (empty without days
    // or start). False when a calendar was missing: told, OTP_E as it was; or, while the order
    // is being typed (Quiet), OTP_E emptied and nothing told yet: the order's save tells it.
    bool LeaveTotals(bool Quiet = false);
    // PERIODE := the end of the work year that begins on PERIODB.
    void LeaveWorkYear();

    // Saves the unit of a dataset now (SaveUnit over UnitOf its master); reports a failure.
    // Returns true when nothing stays pending. Inside a batch the changes are applied and
    // left in the transaction for the batch to commit.
    bool Save(TIBCustomDataSet* DataSet, bool AfterDelete);
    // The one writer of a unit (master first, then its details): every edit in progress is
    // posted into its dataset's cache (its rules check it: a refusal says why and nothing is
    // written), the rules over what waits run (a new latest appointment onto the card), and in
    // one transaction, committed once, the master is written, then every detail's rows under
    // the key the master is written with; a deleted employee's or subdivision's rows go with
    // it. Rows of an employee who is gone (another user deleted him meanwhile) are refused; a
    // new number under which a deleted employee's rows were left is asked about first. Any
    // refusal undoes all of it and keeps everything on the screen, waiting. A new row nothing
    // was typed into is given up. AfterDelete words a sick-leave sheet's failure as a delete's.
    // True when nothing stays unsaved (also when there was nothing to save).
    bool SaveUnit(const std::vector<TIBCustomDataSet*>& DataSets, bool AfterDelete = false);
    // Whether a grid on the screen shows the dataset's rows: a list the officer stands on, not
    // one a window only looks names up in.
    bool ShownInList(TDataSet* DataSet) const;
    // The master of a detail (appointments, children: the employees; groups: the
    // subdivisions); any other dataset is its own master.
    TIBCustomDataSet* MasterOf(TDataSet* DataSet) const;
    // Whether a dataset of the unit holds a change: an edit in progress or rows waiting.
    bool UnitHoldsChange(const std::vector<TIBCustomDataSet*>& DataSets) const;
    // Drops every change of a unit, the details first.
    void DiscardUnit(const std::vector<TIBCustomDataSet*>& DataSets);
    // Whether the last save of the dataset was refused (its rows wait for another try).
    bool WasRefused(TDataSet* DataSet) const;
    // A batch of saves (a program writing many records through the rules): while one is open,
    // each save applies its changes without committing; CommitBatch commits what the batch
    // has written so far (with retaining), and the batch's end commits the rest. Batches
    // nest: the outermost one commits.
    class TBatch {
    public:
        explicit TBatch(TDM* ADM) : dm(ADM) { ++dm->batches; }
        ~TBatch() noexcept(false);
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;

    private:
        TDM* dm;
    };
    void CommitBatch();
    // The numbers under which the database holds rows of an employee whose card is gone
    // (appointments, children, a leave order, sick-leave sheets), read in one query.
    QSet<QString> NumbersWithRowsLeft();
    // While set, a new card asks the database about rows left under its number only when
    // the number is in this set (a program that writes many cards, having read the set once:
    // the rows it writes are its own cards'). Null: every new card asks.
    const QSet<QString>* KnownRowsLeft = nullptr;
    // The rules' look-ups of one value: a query of the data module's for each text, made when
    // first asked and kept (prepared once, each run with its own parameters).
    TIBQuery* ScalarQuery(const QString& Sql);
    // The datasets holding changes not yet written to the database (a save failed).
    std::vector<TIBCustomDataSet*> PendingDataSets() const;
    // Reads the rows of every open dataset again (the lists they look names up in and the
    // masters first), each staying on its current record, found again by its key.
    void RefreshOpenDataSets();
    // "Оновити": what RefreshOpenDataSets does, as the user asks for it. What is open in a
    // unit is saved first, as leaving it would save it; a change that cannot be saved (refused
    // now, or before because another user changed the row first) is asked about, naming what
    // goes: "Так" drops it and reads the rows, "Ні" keeps it and reads nothing. Tells when a
    // current record of a list on the screen is gone (another user deleted it or changed its
    // key) and the list stands on its neighbour.
    void RefreshData();
    // The one question before a record window closes (and before the program ends, a restore
    // or a new database): DataSets are what the window edits, its master first and the
    // master's details after it, one unit. When any of them holds a change (being edited, or
    // waiting in the cache because its save was refused), one question is asked ("Зберегти
    // зміни?" with "Так", "Ні" and "Скасувати", as a message box or, with Confirmation, as a
    // confirmation dialog), naming what waits when more than one does. "Скасувати" changes
    // nothing and gives false: the window stays with its edits. "Ні" drops every change of the
    // unit. "Так" saves them all in one transaction, or none: a refusal keeps every change on
    // the screen and gives false. A new row nothing was typed into is dropped in any case,
    // never stored or asked about.
    bool SaveOnClose(const std::vector<TIBCustomDataSet*>& DataSets, bool Confirmation = false);
    // The current record of DataSets' first saved before it is printed, as leaving it would
    // save it: false when it stays unsaved (refused, and told).
    bool SaveBeforePrinting(const std::vector<TIBCustomDataSet*>& DataSets);
    // The steps of that: whether there is a change to offer, the question itself, and the
    // save (true when nothing stays unsaved) or the discard.
    enum TSaveAnswer { saSave, saDiscard, saKeep };
    bool HasUnsavedChange(TIBCustomDataSet* DataSet) const;
    // A new row with nothing typed into it (its master's number and the carried-over values are
    // no typing).
    bool IsUntouchedInsert(TIBCustomDataSet* DataSet) const;
    TSaveAnswer AskToSave(bool Confirmation, const QString& What = QString());
    // What waits in DataSets, in words, for the question ("" for one dataset alone, unless
    // Always), the fields changed in a record named.
    QString PendingText(const std::vector<TIBCustomDataSet*>& DataSets, bool Always = false) const;
    // The unit of a master: the master and its details, as a window edits them.
    std::vector<TIBCustomDataSet*> UnitOf(TIBCustomDataSet* Master) const;
    // Every change that waits in the open datasets (before a backup, a certificate or anything
    // else that reads the database as it is): one question for all the units that hold one,
    // naming them. False when they were kept or a save was refused.
    bool SavePendingEverywhere();

    // The number of the employee at the start of the current edit.
    QString NumberAtEditStart;
    // Carry-over of the latest appointment into a new one: KODP_4, CPROF_3, OKLAD, KAT, ROZ,
    // KLAS as text.
    QString CarryOver[6];

    // Brings the card window's first tab forward before an employee is inserted (set by the
    // card window).
    TNotifyEvent OnEmployeeInsert;

    // --- handlers (bound in the constructor)
    // A refresh after a save refused for a conflict with another user drops the refused
    // change and reads the rows again.
    void BeforeRefresh(TDataSet* DataSet);
    void SaveAfterPost(TDataSet* DataSet);
    void SaveAfterDelete(TDataSet* DataSet);
    void ConfirmDelete(TDataSet* DataSet);
    // A directory's row that cards, appointments, orders or groups still name is not deleted:
    // the user is told where it is used, and the delete stops.
    void RefuseDeletingWhatIsInUse(TDataSet* DataSet);
    // A directory row whose key (a code, a production's name) changes takes every record that
    // names it along, in the same transaction: the cards, appointments, orders and groups name
    // the new key, and the lists that show them read them again after the save. Bound to the
    // directories' OnUpdateRecord; a change that keeps the key is left to the row's statement.
    void CarryChangedKey(TDataSet* DataSet, TUpdateKind UpdateKind, TUpdateAction& Action);
    // Where the records name a directory's key: the table and column, and what the user calls
    // those records.
    struct TDirectoryUse {
        const char* Table;
        const char* Column;
        const char* Where;
        // rows deleted with the directory's row (a subdivision's groups) rather than refusing
        // the delete
        bool GoesWith = false;
    };
    struct TDirectory {
        const char* Table;
        const char* Key;
        const char* Name; // the column that names a row to the user
        const std::vector<TDirectoryUse>* Uses;
    };
    // The directory a dataset edits (subdivisions, groups, positions, productions), else nullptr.
    const TDirectory* DirectoryOf(TDataSet* DataSet) const;
    void KeyViolation(TDataSet* DataSet, EDatabaseError& E, TUpdateKind UpdateKind,
                      TUpdateAction& UpdateAction);
    void IBQueryBeforeInsert(TDataSet* DataSet);
    void IBQueryBeforeEdit(TDataSet* DataSet);
    void IBQueryUpdateRecord(TDataSet* DataSet, TUpdateKind UpdateKind, TUpdateAction& Action);
    // A row of appointments, children or groups is begun only under a stored record of its
    // master: with none chosen, the officer is told and nothing begins; a master being added or
    // changed is saved first, and refused, no row begins.
    void RequireMaster(TDataSet* Detail);
    void IBnaznBeforeInsert(TDataSet* DataSet);
    void IBnaznAfterInsert(TDataSet* DataSet);
    void IBnaznBeforePost(TDataSet* DataSet);
    void IBgroupAfterInsert(TDataSet* DataSet);
    void IBkidsAfterInsert(TDataSet* DataSet);
    void IBotpAfterInsert(TDataSet* DataSet);
    void IBotpBeforePost(TDataSet* DataSet);
    void IBhelBeforePost(TDataSet* DataSet);
    // Before every post: a record whose key is left empty is refused with a message naming
    // the key (KeyRequiredText), and the focus goes to the key's control; the record stays in
    // edit. The server would refuse it only when the change is applied, far from the row.
    void CheckKeyFilled(TDataSet* DataSet);
    // Before every post, too: a date outside the years a record holds (RecordDates.h) is
    // refused with a message naming its field, which takes the focus; the record stays in edit.
    void CheckDateYears(TDataSet* DataSet);
    // Refuses a record with a negative number in it (days, months, sums, salaries and codes
    // are never below nothing), naming the field.
    void CheckNumbers(TDataSet* DataSet);
    // The table whose rows a dataset edits (empty for one that edits none).
    QString TableName(TDataSet* DataSet) const;
    // The key a dataset's records cannot go without, and the message that asks for it (empty
    // for a dataset without one).
    QString KeyFieldName(TDataSet* DataSet) const;
    QString KeyRequiredText(TDataSet* DataSet) const;
    // A post or delete run at once on the server failed (children, productions).
    void PostError(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action);

private:
    // A unit's master whose key the save under way moved on the server, with the rows that
    // name it (an employee's number, a subdivision's code): from and to.
    struct TKeyMove {
        TIBCustomDataSet* Master = nullptr;
        Variant From, To;
    };
    TKeyMove keyMoved;
    // The details of a unit's master that name its key, and the field they name it in.
    std::vector<std::pair<TIBQuery*, QString>> detailLinks(TIBCustomDataSet* Master) const;
    // Every row of the details of the master whose key moved takes the new key: read rows,
    // waiting changes and an edit in progress (Back: the old key again, the save undone).
    void moveDetailLinks(bool Back);
    // Whether a dataset holds a change of its own: an edit in progress or changes that wait.
    static bool holdsChange(TIBCustomDataSet* DataSet);
    // The directory whose changed key the save under way carried to its records; they are read
    // again once it is committed.
    const TDirectory* keyCarried = nullptr;
    void ReadAgainWhatNamesCarriedKey();
    // Batches open (TBatch): saves leave their changes to the outermost one to commit.
    int batches = 0;
    QHash<QString, TIBQuery*> scalarQueries; // owned as components
    // The number fields of a dataset's data, found once while its fields stay as they are
    // (TDataSet::ShapeChanges): every post checks them.
    struct TNumberFields {
        uint64_t Shape = ~uint64_t(0);
        std::vector<TField*> Fields;
    };
    std::map<TDataSet*, TNumberFields> numberFields;

    // The datasets whose last save another user's change refused.
    std::set<TIBCustomDataSet*> conflicted;
    // While a unit is being saved: a post inside it (a rule's) waits for the unit's one
    // transaction; and while a question about a unit is being answered.
    int saving = 0;
    bool resolving = false;
    // The datasets whose last save was refused, for any reason.
    std::set<TIBCustomDataSet*> refused;
    // The numbers under which the save under way removes a deleted employee's rows.
    QStringList orphanNumbers;
    // Whether the datasets of a unit hold rows that are not on the server: a new master's
    // details hold their own rows only.
    bool isNewRow(TIBCustomDataSet* DataSet) const;
    // Gives up the new rows of a unit nothing was typed into.
    void dropUntouched(const std::vector<TIBCustomDataSet*>& DataSets);
    // The rule over what waits in a unit being saved: a new appointment that is the employee's
    // latest by date puts its subdivision, position, salary, category, grade and class onto the
    // employee's card (joining its edit). It returns how to take the carried values back off
    // the card, for a save that is refused (the next save carries them again), or nothing.
    std::function<void()> carryLatestAppointment(const std::vector<TIBCustomDataSet*>& DataSets);
    // Whether the server holds the master's record under its key (in the save's transaction).
    bool isStored(TIBCustomDataSet* Master);
    // The key of the master of a detail as the master is written (its field's value now).
    Variant masterKey(TIBCustomDataSet* Master) const;
    // Before a dataset moves to another record or reads its rows again: the change open in it
    // (for a master, in its unit) is saved first; refused, the move stops (EAbort).
    void recordLeaving(TIBCustomDataSet* DataSet);
    // What goes with a record deleted: an employee's appointments, children, leave order and
    // sick-leave sheets, a subdivision's groups, counted on the server ("" for nothing).
    QString deletedWith(TDataSet* DataSet);
    // The rows a deleted employee left under the number a card is about to be written with
    // (older databases hold such rows): told, and removed on "Так" (in the save's transaction);
    // false, with nothing changed, when the officer keeps them (the card is not written).
    bool claimNumber(TIBCustomDataSet* DataSet);
    // Rows of leave orders and sick-leave sheets for an employee who is not in the database:
    // refused, naming the number.
    void requireEmployee(TIBCustomDataSet* DataSet);
    // Drops the refused change of such a dataset: the edit in progress and what waits.
    void dropRefused(TIBCustomDataSet* DataSet);
    // The open datasets in the order a refresh reads them.
    std::vector<TIBCustomDataSet*> openDataSets() const;
    // A new row of a detail names its master's key, as the server holds it.
    QString detailLink(TIBQuery* Detail, const char* Param) const;
    void makeFields();
    void makeUpdateObjects();
    void makeActions();
    void bindRules();
    // The key-violation text of a dataset ("" when it has none).
    QString keyMessage(TDataSet* DataSet) const;
    // The refusal of a second leave order for the employee Tab: the order there, and where.
    QString LeaveOrderTakenText(const QString& Tab);
    // Runs one statement in the main transaction.
    void execSql(const QString& Sql);
    // Runs a statement without parameters kept prepared (a savepoint).
    void execKept(const QString& Sql);
};

extern TDM* DM;

class TDBGridEh;
// Esc in a record list takes back a change the database refused, as ✗ does.
void EscapeTakesBackRefused(TDBGridEh* Grid);

// Message texts of the data module.
inline constexpr const char16_t SConfirmDelete[] = u"Ви дійсно бажаєте видалити запис?";
inline constexpr const char16_t SConfirmDeleteCaption[] = u"Видалити";
inline constexpr const char16_t SErrorCaption[] = u"Помилка";
inline constexpr const char16_t SSaveChanges[] = u"В базах проводились зміни. Зберегти зміни?";
inline constexpr const char16_t SMessageCaption[] = u"Повідомлення";
