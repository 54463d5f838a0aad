// The update history as a configuration from elsewhere may hold it: any bytes. Every
// line is a record or names its problem; a record read gives back its own line when
// written again; and the next append after any history is a whole record chained to
// the line before it.
#include "fuzz/fuzz_support.h"
#include "update/update_record.h"

#include <QCryptographicHash>
#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const THistory_Read read = Parse_Update_History(bytes);
    for (const THistory_Line& line : read.Lines) {
        if (line.Record.has_value() == !line.Problem.isEmpty())
            __builtin_trap();
        if (line.Record) {
            const QByteArray again = Update_Record_Line(*line.Record);
            const std::optional<TUpdate_Record> back = Parse_Update_Record(again);
            if (!back || Update_Record_Line(*back) != again)
                __builtin_trap();
        }
    }

    const QString project = Fuzz_Path("project");
    QDir(project).removeRecursively();
    QDir().mkpath(project + QStringLiteral("/bin/sent"));
    QFile file(Update_History_Path(project));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    TUpdate_Record record;
    record.Result = QLatin1String(Update_Result::Refused);
    if (!Append_Update_Record(project, record).isEmpty())
        __builtin_trap();
    const THistory_Read after = Read_Update_History(project);
    if (!after.Error.isEmpty() || after.Lines.size() != read.Lines.size() + 1)
        __builtin_trap();
    const THistory_Line& last = after.Lines.back();
    if (!last.Record || last.Record->Seq != int(after.Lines.size()))
        __builtin_trap();
    const QString prev =
        after.Lines.size() == 1
            ? QLatin1String(Update_History_First_Prev)
            : QString::fromLatin1(
                QCryptographicHash::hash(after.Lines[after.Lines.size() - 2].Text, QCryptographicHash::Sha256)
                    .toHex());
    if (last.Record->Prev != prev)
        __builtin_trap();
    Verify_Update_History(project);
    return 0;
}
