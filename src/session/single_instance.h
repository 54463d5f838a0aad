#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;
struct TApp_State;

// One configurator per program folder: two of them on one AppDir would overwrite each
// other's settings and configurations. The first one holds a lock on a file in AppDir
// (".tessara-instance.lock", released by the system however the program ends) and
// listens on a local socket named after AppDir, through which a later start asks it to
// come to the front. The socket is a plain Unix socket in the temporary folder, so the
// program needs no network library for it.
class TSingle_Instance : public QObject {
    Q_OBJECT

public:
    explicit TSingle_Instance(const QString& app_dir, QObject* parent = nullptr);
    ~TSingle_Instance() override;

    // False when another configurator already runs on this AppDir. A folder where no
    // lock can be taken does not keep the program from running.
    bool Is_First() const { return First; }

    // First instance: on_request runs (on the interface thread) whenever a later start
    // asks for the window.
    void Listen(std::function<void()> on_request);

    // Later instance: asks the first one to show its window; false when it cannot be
    // reached within timeout_ms.
    bool Ask_First_To_Show(int timeout_ms = 2000) const;

    static QString Lock_File_Path(const QString& app_dir);
    static QString Server_Name(const QString& app_dir);
    // Where the socket of Server_Name lies: in the temporary folder.
    static QString Socket_Path(const QString& app_dir);

private:
    void Accept_Connections();

    QString App_Dir;
    int Lock_Fd = -1;
    bool First = true;
    int Server_Fd = -1;
    QByteArray Server_Path; // the socket file this instance made; removed when it ends
    QSocketNotifier* Server_Notifier = nullptr;
    std::function<void()> On_Request;
};

// A later start on the same AppDir: asks the first configurator to show its window and
// tells the user (in the language of the settings) that it is already running.
void Tell_Already_Running(TApp_State& app, const TSingle_Instance& instance);
