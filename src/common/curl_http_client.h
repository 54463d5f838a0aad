#pragma once

#include "common/http_client.h"

#include <QByteArray>
#include <QString>

// The GET through libcurl: HTTP/1.0, Accept and User-Agent as below, no cookies, no
// redirects, http and https only. Each request is bounded in time and in the size of its
// answer. libcurl is loaded at the first request, not at start: it brings a dozen
// libraries (TLS, HTTP/2, IDN...) that most runs never use.
class TCurl_Http_Client : public THttp_Client {
public:
    static constexpr int Default_Timeout_Ms = 10000;
    static constexpr qsizetype Default_Max_Body = 64 * 1024;
    // The status line and the headers together.
    static constexpr qsizetype Max_Head = 16 * 1024;

    static constexpr char Accept_Header[] = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
    static constexpr char User_Agent_Header[] = "Mozilla/3.0 (compatible; Indy Library)";

    explicit TCurl_Http_Client(int timeout_ms = Default_Timeout_Ms, qsizetype max_body = Default_Max_Body);

    std::optional<QByteArray> Get(const QString& url) override;
    void Get_Async(const QString& url, QObject* context, TDone done) override;

private:
    int Timeout_Ms;
    qsizetype Max_Body;
};

// The system's proxy for a URL of the given scheme, from the environment and from nothing
// else: http_proxy (else HTTP_PROXY) for http, https_proxy (else HTTPS_PROXY) for https; an
// empty variable counts as unset. No_Proxy is no_proxy (else NO_PROXY). libcurl reads the
// values by its own rules (a proxy without a scheme is an HTTP proxy, "*" in No_Proxy
// excludes every host).
struct TProxy_Setting {
    QByteArray Proxy;    // empty: none
    QByteArray No_Proxy; // hosts that are reached directly
};
TProxy_Setting Proxy_From_Environment(const QString& scheme);
