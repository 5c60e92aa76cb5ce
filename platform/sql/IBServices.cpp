// Backup and restore through the service manager.
#include "IBServices.h"

#include "ScopeGuard.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Appends one string item: the tag, a two-byte length with the low byte first, then the bytes. A
// value longer than 65535 bytes is cut to that length. For example, "a.fdb" gives the tag, 0x05,
// 0x00 and then its five bytes.
void addSvcString(QByteArray& pb, char tag, const QByteArray& value) {
    pb.append(tag);
    auto n = ushort(std::min<qsizetype>(value.size(), 65535));
    pb.append(char(n & 0xFF));
    pb.append(char(n >> 8));
    pb.append(value.left(n));
}

// Appends one number item: the tag, then four bytes with the lowest first. For example, 4096 gives
// the tag, 0x00, 0x10, 0x00, 0x00.
void addSvcInt(QByteArray& pb, char tag, uint32_t value) {
    pb.append(tag);
    for (int k = 0; k < 4; ++k)
        pb.append(char((value >> (8 * k)) & 0xFF));
}

} // namespace

// ---- TIBCustomService -------------------------------------------------------------------------

TIBCustomService::TIBCustomService(TComponent* AOwner)
    : TComponent(AOwner), params(new TStringList) {}

// Standard input is given back before the handle goes. The detach's status is not checked here, so
// a failing detach raises nothing from the destructor.
TIBCustomService::~TIBCustomService() {
    quietConsole(false);
    if (handle) {
        ISC_STATUS_ARRAY st;
        isc_service_detach(st, &handle);
        handle = 0;
    }
}

void TIBCustomService::CheckActive() const {
    if (!handle) IBClientError(QString::fromUtf8(SIBServiceNotActive));
}

// Does nothing while attached. The Local protocol, or an empty server name, uses the bare
// "service_mgr"; any other protocol with server "srv" uses "srv:service_mgr".
void TIBCustomService::Attach() {
    if (handle) return;
    QString name = QStringLiteral("service_mgr");
    if (protocol != Local && !serverName.trimmed().isEmpty())
        name = serverName.trimmed() + QStringLiteral(":service_mgr");
    QByteArray n = QFile::encodeName(name);
    QByteArray spb = BuildSPBAttach(params->ToStringList());
    PrepareEngineLoading();
    ISC_STATUS_ARRAY st;
    isc_svc_handle h = 0;
    if (isc_service_attach(st, ushort(n.size()), n.constData(), &h, ushort(spb.size()),
                           spb.constData()))
        IBDataBaseError(st);
    // The handle is stored only after a successful attach, so a raise leaves the object detached.
    // Eof stays true until a job starts, so GetNextLine returns "" without asking the server.
    handle = h;
    eof = true;
}

// Only the Local protocol is quieted, and only once: a second quiet call finds savedStdin set and
// keeps the first copy. The copy sits at descriptor 3 or above and is closed on exec. If /dev/null
// cannot be opened, the job runs with the console as it is. Un-quieting puts the copy back on
// standard input and forgets it.
void TIBCustomService::quietConsole(bool Quiet) {
    if (Quiet && savedStdin < 0 && protocol == Local) {
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null < 0) return;
        savedStdin = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    } else if (!Quiet && savedStdin >= 0) {
        ::dup2(savedStdin, STDIN_FILENO);
        ::close(savedStdin);
        savedStdin = -1;
    }
}

// Standard input comes back even when nothing is attached. The handle and eof are cleared before
// the call, so the object counts as detached even when the detach raises.
void TIBCustomService::Detach() {
    quietConsole(false);
    if (!handle) return;
    ISC_STATUS_ARRAY st;
    isc_svc_handle h = handle;
    handle = 0;
    eof = true;
    if (isc_service_detach(st, &h)) IBDataBaseError(st);
}

// Standard input is emptied before the start, so a job of the embedded engine finds no console
// input. When the start fails it is restored before the raise. After a successful start it stays
// empty until WaitForEnd, Detach or the destructor. Each job starts with eof false and no input
// requests counted.
void TIBCustomService::StartService(const QByteArray& Request) {
    CheckActive();
    quietConsole(true);
    ISC_STATUS_ARRAY st;
    if (isc_service_start(st, &handle, nullptr, ushort(Request.size()), Request.constData())) {
        quietConsole(false);
        IBDataBaseError(st);
    }
    eof = false;
    inputRequests = 0;
}

