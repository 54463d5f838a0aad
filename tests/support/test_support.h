#pragma once

#include "common/messages.h"
#include "common/url_opener.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <deque>
#include <sys/resource.h>

// Message boxes that record what the program showed and answer questions as queued
// (No when nothing is queued).
class TFake_Messages : public TMessages {
public:
    void Error(const QString& text) override
    {
        Errors << text;
        Shown << text;
    }
    void Warning(const QString& text) override
    {
        Warnings << text;
        Shown << text;
    }
    bool Question(const QString& text) override
    {
        Questions << text;
        Shown << text;
        if (Answers.empty())
            return false;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    bool Question_Default_No(const QString& text) override
    {
        Default_No_Questions << text;
        return Question(text);
    }

    int Choice(const QString& text, const QStringList& choices) override
    {
        Choices << text + u'|' + choices.join(u'|');
        Shown << text;
        if (Choice_Answers.empty())
            return -1;
        const int answer = Choice_Answers.front();
        Choice_Answers.pop_front();
        return answer;
    }

    QStringList Errors;
    QStringList Warnings;
    QStringList Questions;
    QStringList Choices; // each as its text and choices joined by |
    std::deque<int> Choice_Answers;
    QStringList Default_No_Questions; // the questions among them whose default button is No
    QStringList Shown;
    std::deque<bool> Answers;
};

class TFake_Url_Opener : public TUrl_Opener {
public:
    bool Open_Url(const QString& url) override
    {
        Opened << url;
        return Opens;
    }
    QStringList Opened;
    bool Opens = true; // false: as when no browser takes the address
};

// Small file helpers for fixtures.
QByteArray Read_File_Bytes(const QString& path);
void Write_File_Bytes(const QString& path, const QByteArray& data);
// The kind of what stands at path (S_IFREG, S_IFIFO...), a link not followed; 0 when
// nothing is there.
unsigned Node_Kind(const QString& path);
// A FIFO at path (a failed assertion when it cannot be made).
void Make_Fifo(const QString& path);
// Path of a fixture in tests/data.
QString Test_Data(const QString& relative);

// An environment variable set for the life of the object, then put back.
class TScoped_Env {
public:
    TScoped_Env(const char* name, const QByteArray& value);
    ~TScoped_Env();
    TScoped_Env(const TScoped_Env&) = delete;
    TScoped_Env& operator=(const TScoped_Env&) = delete;

private:
    const char* Name;
    bool Was_Set;
    QByteArray Old;
};

// The proxy variables an HTTP client reads; Clear_Proxy_Environment unsets them and sets
// no_proxy to "*", so that a machine's proxy cannot send test traffic out. Both mains call
// it before the first test; a test that sets them calls it again when it ends.
inline constexpr const char* Proxy_Variables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                                  "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
void Clear_Proxy_Environment();

// While the object lives, no file this process writes can grow past bytes, as on a full
// disk: a write beyond fails (EFBIG) instead of ending the process with SIGXFSZ.
class TFile_Size_Limit {
public:
    explicit TFile_Size_Limit(rlim_t bytes)
        : Old_Handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &Old);
        struct rlimit limited = Old;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~TFile_Size_Limit()
    {
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, Old_Handler);
    }
    TFile_Size_Limit(const TFile_Size_Limit&) = delete;
    TFile_Size_Limit& operator=(const TFile_Size_Limit&) = delete;

private:
    struct rlimit Old {};
    void (*Old_Handler)(int);
};

// The stand-ins for wine and winepath (tests/data/wine) copied into bin_dir, which then
// holds their records. The search path for them: bin_dir before the system's folders.
void Install_Stand_In_Wine(const QString& bin_dir);
QByteArray Path_With(const QString& bin_dir);
// A Windows program as far as its first bytes go.
inline constexpr const char Windows_Program_Bytes[] = "MZ\x90\x03 stand-in Windows updater";
// Root passes over permission bits, so a test of what a user meets (a folder without
// search permission, a file nobody may read) takes away the capabilities that let it:
// CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER.
//
// Whether permission bits can be made to apply: always for another user, for root when
// it may drop capabilities (CAP_SETPCAP).
bool Permission_Checks_Possible();

// While it lives, the calling thread (the test's) meets permission bits as their owner
// would; the capabilities come back when it ends.
class TPermission_Checks {
public:
    TPermission_Checks();
    ~TPermission_Checks();
    TPermission_Checks(const TPermission_Checks&) = delete;
    TPermission_Checks& operator=(const TPermission_Checks&) = delete;

private:
    bool Dropped = false;
};

// For QProcess::setChildProcessModifier: the program started meets permission bits too
// (the capabilities leave the bounding set, so the program cannot gain them at exec).
void Drop_Permission_Bypass_Before_Exec();

// A summary of every entry under root without following links: path, kind, permission
// bits, and the bytes of a regular file (a digest) or the target of a link. Two equal
// summaries mean nothing under root changed.
QStringList Tree_Summary(const QString& root);
