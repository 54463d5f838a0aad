#include "cli/cli_commands.h"

#include "compiler/bank_dump.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

int Run_Dump(const QStringList& arguments, TCli_Streams& streams)
{
    const TParsed_Arguments parsed =
        Parse_Arguments(arguments, {QStringLiteral("--json"), QStringLiteral("--show-secrets")}, {});
    if (!parsed.Error.isEmpty())
        return Usage_Error(streams, "dump", parsed.Error);
    if (parsed.Positional.size() != 1)
        return Usage_Error(streams, "dump",
                           parsed.Positional.isEmpty()
                               ? QStringLiteral("missing FILE")
                               : QStringLiteral("only one FILE is decoded at a time"));

    const QString path = parsed.Positional.first();
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        streams.Err << "tessara-cli dump: " << shown << ": " << file.errorString() << '\n';
        return Exit_Failure;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        streams.Err << "tessara-cli dump: " << shown << ": " << file.errorString() << '\n';
        return Exit_Failure;
    }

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
        streams.Out << shown << ":\n" << Dump_To_Text(dump.Root);
    }
    return Exit_Ok;
}
