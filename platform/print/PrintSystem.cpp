// The print system's answers through libcups, loaded at run time.
#include "PrintSystem.h"

#include <dlfcn.h>
#include <type_traits>

namespace {

// The parts of the client library's interface used here (stable since CUPS 1.6).
struct cups_option_s {
    char* name;
    char* value;
};
// Fields are read straight from memory the library fills in, so their order and types must match
// the library's own struct.
struct cups_dest_s {
    char* name;
    char* instance;
    int is_default;
    int num_options;
    cups_option_s* options;
};
// These codes travel as plain ints through the function pointers below, so each must equal the
// library's value for the name it bears.
constexpr int IPP_OP_GET_PRINTER_ATTRIBUTES = 0x000B;
constexpr int IPP_TAG_OPERATION = 0x01;
constexpr int IPP_TAG_ZERO = 0x00;
constexpr int IPP_TAG_URI = 0x45;
constexpr int IPP_STATUS_OK_LAST = 0x00FF; // 0x0000-0x00FF are the successful statuses
constexpr int IPP_STATUS_ERROR_NOT_FOUND = 0x0406;
constexpr int IPP_STATUS_ERROR_SERVICE_UNAVAILABLE = 0x0502;
constexpr int IPP_OP_CUPS_GET_DEFAULT = 0x4001;

// The void pointers stand for the library's request, attribute and connection handles. Every
// pointer stays null, and Loaded false, unless the library opens and every symbol resolves.
struct TCups {
    cups_dest_s* (*GetNamedDest)(void*, const char*, const char*) = nullptr;
    void (*FreeDests)(int, cups_dest_s*) = nullptr;
    const char* (*GetOption)(const char*, int, cups_option_s*) = nullptr;
    int (*LastError)() = nullptr;
    const char* (*LastErrorString)() = nullptr;
    void* (*NewRequest)(int) = nullptr;
    void* (*AddString)(void*, int, int, const char*, const char*, const char*) = nullptr;
    void* (*DoRequest)(void*, void*, const char*) = nullptr;
    void* (*FindAttribute)(void*, const char*, int) = nullptr;
    const char* (*GetString)(void*, int, const char**) = nullptr;
    void (*Delete)(void*) = nullptr;
    bool Loaded = false;

    // The lambda runs once, on the first call. The library handle is never closed, so the bound
    // pointers stay valid for the life of the process.
    static const TCups& Get() {
        static const TCups one = [] {
            TCups c;
            void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_GLOBAL);
            if (!lib) return c;
            // Casts the symbol to the exact pointer type of the member it fills. The && chain
            // below stops at the first missing symbol, leaving the later members null, so callers
            // must test Loaded before using any pointer.
            auto bind = [lib](auto& Fn, const char* Name) {
                Fn = reinterpret_cast<std::remove_reference_t<decltype(Fn)>>(dlsym(lib, Name));
                return Fn != nullptr;
            };
            c.Loaded =
                bind(c.GetNamedDest, "cupsGetNamedDest") && bind(c.FreeDests, "cupsFreeDests") &&
                bind(c.GetOption, "cupsGetOption") && bind(c.LastError, "cupsLastError") &&
                bind(c.LastErrorString, "cupsLastErrorString") &&
                bind(c.NewRequest, "ippNewRequest") && bind(c.AddString, "ippAddString") &&
                bind(c.DoRequest, "cupsDoRequest") && bind(c.FindAttribute, "ippFindAttribute") &&
                bind(c.GetString, "ippGetString") && bind(c.Delete, "ippDelete");
            return c;
        }();
        return one;
    }
};

// The queue's state message ("printer-state-message"), which a refusing queue's operator sets.
QString stateMessage(const TCups& C, const char* Uri) {
    // Sends a Get-Printer-Attributes request for the queue's URI over the default connection (the
    // null first argument of DoRequest). No request or no response yields an empty message.
    void* request = C.NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    if (!request) return QString();
    C.AddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, Uri);
    void* response = C.DoRequest(nullptr, request, "/"); // frees the request
    if (!response) return QString();
    QString message;
    // IPP_TAG_ZERO matches the attribute whatever its value tag. Only its first value is read, and
    // the language out-parameter is not wanted.
    if (void* a = C.FindAttribute(response, "printer-state-message", IPP_TAG_ZERO))
        message = QString::fromUtf8(C.GetString(a, 0, nullptr)).trimmed();
    C.Delete(response);
    return message;
}

// Whether the print system's server answers at all: a small request of its own, answered (or
// refused) by a running server; the library cannot reach a stopped one.
bool serverAnswers(const TCups& C) {
    // A request that cannot even be built counts as an answering server, so no "service down" is
    // reported on that ground. Any response, even an error status, means the server is running.
    void* request = C.NewRequest(IPP_OP_CUPS_GET_DEFAULT);
    if (!request) return true;
    if (void* response = C.DoRequest(nullptr, request, "/")) {
        C.Delete(response);
        return true;
    }
    // Only a service-unavailable status marks the server as unreachable; other failures still
    // count as an answer.
    return C.LastError() != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

} // namespace

TQueueState QueueState(const QString& Name) {
    TQueueState s;
    const TCups& c = TCups::Get();
    // Without the library the state stays unknown, and callers such as checkQueue then ask nothing
    // further.
    if (!c.Loaded) return s;
    const QByteArray name = Name.toUtf8();
    cups_dest_s* dest = c.GetNamedDest(nullptr, name.constData(), nullptr);
    s.Known = true;
    if (!dest) {
        // no such queue, or no server to ask: the library says the first for both
        s.Exists = false;
        // A not-found status gives no reason of its own. Any other status is kept as the reason.
        if (c.LastError() != IPP_STATUS_ERROR_NOT_FOUND)
            s.Reason = QString::fromUtf8(c.LastErrorString());
        // The probe replaces the library's last error, which is why the reason above is read first
        // and read again here.
        if (!serverAnswers(c)) {
            s.ServiceDown = true;
            s.Reason = QString::fromUtf8(c.LastErrorString());
        }
        return s;
    }
    // A missing option counts as accepting; only the literal "false" marks a refusing queue.
    const char* accepting =
        c.GetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    s.Accepting = !accepting || QByteArray(accepting) != "false";
    // The state message needs the queue's URI; without one the reason stays empty.
    if (!s.Accepting)
        if (const char* uri =
                c.GetOption("printer-uri-supported", dest->num_options, dest->options))
            s.Reason = stateMessage(c, uri);
    // GetNamedDest returns a single destination, hence the count of 1.
    c.FreeDests(1, dest);
    return s;
}

QString JobRefusal() {
    const TCups& c = TCups::Get();
    // Statuses up to IPP_STATUS_OK_LAST are successes and give an empty string. The answer is
    // about whichever library call ran last, so it is meaningful only right after the job was
    // handed over.
    if (!c.Loaded || c.LastError() <= IPP_STATUS_OK_LAST) return QString();
    return QString::fromUtf8(c.LastErrorString());
}

bool JobRefusedByServiceDown() {
    const TCups& c = TCups::Get();
    return c.Loaded && c.LastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}