QString TIBCustomService::GetNextLine() {
    CheckActive();
    if (eof) return QString();
    // The job's next line, and whether it waits for input. Nothing of ours feeds a job: a job
    // that asks for input (a restore at the end of a cut backup asks for its next volume) is
    // answered with the end of input, so that it fails rather than waits, or stops its output
    // early and is taken for finished.
    const char items[] = {char(isc_info_svc_stdin), char(isc_info_svc_line)};
    // Holds the answer to an input request for the next query; it is empty on the first query.
    QByteArray send;
    for (;;) {
        char buf[4096] = {};
        ISC_STATUS_ARRAY st;
        // Eof is set before the raise, so later calls return "" rather than query a failed job
        // again.
        if (isc_service_query(st, &handle, nullptr, ushort(send.size()),
                              send.isEmpty() ? nullptr : send.constData(), sizeof items, items,
                              sizeof buf, buf)) {
            eof = true;
            IBDataBaseError(st);
        }
        send.clear();
        bool wantsInput = false;
        bool haveLine = false;
        QString line;
        const char* p = buf;
        const char* end = buf + sizeof buf;
        // Each item starts with its tag byte. The stdin item carries a four-byte count of the
        // bytes wanted, and the line item a two-byte length and then the text; isc_vax_integer
        // reads both with the low byte first. A line of length zero counts as no line.
        while (p < end && *p != isc_info_end) {
            const char item = *p++;
            if (item == isc_info_svc_stdin && end - p >= 4) {
                wantsInput = isc_vax_integer(p, 4) > 0;
                p += 4;
            } else if (item == isc_info_svc_line && end - p >= 2) {
                const int len = int(isc_vax_integer(p, 2));
                p += 2;
                // A length running past the buffer ends the parse, so only bytes inside buf are
                // read.
                if (len > end - p) break;
                haveLine = len > 0;
                line = QString::fromUtf8(p, len);
                p += len;
            } else {
                break; // truncated or unknown: nothing more to read in this answer
            }
        }
        // A line is returned even when the same answer also asks for input; the request is seen
        // again in a later query.
        if (haveLine) return line;
        // The answer is a line item of length zero (the tag and two zero bytes), which ends the
        // job's input. The next round of the loop sends it with the query.
        if (wantsInput) {
            ++inputRequests;
            send.append(char(isc_info_svc_line));
            send.append('\0');
            send.append('\0');
            continue;
        }
        // No line and no request for input: the job's output is over.
        eof = true;
        return QString();
    }
}

// The answer must begin with the same item tag; its four-byte value is non-zero while a job runs.
// Any other first byte gives false.
bool TIBCustomService::IsServiceRunning() {
    CheckActive();
    char item = isc_info_svc_running;
    char buf[64] = {};
    ISC_STATUS_ARRAY st;
    if (isc_service_query(st, &handle, nullptr, 0, nullptr, 1, &item, sizeof buf, buf))
        IBDataBaseError(st);
    if (buf[0] != isc_info_svc_running) return false;
    return isc_vax_integer(buf + 1, 4) != 0;
}

// The guard gives standard input back on every way out, a raise from GetNextLine included. The ""
// that comes with the end is not added to the lines.
QStringList TIBCustomService::WaitForEnd() {
    QStringList lines;
    TScopeGuard console([this] { quietConsole(false); });
    while (!eof) {
        QString l = GetNextLine();
        if (!eof) lines << l;
    }
    return lines;
}

// ---- backup and restore -----------------------------------------------------------------------

TIBBackupRestoreService::TIBBackupRestoreService(TComponent* AOwner)
    : TIBControlAndQueryService(AOwner), backupFile(new TStringList) {}

TIBBackupRestoreService::~TIBBackupRestoreService() = default;

// The job's lines are returned unchecked without verbose output, or when any line contains the
// closing text. Otherwise the message holds the last non-blank line, trimmed. It tells backup from
// restore by the closing text, and adds a note when the job asked for a volume.
QStringList TIBBackupRestoreService::WaitForEnd() {
    const QStringList lines = TIBCustomService::WaitForEnd();
    if (!verbose) return lines;
    for (auto l = lines.crbegin(); l != lines.crend(); ++l)
        if (l->contains(closingLine())) return lines;
    QString last;
    for (auto l = lines.crbegin(); l != lines.crend() && last.isEmpty(); ++l)
        last = l->trimmed();
    const bool backup = closingLine() == QLatin1String("closing file, committing");
    throw EIBError(
        (backup ? QStringLiteral("Резервування обірвалося, не дійшовши до кінця")
                : QStringLiteral("Відновлення обірвалося, не дійшовши до кінця копії")) +
        (InputRequests() > 0 ? QStringLiteral(" (сервер просив наступний том копії)") : QString()) +
        QStringLiteral(". Останній рядок: ") + last);
}

