// The commit record of a bank pair as a folder from elsewhere may hold it: any bytes.
// A record that is read gives back its own text, and settling the folder puts in place
// only the temporaries it names over their own targets, and removes the record.
#include "common/file_access.h"
#include "fuzz/fuzz_support.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<std::pair<QString, QString>> renames;
    if (Parse_Commit_Record(text, renames) && Commit_Record_Text(renames) != text)
        __builtin_trap();

    const QString folder = Fuzz_Path("pair");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder + u'/' + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    };
    write(QStringLiteral("bank1.bin"), "old1");
    write(QStringLiteral("bank2.bin"), "old2");
    write(QStringLiteral("ParGen.xml"), "user");
    write(QStringLiteral(".bank1.bin.tessara-save-Ab12Cd"), "new1");
    write(QStringLiteral(".bank2.bin.tessara-save-xY9z0Q"), "new2");
    write(QLatin1String(Commit_Record_Name), text);
    Settle_Folder(folder);

    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (entries.contains(QLatin1String(Commit_Record_Name)))
        __builtin_trap();
    if (Fuzz_Read_File(folder + QStringLiteral("/ParGen.xml")) != "user")
        __builtin_trap();
    for (const char* bank : {"bank1", "bank2"}) {
        const QByteArray bytes = Fuzz_Read_File(folder + u'/' + QLatin1String(bank) + QStringLiteral(".bin"));
        const QByteArray digit(1, bank[4]);
        if (bytes != "old" + digit && bytes != "new" + digit)
            __builtin_trap();
    }
    return 0;
}
