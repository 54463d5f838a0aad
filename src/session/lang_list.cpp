#include "session/lang_list.h"

#include "common/file_access.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

QStringList Create_Lang_List(const QString& language_dir)
{
    // Files only (no QDir::System: no sockets, pipes or devices); the suffix is matched
    // exactly, since the loader opens <name>.lng as written.
    const QFileInfoList entries =
        QDir(language_dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    QStringList names;
    for (const QFileInfo& info : entries) {
        const QString name = info.fileName();
        if (!name.endsWith(QStringLiteral(".lng")) || !info.isFile())
            continue;
        // Read-only: the owner's write bit is what "chmod a-w" clears, and it holds also
        // for root, who may write any file.
        if (!(info.permissions() & QFileDevice::WriteOwner) || !info.isWritable())
            continue;
        names << name;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

int Lang_Page_Count(int language_count)
{
    return (language_count + Lang_Slots_Per_Page - 1) / Lang_Slots_Per_Page;
}

int Lang_Slots_On_Page(int language_count, int page)
{
    const int n = language_count - (page - 1) * Lang_Slots_Per_Page;
    return std::clamp(n, 0, Lang_Slots_Per_Page);
}

QString Lang_Name_Of(const QString& file_name)
{
    return file_name.left(std::max<qsizetype>(0, file_name.size() - 4));
}

QString Lang_Flag_Picture(const QString& language_dir, const QString& name)
{
    const QString base = language_dir + u'/';
    for (const QString& candidate :
         {base + name + QStringLiteral(".bmp"), base + name + QStringLiteral(".png"),
          base + QStringLiteral("DefaultFlag.bmp"), base + QStringLiteral("DefaultFlag.png")}) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

QByteArray Read_Flag_Picture(const QString& path)
{
    return Read_Regular_File(path, File_Limits::Flag_Picture).Data;
}
