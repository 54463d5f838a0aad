#include "common/curl_http_client.h"

#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <climits>
#include <map>
#include <type_traits>

#include <curl/curl.h>
#include <dlfcn.h>

namespace {

// The soname of Debian's libcurl4 (OpenSSL flavour), found on the system's library path
// as the dynamic loader would find it.
constexpr char Library_Name[] = "libcurl.so.4";
// CURLOPT_PROTOCOLS_STR and CURLOPT_REDIR_PROTOCOLS_STR came with 7.85.0.
constexpr unsigned Oldest_Version = 0x075500;

// The functions of libcurl this client calls, looked up once when the library is loaded.
struct TCurl_Api {
    decltype(&curl_global_init) Global_Init = nullptr;
    decltype(&curl_version_info) Version_Info = nullptr;
    decltype(&curl_easy_init) Easy_Init = nullptr;
    decltype(&curl_easy_setopt) Easy_Setopt = nullptr;
    decltype(&curl_easy_perform) Easy_Perform = nullptr;
    decltype(&curl_easy_getinfo) Easy_Getinfo = nullptr;
    decltype(&curl_easy_cleanup) Easy_Cleanup = nullptr;
    decltype(&curl_slist_append) Slist_Append = nullptr;
    decltype(&curl_slist_free_all) Slist_Free_All = nullptr;
    decltype(&curl_multi_init) Multi_Init = nullptr;
    decltype(&curl_multi_setopt) Multi_Setopt = nullptr;
    decltype(&curl_multi_add_handle) Multi_Add_Handle = nullptr;
    decltype(&curl_multi_remove_handle) Multi_Remove_Handle = nullptr;
    decltype(&curl_multi_socket_action) Multi_Socket_Action = nullptr;
    decltype(&curl_multi_info_read) Multi_Info_Read = nullptr;
    decltype(&curl_multi_cleanup) Multi_Cleanup = nullptr;
    // Names are looked up on a thread of libcurl's own, which the time limit covers.
    bool Async_Dns = false;
};

// Loaded at the first request; nullptr when the system has no usable libcurl (then every
// request fails, as an unreachable service does).
const TCurl_Api* Curl_Api()
{
    static const TCurl_Api* const api = []() -> const TCurl_Api* {
        void* library = dlopen(Library_Name, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static TCurl_Api a;
        bool found = true;
        const auto take = [&](auto& function, const char* name) {
            void* symbol = dlsym(library, name);
            found = found && symbol;
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
        };
        take(a.Global_Init, "curl_global_init");
        take(a.Version_Info, "curl_version_info");
        take(a.Easy_Init, "curl_easy_init");
        take(a.Easy_Setopt, "curl_easy_setopt");
        take(a.Easy_Perform, "curl_easy_perform");
        take(a.Easy_Getinfo, "curl_easy_getinfo");
        take(a.Easy_Cleanup, "curl_easy_cleanup");
        take(a.Slist_Append, "curl_slist_append");
        take(a.Slist_Free_All, "curl_slist_free_all");
        take(a.Multi_Init, "curl_multi_init");
        take(a.Multi_Setopt, "curl_multi_setopt");
        take(a.Multi_Add_Handle, "curl_multi_add_handle");
        take(a.Multi_Remove_Handle, "curl_multi_remove_handle");
        take(a.Multi_Socket_Action, "curl_multi_socket_action");
        take(a.Multi_Info_Read, "curl_multi_info_read");
        take(a.Multi_Cleanup, "curl_multi_cleanup");
        if (!found)
            return nullptr;
        const curl_version_info_data* version = a.Version_Info(CURLVERSION_NOW);
        if (!version || version->version_num < Oldest_Version)
            return nullptr;
        if (a.Global_Init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return nullptr;
        a.Async_Dns = (version->features & CURL_VERSION_ASYNCHDNS) != 0;
        return &a;
    }();
    return api;
}

QByteArray Environment(const char* lower, const char* upper)
{
    QByteArray value = qgetenv(lower);
    if (value.isEmpty())
        value = qgetenv(upper);
    return value;
}

// One request's handle with its options, and what has arrived of its answer.
class TTransfer {
public:
    TTransfer(const TCurl_Api& api, qsizetype max_body)
        : Api(api)
        , Max_Body(max_body)
    {
    }
    ~TTransfer()
    {
        if (Easy)
            Api.Easy_Cleanup(Easy);
        if (Headers)
            Api.Slist_Free_All(Headers);
    }
    TTransfer(const TTransfer&) = delete;
    TTransfer& operator=(const TTransfer&) = delete;

    // Makes the handle; false for an address that is not http or https with a host.
    bool Prepare(const QString& url, int timeout_ms)
    {
        const QUrl u(url);
        const QString scheme = u.scheme().toLower();
        if (!u.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
            || u.host().isEmpty())
            return false;
        Easy = Api.Easy_Init();
        if (!Easy)
            return false;
        // Accept before User-Agent, as the service has always seen them; libcurl's own
        // Accept gives way to ours. A proxy gets no Proxy-Connection either: the request
        // stays the same one whichever way it goes.
        const QByteArray lines[] = {QByteArray("Accept: ") + TCurl_Http_Client::Accept_Header,
                                    QByteArray("User-Agent: ") + TCurl_Http_Client::User_Agent_Header,
                                    "Proxy-Connection:"};
        for (const QByteArray& line : lines) {
            curl_slist* list = Api.Slist_Append(Headers, line.constData());
            if (!list)
                return false;
            Headers = list;
        }
        const TProxy_Setting proxy = Proxy_From_Environment(scheme);
        const QByteArray address = u.toEncoded(QUrl::RemoveFragment);
        bool ok = Set(CURLOPT_URL, address.constData());
        ok = ok && Set(CURLOPT_PROTOCOLS_STR, "http,https");
        ok = ok && Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        ok = ok && Set(CURLOPT_FOLLOWLOCATION, 0L);
        ok = ok && Set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
        ok = ok && Set(CURLOPT_HTTP09_ALLOWED, 0L);
        ok = ok && Set(CURLOPT_HTTPHEADER, Headers);
        // Set always, so that libcurl reads no proxy variable of its own (all_proxy).
        ok = ok && Set(CURLOPT_PROXY, proxy.Proxy.constData());
        ok = ok && Set(CURLOPT_NOPROXY, proxy.No_Proxy.constData());
        ok = ok && Set(CURLOPT_TIMEOUT_MS, long(timeout_ms));
        ok = ok && Set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Max_Body));
        ok = ok && Set(CURLOPT_WRITEFUNCTION, &On_Body);
        ok = ok && Set(CURLOPT_WRITEDATA, static_cast<void*>(this));
        ok = ok && Set(CURLOPT_HEADERFUNCTION, &On_Head);
        ok = ok && Set(CURLOPT_HEADERDATA, static_cast<void*>(this));
        // Signals only where they do no harm: with the threaded resolver libcurl uses
        // none for its time limit, and it keeps a peer that has gone away from raising
        // SIGPIPE in the program. A resolver that would need an alarm gets none.
        ok = ok && Set(CURLOPT_NOSIGNAL, Api.Async_Dns ? 0L : 1L);
        return ok;
    }

    // The body of a whole 2xx answer within the bounds, or nothing.
    std::optional<QByteArray> Outcome(CURLcode code) const
    {
        if (code != CURLE_OK || Too_Long)
            return std::nullopt;
        long status = 0;
        if (Api.Easy_Getinfo(Easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 200
            || status > 299)
            return std::nullopt;
        return Body;
    }

    CURL* Easy = nullptr;

private:
    template <typename T> bool Set(CURLoption option, T value)
    {
        return Api.Easy_Setopt(Easy, option, value) == CURLE_OK;
    }

    // Returning less than was given ends the transfer with an error.
    static size_t On_Body(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<TTransfer*>(self);
        const size_t n = size * count;
        if (n > size_t(t->Max_Body - t->Body.size())) {
            t->Too_Long = true;
            return 0;
        }
        t->Body.append(data, qsizetype(n));
        return n;
    }
    static size_t On_Head(char*, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<TTransfer*>(self);
        const size_t n = size * count;
        if (n > size_t(TCurl_Http_Client::Max_Head - t->Head_Bytes)) {
            t->Too_Long = true;
            return 0;
        }
        t->Head_Bytes += qsizetype(n);
        return n;
    }

    const TCurl_Api& Api;
    qsizetype Max_Body;
    qsizetype Head_Bytes = 0;
    bool Too_Long = false;
    QByteArray Body;
    curl_slist* Headers = nullptr;
};

// One GET driven by the event loop: libcurl says which sockets to watch and when to call
// it again; socket notifiers and a timer call it back on this thread.
class TCurl_Exchange : public QObject {
public:
    TCurl_Exchange(const TCurl_Api& api, qsizetype max_body, QObject* parent)
        : QObject(parent)
        , Api(api)
        , Transfer(api, max_body)
    {
        Timer.setSingleShot(true);
        Timer.setTimerType(Qt::PreciseTimer);
        connect(&Timer, &QTimer::timeout, this, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
    }
    ~TCurl_Exchange() override
    {
        Finished = true;
        Stop();
    }

    bool Start(const QString& url, int timeout_ms)
    {
        if (!Transfer.Prepare(url, timeout_ms))
            return false;
        Multi = Api.Multi_Init();
        if (!Multi)
            return false;
        if (Api.Multi_Setopt(Multi, CURLMOPT_SOCKETFUNCTION, &On_Socket) != CURLM_OK
            || Api.Multi_Setopt(Multi, CURLMOPT_SOCKETDATA, static_cast<void*>(this)) != CURLM_OK
            || Api.Multi_Setopt(Multi, CURLMOPT_TIMERFUNCTION, &On_Timer) != CURLM_OK
            || Api.Multi_Setopt(Multi, CURLMOPT_TIMERDATA, static_cast<void*>(this)) != CURLM_OK)
            return false;
        // libcurl asks for its timer here; the transfer itself begins in the event loop.
        if (Api.Multi_Add_Handle(Multi, Transfer.Easy) != CURLM_OK)
            return false;
        Added = true;
        return true;
    }

    std::optional<QByteArray> Result;
    std::function<void()> On_Finish;

private:
    struct TWatch {
        QSocketNotifier* Read = nullptr;
        QSocketNotifier* Write = nullptr;
    };

    static int On_Socket(CURL*, curl_socket_t socket, int what, void* self, void*)
    {
        static_cast<TCurl_Exchange*>(self)->Watch(socket, what);
        return 0;
    }
    static int On_Timer(CURLM*, long timeout_ms, void* self)
    {
        auto* exchange = static_cast<TCurl_Exchange*>(self);
        exchange->Timer.stop();
        if (timeout_ms >= 0)
            exchange->Timer.start(int(qMin<long>(timeout_ms, INT_MAX)));
        return 0;
    }

    void Watch(curl_socket_t socket, int what)
    {
        if (what == CURL_POLL_REMOVE) {
            const auto found = Watches.find(socket);
            if (found != Watches.end()) {
                Drop(found->second.Read);
                Drop(found->second.Write);
                Watches.erase(found);
            }
            return;
        }
        TWatch& watch = Watches[socket];
        Notify(watch.Read, socket, QSocketNotifier::Read, (what & CURL_POLL_IN) != 0, CURL_CSELECT_IN);
        Notify(watch.Write, socket, QSocketNotifier::Write, (what & CURL_POLL_OUT) != 0, CURL_CSELECT_OUT);
    }

    void Notify(QSocketNotifier*& notifier, curl_socket_t socket, QSocketNotifier::Type type, bool wanted,
                int event)
    {
        if (!notifier && wanted) {
            notifier = new QSocketNotifier(qintptr(socket), type, this);
            connect(notifier, &QSocketNotifier::activated, this,
                    [this, socket, event] { Act(socket, event); });
        }
        if (notifier)
            notifier->setEnabled(wanted);
    }

    // Later: this may run inside the notifier's own signal.
    static void Drop(QSocketNotifier*& notifier)
    {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        notifier = nullptr;
    }

    void Act(curl_socket_t socket, int events)
    {
        if (Finished)
            return;
        int running = 0;
        Api.Multi_Socket_Action(Multi, socket, events, &running);
        int left = 0;
        while (CURLMsg* message = Api.Multi_Info_Read(Multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == Transfer.Easy) {
                const CURLcode code = message->data.result;
                Finish(Transfer.Outcome(code));
                return;
            }
        }
    }

    void Finish(std::optional<QByteArray> result)
    {
        if (Finished)
            return;
        Finished = true;
        Result = std::move(result);
        Stop();
        if (On_Finish)
            On_Finish();
    }

    // Ends the transfer and closes its connection; the notifiers go with it.
    void Stop()
    {
        Timer.stop();
        if (Multi && Added)
            Api.Multi_Remove_Handle(Multi, Transfer.Easy);
        Added = false;
        if (Multi)
            Api.Multi_Cleanup(Multi);
        Multi = nullptr;
        for (auto& [socket, watch] : Watches) {
            Drop(watch.Read);
            Drop(watch.Write);
        }
        Watches.clear();
    }

    const TCurl_Api& Api;
    TTransfer Transfer;
    CURLM* Multi = nullptr;
    bool Added = false;
    bool Finished = false;
    QTimer Timer;
    std::map<curl_socket_t, TWatch> Watches;
};

} // namespace

TProxy_Setting Proxy_From_Environment(const QString& scheme)
{
    TProxy_Setting setting;
    if (scheme == QStringLiteral("http"))
        setting.Proxy = Environment("http_proxy", "HTTP_PROXY");
    else if (scheme == QStringLiteral("https"))
        setting.Proxy = Environment("https_proxy", "HTTPS_PROXY");
    setting.No_Proxy = Environment("no_proxy", "NO_PROXY");
    return setting;
}

TCurl_Http_Client::TCurl_Http_Client(int timeout_ms, qsizetype max_body)
    : Timeout_Ms(timeout_ms)
    , Max_Body(max_body)
{
}

std::optional<QByteArray> TCurl_Http_Client::Get(const QString& url)
{
    const TCurl_Api* api = Curl_Api();
    if (!api)
        return std::nullopt;
    TTransfer transfer(*api, Max_Body);
    if (!transfer.Prepare(url, Timeout_Ms))
        return std::nullopt;
    return transfer.Outcome(api->Easy_Perform(transfer.Easy));
}

void TCurl_Http_Client::Get_Async(const QString& url, QObject* context, TDone done)
{
    const TCurl_Api* api = Curl_Api();
    // Owned by the context: destroying it aborts the request and drops the callback.
    auto* exchange = api ? new TCurl_Exchange(*api, Max_Body, context) : nullptr;
    if (!exchange || !exchange->Start(url, Timeout_Ms)) {
        delete exchange;
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    exchange->On_Finish = [exchange, done = std::move(done)] {
        // Never from inside libcurl's calls: the caller's state and libcurl's are settled.
        QMetaObject::invokeMethod(
            exchange,
            [exchange, done] {
                const std::optional<QByteArray> result = exchange->Result;
                exchange->deleteLater();
                done(result);
            },
            Qt::QueuedConnection);
    };
}
