// Database connection and transactions.
#include "IBDatabase.h"

#include "IBCustomDataSet.h"
#include "IBSQL.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QRegularExpression>
#include <algorithm>

// ---- TIBDatabase ------------------------------------------------------------------------------

TIBDatabase::TIBDatabase(TComponent* AOwner) : TComponent(AOwner), params(new TStringList) {}

// The destructor always ends disconnected: errors from Close are swallowed, datasets are told the
// database is gone, and any transaction still pointing here is cut loose so it never reaches a
// freed database.
TIBDatabase::~TIBDatabase() {
    Destroying();
    try {
        Close();
    } catch (...) {
    }
    // The loop runs over a copy, so a callback that removes its dataset from the list does not
    // disturb it.
    for (TIBCustomDataSet* d : std::vector<TIBCustomDataSet*>(dataSets))
        d->databaseFreed();
    for (TIBTransaction* t : std::vector<TIBTransaction*>(transactions))
        if (t->database == this) t->database = nullptr;
}

void TIBDatabase::SetDatabaseName(const QString& Value) {
    databaseName = Value;
}

void TIBDatabase::SetSQLDialect(int Value) {
    requestedDialect = Value;
    // The effective dialect is the lower of the requested one and the database's own, if known.
    // For example, with the database at 1 and 3 requested it becomes 1; while disconnected
    // (dbSQLDialect 0) it is simply the requested value.
    sqlDialect = (dbSQLDialect > 0 && dbSQLDialect < Value) ? dbSQLDialect : Value;
}

void TIBDatabase::CheckActive() const {
    if (handle) return;
    // Nothing can reach the database: as far as the caller is concerned, it is a lost one.
    EIBClientError e(QString::fromUtf8(SIBDatabaseClosed));
    // Marking the error as a lost connection lets callers treat "never connected" and "connection
    // dropped" the same way.
    e.ConnectionLost = true;
    throw e;
}

void TIBDatabase::CheckInactive() const {
    if (handle) IBClientError(QString::fromUtf8(SIBDatabaseOpen));
}

// The free notification makes Notification clear defaultTransaction when that transaction is
// destroyed. A transaction without a database is attached to this one.
void TIBDatabase::SetDefaultTransaction(TIBTransaction* Value) {
    if (defaultTransaction == Value) return;
    if (defaultTransaction) defaultTransaction->RemoveFreeNotification(this);
    defaultTransaction = Value;
    if (Value) {
        Value->FreeNotification(this);
        if (!Value->database) Value->SetDefaultDatabase(this);
    }
}

void TIBDatabase::Loaded() {
    TComponent::Loaded();
    // While the component is being streamed in, SetConnected only records the wish; the real Open
    // happens here once loading has finished.
    if (streamedConnected) {
        streamedConnected = false;
        Open();
    }
}

void TIBDatabase::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == defaultTransaction) defaultTransaction = nullptr;
}

void TIBDatabase::SetConnected(bool Value) {
    // During reading only the requested state is remembered, and Loaded acts on it later.
    if (IsLoading() && GetComponentState().Contains(csReading)) {
        streamedConnected = Value;
        return;
    }
    if (Value == GetConnected()) return;
    if (Value)
        doConnect();
    else
        doDisconnect();
}

void TIBDatabase::doConnect() {
    if (BeforeConnect) BeforeConnect(this);
    if (databaseName.trimmed().isEmpty()) IBClientError(QString::fromUtf8(SIBNoDatabaseName));
    QStringList lines = params->ToStringList();
    // The timeout line is added only when no Params line contains the text "connect_timeout", so
    // an explicit line wins. For example, connectTimeout 10 adds "connect_timeout=10".
    if (connectTimeout > 0 && lines.filter(QStringLiteral("connect_timeout")).isEmpty())
        lines << QStringLiteral("connect_timeout=%1").arg(connectTimeout);
    QByteArray dpb = BuildDPB(lines);
    QByteArray name = QFile::encodeName(databaseName);
    PrepareEngineLoading();
    ISC_STATUS_ARRAY st;
    isc_db_handle h = 0;
    if (isc_attach_database(st, short(name.size()), name.constData(), &h, short(dpb.size()),
                            dpb.constData()))
        IBDataBaseError(st);
    // The handle is stored only after a successful attach, so a failed attach leaves the database
    // disconnected.
    handle = h;
    afterAttach();
    if (AfterConnect) AfterConnect(this);
}

