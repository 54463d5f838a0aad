#pragma once

#include "params/par_gen.h"

#include <QFile>
#include <QString>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// A value of the set by its key name, flags as "1"/"0".
inline QString Value_Of(const TPar_Gen& par, const char* name)
{
    for (const TPar_Gen_Key& key : Par_Gen_Keys()) {
        if (std::strcmp(key.Name, name) == 0)
            return key.Text ? par.*key.Text : QString::fromLatin1(par.*key.Flag ? "1" : "0");
    }
    return QStringLiteral("<no such key>");
}

// The permission bits of a file.
inline unsigned File_Mode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return unsigned(st.st_mode & 07777);
}

// Makes a folder unwritable while it lives. Root ignores permission bits, so a root
// test process also takes the identity of "nobody" until the end of the scope; the
// folder's parent must let that identity through (mode 0755).
class TUnwritable_Folder {
public:
    explicit TUnwritable_Folder(const QString& folder)
        : Folder(QFile::encodeName(folder))
    {
        ::chmod(Folder.constData(), 0555);
        if (::geteuid() == 0 && ::seteuid(65534) == 0)
            Dropped = true;
    }
    ~TUnwritable_Folder()
    {
        if (Dropped && ::seteuid(0) != 0)
            std::abort();
        ::chmod(Folder.constData(), 0755);
    }
    TUnwritable_Folder(const TUnwritable_Folder&) = delete;
    TUnwritable_Folder& operator=(const TUnwritable_Folder&) = delete;

private:
    QByteArray Folder;
    bool Dropped = false;
};
