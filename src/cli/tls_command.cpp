#include "cli/cli_commands.h"
#include "review/config_review.h"

#include "common/terminal_text.h"
#include "lang/lang_strings.h"
#include "params/tls_inspection.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The facts of one item on one line; never a key, password or certificate text.
QString Item_Line(const TTLS_Item& item)
{
    QString line = QString::fromLatin1(TLS_What_Name(item.What));
    // Row 0 means the item has no row to name, so the number is printed only from 1 up.
    if (item.Row > 0)
        line += QStringLiteral(" row %1").arg(item.Row);
    if (item.What == TTLS_What::Known_Certificate && !item.Enabled)
        line += QStringLiteral(" (disabled)");
    line += QStringLiteral(": ");
    // Tested before Present to keep two cases apart: nothing entered at all, and text in which no
    // PEM object could be read.
    if (!item.Has_Text)
        return line + QStringLiteral("empty");
    if (!item.Present)
        return line + QStringLiteral("no readable PEM object");
    QStringList facts;
    // Subject, issuer and validity exist only for certificates. A key that is not encrypted adds
    // nothing here and is described by the Key and Sha256 facts below.
    if (item.What != TTLS_What::Key) {
        facts << QStringLiteral("subject ") + item.Subject << QStringLiteral("issuer ") + item.Issuer
              << QStringLiteral("valid %1 to %2")
                     .arg(TLS_Time_Text(item.Not_Before), TLS_Time_Text(item.Not_After));
    } else if (item.Encrypted) {
        // An empty Key text on an encrypted key is the sign that it was not opened, so whoever
        // fills the item must leave Key empty in that case.
        facts << (item.Key.isEmpty() ? QStringLiteral("encrypted, not opened")
                                     : QStringLiteral("encrypted, opened with the key password"));
    }
    // Goes out exactly as stored, so Key must hold a description and never the key material.
    if (!item.Key.isEmpty())
        facts << item.Key;
    // For a key the hash is that of its public half, and the label says so to keep it from being
    // taken for a certificate's hash.
    if (!item.Sha256.isEmpty())
        facts << (item.What == TTLS_What::Key ? QStringLiteral("public key sha256 ")
                                              : QStringLiteral("sha256 "))
                     + item.Sha256;
    return line + facts.join(QStringLiteral(", "));
}

std::optional<QDateTime> Parse_Inspection_Day(const QString& text)
{
    // The pattern fixes the shape and isValid checks the calendar: 2024-2-3 fails here, while
    // 2024-02-30 matches and is turned down below.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    // The day stands for its first instant in UTC, the same time zone as the current time used
    // when no day is given.
    return QDateTime(day, QTime(0, 0), Qt::UTC);
}

} // namespace

int Run_Tls(const QStringList& arguments, TCli_Streams& streams)
{
    const TParsed_Arguments parsed =
        Parse_Arguments(streams, "tls", arguments, {QStringLiteral("--json")}, {QStringLiteral("--at")});
    if (parsed.Finished)
        return *parsed.Finished;
    if (parsed.Positional.size() != 1)
        return Usage_Error(streams, "tls",
                           parsed.Positional.isEmpty()
                               ? QStringLiteral("missing CONFIG_DIR")
                               : QStringLiteral("only one CONFIG_DIR is inspected at a time"));
    QDateTime at = QDateTime::currentDateTimeUtc();
    const QString day = parsed.Value(QStringLiteral("--at"));
    if (!day.isEmpty()) {
        const std::optional<QDateTime> parsed_day = Parse_Inspection_Day(day);
        if (!parsed_day)
            return Usage_Error(streams, "tls",
                               QStringLiteral("--at takes a day as YYYY-MM-DD, not '%1'").arg(day));
        at = *parsed_day;
    }
    const QString config_dir = QDir::cleanPath(parsed.Positional.first());
    if (!QFileInfo(config_dir).isDir()) {
        streams.Err << "tessara-cli tls: " << QDir::toNativeSeparators(config_dir) << ": no such folder\n";
        return Exit_Failure;
    }
    const TConfig_Paths paths = Config_Paths(config_dir);
    QString error;
    const TTLS_Inspection inspection = Inspect_TLS_Files(paths.Par_Gen, paths.TLS_Known_Cert, at, &error);
    if (!error.isEmpty()) {
        streams.Err << "tessara-cli tls: " << error << '\n';
        return Exit_Failure;
    }

    if (parsed.Has_Flag(QStringLiteral("--json"))) {
        streams.Out << QString::fromUtf8(TLS_Inspection_Json(inspection));
        return Exit_Ok;
    }
    const TLang_Strings lang;
    streams.Out << "TLS " << (inspection.TLS_Enable ? "enabled" : "disabled") << ", only known certificates "
                << (inspection.Known_Only ? "enabled" : "disabled") << ", at " << TLS_Time_Text(at) << '\n';
    for (const TTLS_Item& item : inspection.Items)
        streams.Out << Terminal_Text(Item_Line(item)) << '\n';
    if (inspection.Findings.isEmpty()) {
        streams.Out << "no findings\n";
        return Exit_Ok;
    }
    streams.Out << "findings:\n";
    for (const TTLS_Finding& f : inspection.Findings)
        streams.Out << "  " << Terminal_Text(TLS_Finding_Line(f, inspection, lang)) << '\n';
    return Exit_Ok;
}