bool TIBDatabase::IsRemote() const {
    // "host:path" or "host/port:path"; a local path has no colon after a name of its own
    const int colon = int(databaseName.indexOf(u':'));
    // The colon must come after at least two characters, so a drive letter such as "C:\db.fdb"
    // (colon at 1) counts as local, while "srv:/data/x.fdb" (colon at 3) counts as remote. A
    // prefix containing a backslash also counts as local.
    return colon > 1 && !databaseName.left(colon).contains(u'\\');
}

TIBCallWatch TIBDatabase::WatchCalls() const {
    // Local attachments get a zero handle, so they are not watched.
    return TIBCallWatch(IsRemote() ? handle : 0, callTimeout);
}

void TIBDatabase::Reconnect() {
    // The datasets let go of their cursors, keeping their rows; the transactions and the
    // attachment are dropped (the server, if it answers at all, ends them itself).
    for (TIBCustomDataSet* d : std::vector<TIBCustomDataSet*>(dataSets))
        d->connectionLost();
    dropKept();
    ISC_STATUS_ARRAY st;
    // Rollback and detach results are not checked. Each handle is zeroed anyway, so a dead server
    // cannot block the new attach that follows.
    for (TIBTransaction* t : transactions) {
        if (!t->handle) continue;
        {
            TIBCallWatch watch = WatchCalls();
            isc_rollback_transaction(st, &t->handle);
        }
        t->handle = 0;
    }
    if (handle) {
        {
            TIBCallWatch watch = WatchCalls();
            isc_detach_database(st, &handle);
        }
        handle = 0;
        // This is reset so that afterAttach reads the dialect afresh from the new attachment.
        dbSQLDialect = 0;
    }
    // If this attach fails, the handle is already zero, so the database stays disconnected while
    // the datasets keep their rows.
    doConnect();
}

void TIBDatabase::afterAttach() {
    TIBCallWatch watch = WatchCalls();
    ISC_STATUS_ARRAY st;
    char item = isc_info_db_sql_dialect;
    char buf[32] = {};
    // The dialect defaults to 1 when the info call fails. The reply is the item byte, then a
    // 2-byte little-endian length, then the value. For example, bytes [item, 1, 0, 3] give a
    // length of 1 and dialect 3.
    dbSQLDialect = 1;
    if (!isc_database_info(st, &handle, 1, &item, sizeof buf, buf) &&
        buf[0] == isc_info_db_sql_dialect) {
        int len = int(isc_vax_integer(buf + 1, 2));
        dbSQLDialect = int(isc_vax_integer(buf + 3, short(len)));
    }
    // When the database supports a lower dialect than requested, sqlDialect drops to it.
    sqlDialect = std::min(requestedDialect, dbSQLDialect);
}

