#pragma once

#include "params/tls_inspection.h"

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Inspects TLS texts on a thread of its own: decrypting a key (the password's key
// derivation) and reading a list of certificates take OpenSSL tens of milliseconds,
// which a window must not wait for while it opens or while the user types.
// Requests made while one runs replace each other, and only the result of the newest
// request is handed over, in the thread that owns the inspector; an older result that
// ends late is dropped, so what the window shows always belongs to its latest texts.
class TTLS_Inspector : public QObject {
public:
    using TResult_Handler = std::function<void(const TTLS_Inspection&)>;

    explicit TTLS_Inspector(TResult_Handler on_result, QObject* parent = nullptr);
    // Waits for a running inspection to end; its result is not handed over.
    ~TTLS_Inspector() override;
    TTLS_Inspector(const TTLS_Inspector&) = delete;
    TTLS_Inspector& operator=(const TTLS_Inspector&) = delete;

    void Request(TPar_Gen par, QVector<TTLS_Known_Cert_Row> known, QDateTime at);
    // The same with the known certificates read from TLS_Known_Cert.xml at known_cert_path
    // on the inspector's thread too; the reader's message comes with the result.
    void Request_With_File(TPar_Gen par, QString known_cert_path, QDateTime at);
    // No result of a request made so far is handed over: what asked for it is gone.
    void Cancel();
    // While held, requests wait and no inspection starts: a window holds it until its
    // first frame is out, so that the inspection does not take the processor from it.
    void Hold();
    void Release();
    // The result last handed over, kept for drawing it again (in another language);
    // none before the first one and after Forget.
    const std::optional<TTLS_Inspection>& Last() const { return Last_Result; }
    // With the result last handed over: the message of the known certificates' reader
    // when the request named a file that could not be read; empty otherwise.
    const QString& Last_Error() const { return Last_Error_Text; }
    // Drops the kept result: the texts it belongs to are no longer shown.
    void Forget()
    {
        Last_Result.reset();
        Last_Error_Text.clear();
    }
    // True from a request until its result has been handed over.
    bool Pending() const { return Handed != Asked; }
    // Handles the owner thread's events until the newest result has been handed over;
    // false when that takes longer than timeout_ms.
    bool Wait(int timeout_ms = 30000);
    // Runs on the inspector's thread before each inspection; tests hold the inspection
    // there. Set before the first request.
    std::function<void()> Before_Inspection;

private:
    struct TRequest {
        TPar_Gen Par;
        QVector<TTLS_Known_Cert_Row> Known;
        std::optional<QString> Known_Cert_Path; // read there instead of Known
        QDateTime At;
        quint64 Number = 0;
    };
    void Ask(TRequest request);
    void Work();

    TResult_Handler On_Result;
    // The owner thread's count of requests and of the one whose result it holds.
    quint64 Asked = 0;
    quint64 Handed = 0;
    std::optional<TTLS_Inspection> Last_Result;
    QString Last_Error_Text;

    std::mutex Lock;
    std::condition_variable Wake;
    std::optional<TRequest> Next; // waiting for the worker; a newer request replaces it
    bool Stopping = false;
    bool Held = false;
    std::thread Worker; // started at the first request
};
