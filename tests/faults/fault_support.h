#pragma once

#include <QByteArray>
#include <QString>

// A small tmpfs that a test mounts under its own temporary folder, as root. The
// first mount moves the test process into a mount namespace of its own, so nothing
// of it is seen outside and it cannot outlive the process; the destructor unmounts
// all the same. Skip_Reason tells why there is no mount (not root, no permission).
class TScratch_Mount {
public:
    TScratch_Mount(const QString& folder, int size_kb);
    ~TScratch_Mount();
    TScratch_Mount(const TScratch_Mount&) = delete;
    TScratch_Mount& operator=(const TScratch_Mount&) = delete;

    bool Mounted() const { return Is_Mounted; }
    const QString& Skip_Reason() const { return Reason; }
    const QString& Path() const { return Folder; }

    // Makes the file system read-only; false (with errno) when that fails.
    bool Remount_Read_Only();
    // Fills the file system until no byte more fits; returns the bytes written.
    qint64 Fill();

private:
    QString Folder;
    QString Options;
    bool Is_Mounted = false;
    QString Reason;
};

// The names of the entries of a folder (files and folders, hidden ones too), sorted.
QStringList Folder_Entries(const QString& folder);