void TIBDatabase::doDisconnect() {
    if (BeforeDisconnect) BeforeDisconnect(this);
    // Only the first error is kept. Each later step still runs, and that first error is raised at
    // the very end.
    std::exception_ptr first;
    // Datasets first: they hold statements of this attachment.
    for (TIBCustomDataSet* d : std::vector<TIBCustomDataSet*>(dataSets)) {
        try {
            d->beforeDatabaseDisconnect();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    dropKept();
    // Open transactions end forcibly. A default action of Rollback or RollbackRetaining rolls
    // back; any other action commits.
    for (TIBTransaction* t : std::vector<TIBTransaction*>(transactions)) {
        if (!t->InTransaction()) continue;
        try {
            t->endTransaction(t->defaultAction == TARollback ||
                                      t->defaultAction == TARollbackRetaining
                                  ? TARollback
                                  : TACommit,
                              true);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    ISC_STATUS_ARRAY st;
    isc_db_handle h = handle;
    // The handle is cleared before the detach call, so the object reads as disconnected even if
    // the detach fails.
    handle = 0;
    dbSQLDialect = 0;
    ISC_STATUS detached;
    {
        // The local handle h is watched here, because the member handle is already zero.
        TIBCallWatch watch(IsRemote() ? h : 0, callTimeout);
        detached = isc_detach_database(st, &h);
    }
    if (detached) {
        // A lost connection leaves nothing to detach from: drop the handle anyway.
        if (!first) {
            try {
                IBDataBaseError(st);
            } catch (...) {
                first = std::current_exception();
            }
        }
    }
    if (AfterDisconnect) AfterDisconnect(this);
    // The error is raised only after AfterDisconnect has run, so listeners always see the
    // disconnect.
    if (first) std::rethrow_exception(first);
}

void TIBDatabase::CreateDatabase() {
    CheckInactive();
    if (databaseName.trimmed().isEmpty()) IBClientError(QString::fromUtf8(SIBNoDatabaseName));
    QStringList lines = params->ToStringList();
    // The server takes the character-set name bare: DEFAULT CHARACTER SET WIN1251.
    static const QRegularExpression quotedCharset(
        QStringLiteral("(CHARACTER\\s+SET\\s+)\"([A-Za-z0-9_]+)\""),
        QRegularExpression::CaseInsensitiveOption);
    // For example, CHARACTER SET "WIN1251" becomes CHARACTER SET WIN1251; any case of the keywords
    // matches.
    for (QString& l : lines)
        l.replace(quotedCharset, QStringLiteral("\\1\\2"));
    // The name is a literal: an apostrophe in a path ("/home/o'neil/...") is doubled.
    QString name = databaseName;
    name.replace(u'\'', QStringLiteral("''"));
    QString sql = QStringLiteral("CREATE DATABASE '") + name + QStringLiteral("' ") +
                  lines.join(QStringLiteral("\n"));
    QByteArray text = sql.toUtf8();
    PrepareEngineLoading();
    ISC_STATUS_ARRAY st;
    isc_db_handle h = 0;
    isc_tr_handle tr = 0;
    // Both handles start at zero; on success the call fills h with the attachment to the new
    // database.
    if (isc_dsql_execute_immediate(st, &h, &tr, 0, text.constData(), ushort(requestedDialect),
                                   nullptr))
        IBDataBaseError(st);
    handle = h;
    afterAttach();
}

void TIBDatabase::DropDatabase() {
    // Datasets release their statements and open transactions are rolled back forcibly before the
    // drop.
    CheckActive();
    for (TIBCustomDataSet* d : std::vector<TIBCustomDataSet*>(dataSets))
        d->beforeDatabaseDisconnect();
    for (TIBTransaction* t : transactions)
        if (t->InTransaction()) t->endTransaction(TARollback, true);
    ISC_STATUS_ARRAY st;
    TIBCallWatch watch = WatchCalls();
    // If the drop fails, the handle stays set and the database remains attached.
    if (isc_drop_database(st, &handle)) IBDataBaseError(st);
    handle = 0;
    dbSQLDialect = 0;
}

void TIBDatabase::GetTableNames(TStrings* List, bool SystemTables) {
    QStringList names = GetTableNames(SystemTables);
    List->BeginUpdate();
    List->Clear();
    for (const QString& n : names)
        List->Add(n);
    List->EndUpdate();
}

QStringList TIBDatabase::GetTableNames(bool SystemTables) {
    CheckActive();
    TIBTransaction* tr = defaultTransaction;
    // Without a default transaction, a temporary one on this database is used and committed once
    // the rows have been read.
    std::unique_ptr<TIBTransaction> own;
    if (!tr) {
        own = std::make_unique<TIBTransaction>(nullptr);
        own->SetDefaultDatabase(this);
        tr = own.get();
    }
    QStringList names;
    {
        TIBSQL q(this, tr);
        q.Prepare(SystemTables ? QStringLiteral("select rdb$relation_name from rdb$relations")
                               : QStringLiteral("select rdb$relation_name from rdb$relations "
                                                "where coalesce(rdb$system_flag, 0) = 0"));
        q.ExecQuery();
        while (q.Next())
            names << q.AsString(0).trimmed();
    }
    if (own) own->Commit();
    names.sort();
    return names;
}

bool TIBDatabase::TableExists(const QString& TableName) {
    // For example, " emp " becomes "EMP". System tables are included in the search.
    const QString want = TableName.trimmed().toUpper();
    const QStringList names = GetTableNames(true);
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& n) { return n.toUpper() == want; });
}

void TIBDatabase::ApplyUpdates(const std::vector<TDataSet*>& DataSets) {
    for (TDataSet* d : DataSets)
        if (auto* ib = dynamic_cast<TIBCustomDataSet*>(d)) ib->ApplyUpdates();
    if (defaultTransaction && defaultTransaction->InTransaction())
        defaultTransaction->CommitRetaining();
}

void TIBDatabase::CloseDataSets() {
    for (TIBCustomDataSet* d : std::vector<TIBCustomDataSet*>(dataSets))
        d->Close();
}

void TIBDatabase::addTransaction(TIBTransaction* T) {
    if (std::find(transactions.begin(), transactions.end(), T) == transactions.end())
        transactions.push_back(T);
}

std::shared_ptr<TIBSQL> TIBDatabase::KeptStatement(TIBTransaction* Transaction,
                                                   const QString& SQL) {
    CheckActive();
    // operator[] inserts an empty entry for new SQL; the entry is reused only when it was prepared
    // for the same transaction.
    std::shared_ptr<TIBSQL>& s = kept[SQL];
    if (!s || s->GetTransaction() != Transaction || !s->Prepared()) {
        auto fresh = std::make_shared<TIBSQL>(this, Transaction);
        try {
            fresh->Prepare(SQL);
        } catch (...) {
            // On a failed Prepare, the empty or stale entry is removed so no unusable statement
            // stays cached.
            kept.erase(SQL);
            throw;
        }
        s = std::move(fresh);
    }
    // Callers share ownership, so a returned statement stays alive even after dropKept removes it
    // from the map.
    return s;
}

void TIBDatabase::dropKept(TIBTransaction* Of) {
    // With no transaction given, every kept statement is dropped. Otherwise only that
    // transaction's statements and any empty entries go.
    for (auto i = kept.begin(); i != kept.end();)
        if (!Of || !i->second || i->second->GetTransaction() == Of)
            i = kept.erase(i);
        else
            ++i;
}

void TIBDatabase::removeTransaction(TIBTransaction* T) {
    // Statements bound to the transaction are released before it leaves the list.
    dropKept(T);
    transactions.erase(std::remove(transactions.begin(), transactions.end(), T),
                       transactions.end());
}

void TIBDatabase::addDataSet(TIBCustomDataSet* D) {
    if (std::find(dataSets.begin(), dataSets.end(), D) == dataSets.end()) dataSets.push_back(D);
}

void TIBDatabase::removeDataSet(TIBCustomDataSet* D) {
    dataSets.erase(std::remove(dataSets.begin(), dataSets.end(), D), dataSets.end());
}

// ---- TIBTransaction ---------------------------------------------------------------------------

TIBTransaction::TIBTransaction(TComponent* AOwner) : TComponent(AOwner), params(new TStringList) {}

TIBTransaction::~TIBTransaction() {
    Destroying();
    // An open transaction is rolled back forcibly; its errors cannot escape the destructor.
    if (InTransaction()) {
        try {
            endTransaction(TARollback, true);
        } catch (...) {
        }
    }
    for (TIBCustomDataSet* d : std::vector<TIBCustomDataSet*>(dataSets))
        d->transactionFreed();
    SetDefaultDatabase(nullptr);
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* Value) {
    if (database == Value) return;
    // The database cannot be changed while a transaction is running on it.
    if (InTransaction()) IBClientError(QString::fromUtf8(SIBInTransaction));
    if (database) {
        database->removeTransaction(this);
        // The old database must not keep this object as its default transaction.
        if (database->defaultTransaction == this) database->defaultTransaction = nullptr;
        RemoveFreeNotification(database);
    }
    database = Value;
    if (database) {
        database->addTransaction(this);
        FreeNotification(database);
    }
}

void TIBTransaction::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == database) {
        // The database is being destroyed, so the handle is dropped without a server call.
        handle = 0;
        database = nullptr;
    }
}

