#include "cli/cli_commands.h"

#include "common/file_access.h"
#include "common/terminal_text.h"
#include "compiler/bank_compiler.h"
#include "compiler/bank_dump.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>

int Run_Dump(const QStringList& arguments, TCli_Streams& streams)
{
    const TParsed_Arguments parsed = Parse_Arguments(
        streams, "dump", arguments, {QStringLiteral("--json"), QStringLiteral("--show-secrets")}, {});
    if (parsed.Finished)
        return *parsed.Finished;
    if (parsed.Positional.size() != 1)
        return Usage_Error(streams, "dump",
                           parsed.Positional.isEmpty()
                               ? QStringLiteral("missing FILE")
                               : QStringLiteral("only one FILE is decoded at a time"));

    const QString path = parsed.Positional.first();
    const QString shown = QDir::toNativeSeparators(path);
    // No bank is larger than the device's second bank region: a larger file is refused
    // before it is read.
    const TFile_Content file =
        Read_Regular_File(path, qint64(qMax(Parameter_Block::Size, Bank2_Layout::Capacity)));
    if (!file.Ok()) {
        streams.Err << "tessara-cli dump: "
                    << (file.Missing ? shown + QStringLiteral(": ") + System_Reason(ENOENT) : file.Error)
                    << '\n';
        return Exit_Failure;
    }
    const QByteArray& data = file.Data;

    TDump_Options options;
    options.Show_Secrets = parsed.Has_Flag(QStringLiteral("--show-secrets"));
    const TBank_Dump dump = Decode_Bank(data, options);
    if (dump.Kind == TBank_Dump::TKind::None) {
        streams.Err << "tessara-cli dump: " << shown << ": neither bank1.bin nor bank2.bin (" << data.size()
                    << " bytes)\n";
        return Exit_Failure;
    }
    if (parsed.Has_Flag(QStringLiteral("--json"))) {
        streams.Out << QString::fromUtf8(
            QJsonDocument(Dump_To_Json(dump.Root).toObject()).toJson(QJsonDocument::Indented));
    } else {
        streams.Out << Terminal_Text(shown) << ":\n" << Dump_To_Text(dump.Root);
    }
    return Exit_Ok;
}