QLatin1String TIBBackupService::closingLine() const {
    return QLatin1String("closing file, committing");
}

QLatin1String TIBRestoreService::closingLine() const {
    return QLatin1String("finishing, closing, and going home");
}

// The request starts with the action byte, then the database name. Each non-blank backup line
// "name=length" is split at its first '=': "a.gbk=2048000" gives file a.gbk and length 2048000,
// and a length that is not a number becomes 0.
void TIBBackupService::ServiceStart() {
    CheckActive();
    QByteArray req;
    req.append(char(isc_action_svc_backup));
    addSvcString(req, char(isc_spb_dbname), QFile::encodeName(databaseName));
    for (int i = 0; i < backupFile->Count(); ++i) {
        QString line = backupFile->Get(i).trimmed();
        if (line.isEmpty()) continue;
        int eq = int(line.indexOf(u'='));
        addSvcString(req, char(isc_spb_bkp_file), QFile::encodeName(eq < 0 ? line : line.left(eq)));
        if (eq >= 0) addSvcInt(req, char(isc_spb_bkp_length), line.mid(eq + 1).toUInt());
    }
    if (verbose) req.append(char(isc_spb_verbose));
    // Indexed by the value of TBackupOption, so the order and the count of 7 must match the enum.
    // The options item is sent only when some option is set.
    static const uint32_t bits[] = {isc_spb_bkp_ignore_checksums, isc_spb_bkp_ignore_limbo,
                                    isc_spb_bkp_metadata_only,    isc_spb_bkp_no_garbage_collect,
                                    isc_spb_bkp_old_descriptions, isc_spb_bkp_non_transportable,
                                    isc_spb_bkp_convert};
    uint32_t opts = 0;
    for (int k = 0; k < 7; ++k)
        if (GetOptions().Contains(TBackupOption(k))) opts |= bits[k];
    if (opts) addSvcInt(req, char(isc_spb_options), opts);
    StartService(req);
}

TIBRestoreService::TIBRestoreService(TComponent* AOwner)
    : TIBBackupRestoreService(AOwner), databaseName(new TStringList) {}

TIBRestoreService::~TIBRestoreService() = default;

// Backup lines go in whole, with no length split. Database lines may carry "=length" as in a
// backup. Without Replace the create flag is sent, whether CreateNewDB is in the set or not, so
// the options item is always sent. Buffers and page size go only when positive; the page size
// defaults to 4096.
void TIBRestoreService::ServiceStart() {
    CheckActive();
    QByteArray req;
    req.append(char(isc_action_svc_restore));
    for (int i = 0; i < backupFile->Count(); ++i) {
        QString line = backupFile->Get(i).trimmed();
        if (!line.isEmpty()) addSvcString(req, char(isc_spb_bkp_file), QFile::encodeName(line));
    }
    for (int i = 0; i < databaseName->Count(); ++i) {
        QString line = databaseName->Get(i).trimmed();
        if (line.isEmpty()) continue;
        int eq = int(line.indexOf(u'='));
        addSvcString(req, char(isc_spb_dbname), QFile::encodeName(eq < 0 ? line : line.left(eq)));
        if (eq >= 0) addSvcInt(req, char(isc_spb_res_length), line.mid(eq + 1).toUInt());
    }
    if (verbose) req.append(char(isc_spb_verbose));
    uint32_t opts = options.Contains(Replace) ? isc_spb_res_replace : isc_spb_res_create;
    if (options.Contains(DeactivateIndexes)) opts |= isc_spb_res_deactivate_idx;
    if (options.Contains(NoShadow)) opts |= isc_spb_res_no_shadow;
    if (options.Contains(NoValidityCheck)) opts |= isc_spb_res_no_validity;
    if (options.Contains(OneRelationAtATime)) opts |= isc_spb_res_one_at_a_time;
    if (options.Contains(UseAllSpace)) opts |= isc_spb_res_use_all_space;
    addSvcInt(req, char(isc_spb_options), opts);
    if (pageBuffers > 0) addSvcInt(req, char(isc_spb_res_buffers), uint32_t(pageBuffers));
    if (pageSize > 0) addSvcInt(req, char(isc_spb_res_page_size), uint32_t(pageSize));
    StartService(req);
}