void TIBTransaction::SetActive(bool Value) {
    if (Value == InTransaction()) return;
    if (Value)
        StartTransaction();
    else
        endTransaction(defaultAction, false);
}

void TIBTransaction::CheckInTransaction() const {
    if (!handle) IBClientError(QString::fromUtf8(SIBNotInTransaction));
}

void TIBTransaction::StartTransaction() {
    if (InTransaction()) IBClientError(QString::fromUtf8(SIBInTransaction));
    if (!database) IBClientError(QString::fromUtf8(SIBDatabaseNotAssigned));
    database->CheckActive();
    QByteArray tpb = BuildTPB(params->ToStringList());
    ISC_STATUS_ARRAY st;
    TIBCallWatch watch = database->WatchCalls();
    isc_tr_handle h = 0;
    // This is a single-database transaction (count 1), using the parameter block built from
    // Params.
    if (isc_start_transaction(st, &h, 1, database->GetHandle(), ushort(tpb.size()),
                              tpb.constData()))
        IBDataBaseError(st);
    handle = h;
}

void TIBTransaction::EnsureStarted() {
    if (!InTransaction()) StartTransaction();
}

void TIBTransaction::Commit() {
    endTransaction(TACommit, false);
}

void TIBTransaction::CommitRetaining() {
    endTransaction(TACommitRetaining, false);
}

void TIBTransaction::Rollback() {
    endTransaction(TARollback, false);
}

void TIBTransaction::RollbackRetaining() {
    endTransaction(TARollbackRetaining, false);
}

void TIBTransaction::endTransaction(TTransactionAction Action, bool Force) {
    CheckInTransaction();
    ISC_STATUS_ARRAY st;
    // A transaction with no database runs unwatched.
    TIBCallWatch watch = database ? database->WatchCalls() : TIBCallWatch(0, 0);
    switch (Action) {
    // Retaining actions keep the handle and leave the datasets' cursors open.
    case TACommitRetaining:
        if (isc_commit_retaining(st, &handle)) IBDataBaseError(st);
        return;
    case TARollbackRetaining:
        if (isc_rollback_retaining(st, &handle)) IBDataBaseError(st);
        for (TIBCustomDataSet* d : std::vector<TIBCustomDataSet*>(dataSets))
            d->afterRollbackRetaining();
        return;
    case TACommit:
    case TARollback:
        break;
    }
    // A hard end closes the cursors of this transaction: the datasets close first.
    for (TIBCustomDataSet* d : std::vector<TIBCustomDataSet*>(dataSets)) {
        try {
            d->beforeTransactionEnd();
        } catch (...) {
            // When forced, a dataset that fails to close does not stop the transaction from
            // ending.
            if (!Force) throw;
        }
    }
    ISC_STATUS r = Action == TACommit ? isc_commit_transaction(st, &handle)
                                      : isc_rollback_transaction(st, &handle);
    if (r) {
        if (!Force) IBDataBaseError(st);
        // Forced (closing the connection): a commit that fails is rolled back, and when even
        // that fails (the server is gone) the handle is dropped.
        ISC_STATUS_ARRAY st2;
        // If a forced commit fails but the rollback succeeds, the commit's error is still raised,
        // with the handle cleared.
        if (Action == TACommit && !isc_rollback_transaction(st2, &handle)) {
            handle = 0;
            IBDataBaseError(st);
        }
        // If even the rollback failed, the handle is abandoned before the error is raised.
        handle = 0;
        IBDataBaseError(st);
    }
    handle = 0;
}

void TIBTransaction::addDataSet(TIBCustomDataSet* D) {
    if (std::find(dataSets.begin(), dataSets.end(), D) == dataSets.end()) dataSets.push_back(D);
}

void TIBTransaction::removeDataSet(TIBCustomDataSet* D) {
    dataSets.erase(std::remove(dataSets.begin(), dataSets.end(), D), dataSets.end());
}

// ---- TDatabaseFileHold ------------------------------------------------------------------------

TDatabaseFileHold::TDatabaseFileHold(const QString& Path) {
    const QByteArray name = QFile::encodeName(Path);
    // A missing or unreadable file leaves fd at -1 with neither held nor inUse set.
    fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // The lock is taken non-blocking, so the constructor never waits.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        held = true;
        return;
    }
    // Only a refused lock counts as in use; any other lock error leaves both flags false.
    inUse = errno == EWOULDBLOCK;
    ::close(fd);
    fd = -1;
}

TDatabaseFileHold::~TDatabaseFileHold() {
    Release();
}

void TDatabaseFileHold::Release() {
    // A second call is harmless, because fd is already -1.
    if (fd < 0) return;
    ::flock(fd, LOCK_UN);
    ::close(fd);
    fd = -1;
    held = false;
}

void ShutdownEngine(unsigned TimeoutMs) {
    // The shutdown reason given to the engine is that the application is stopping.
    fb_shutdown(TimeoutMs, fb_shutrsn_app_stopped);
}

bool DatabaseFileInUse(const QString& Path) {
    // The temporary hold is released at the end of this statement. True is returned only when the
    // lock was refused.
    return TDatabaseFileHold(Path).InUseElsewhere();
}
