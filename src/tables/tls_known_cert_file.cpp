#include "tables/tls_known_cert_file.h"

#include "common/file_access.h"
#include "common/table_attributes.h"
#include "common/value_helpers.h"
#include "common/xml_file.h"
#include "tables/table_file.h"

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>

namespace {

namespace A = TLS_Known_Cert_Attributes;

// A PEM certificate is a few kilobytes; anything far larger is not one.
constexpr qint64 Max_Pem_File_Size = File_Limits::Pem_File;

const QString Begin_Line = QStringLiteral("-----BEGIN CERTIFICATE-----");
const QString End_Line = QStringLiteral("-----END CERTIFICATE-----");

} // namespace

TTLS_Known_Cert_Read Read_TLS_Known_Cert(const QString& path, int max_rows)
{
    const TTable_File_Rows file = Read_Table_File(path, A::Names, max_rows);
    TTLS_Known_Cert_Read result;
    result.File_Row_Count = file.File_Row_Count;
    result.Error = file.Error;
    for (const auto& values : file.Rows)
        result.Rows << TLS_Known_Cert_Row_From_Values(values);
    return result;
}

TTLS_Known_Cert_Row TLS_Known_Cert_Row_From_Values(const QVector<std::optional<QString>>& values)
{
    TTLS_Known_Cert_Row row;
    // The indexes 0, 1 and 2 must match the order of A::Names and of the list built in
    // TLS_Known_Cert_Values. QVector::value() gives nullopt past the end, so a short row reads
    // like one with missing attributes.
    row.Enable = values.value(0).value_or(QString()) != QStringLiteral("N");
    row.Certificate = values.value(1).value_or(QString());
    row.Mnemonic = values.value(2).value_or(QString());
    return row;
}

QVector<TTLS_Known_Cert_Row> TLS_Known_Cert_Form_Rows(const TTLS_Known_Cert_Read& file)
{
    // mid() cuts to the table size and resize() fills up with default rows, so callers can index
    // every table row without a check, even when the file gave none.
    QVector<TTLS_Known_Cert_Row> rows = file.Rows.mid(0, TLS_Known_Cert_Table_Rows);
    rows.resize(TLS_Known_Cert_Table_Rows);
    return rows;
}

TTable_Save_Loss TLS_Known_Cert_Save_Loss(const TTLS_Known_Cert_Read& file)
{
    // Counts on the form's rows and not on file.Rows, so that rows past the table are not taken
    // for saved ones.
    return Table_Save_Loss(file.File_Row_Count, TLS_Known_Cert_Used_Rows(TLS_Known_Cert_Form_Rows(file)),
                           TLS_Known_Cert_Table_Rows);
}

qsizetype TLS_Known_Cert_Used_Rows(const QVector<TTLS_Known_Cert_Row>& rows)
{
    qsizetype n = 0;
    // Rows 1 and 3 filled with row 2 blank give 1: a filled row after the gap does not count.
    while (n < rows.size() && !Trim_Blanks(rows[n].Certificate).isEmpty())
        ++n;
    return n;
}

QVector<int> TLS_Known_Cert_Rows_Lost_On_Save(const QVector<TTLS_Known_Cert_Row>& rows)
{
    QVector<int> lost;
    // Starts behind the rows that are kept. A blank Certificate with a Mnemonic beside it is
    // reported too, because that text would be lost.
    for (qsizetype i = TLS_Known_Cert_Used_Rows(rows); i < rows.size(); ++i) {
        if (!Trim_Blanks(rows[i].Certificate).isEmpty() || !Trim_Blanks(rows[i].Mnemonic).isEmpty())
            lost << int(i + 1);
    }
    return lost;
}

QVector<QVector<QString>> TLS_Known_Cert_Values(const QVector<TTLS_Known_Cert_Row>& rows)
{
    QVector<QVector<QString>> values;
    const qsizetype used = TLS_Known_Cert_Used_Rows(rows);
    for (qsizetype i = 0; i < used; ++i) {
        const TTLS_Known_Cert_Row& row = rows[i];
        values << QVector<QString>{row.Enable ? QStringLiteral("Y") : QStringLiteral("N"), row.Certificate,
                                   row.Mnemonic};
    }
    return values;
}

QString Save_TLS_Known_Cert(const QString& path, const QVector<TTLS_Known_Cert_Row>& rows)
{
    return Save_Table_File(path, TLS_Known_Cert_Root, A::Names, TLS_Known_Cert_Values(rows));
}

TPem_Certificate Extract_Pem_Certificate(const QByteArray& data)
{
    // The decoder object is needed for hasError(): bytes that are not valid UTF-8 are refused here
    // instead of being replaced silently.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(data);
    if (decoder.hasError())
        return {};
    QStringList block;
    bool inside = false;
    for (QString line : text.split(u'\n')) {
        // Trimming also removes the carriage return of CRLF files, which the control character
        // test below would otherwise reject.
        line = line.trimmed();
        if (!inside) {
            if (line == Begin_Line) {
                inside = true;
                block << line;
            }
            continue;
        }
        if (line.isEmpty())
            continue;
        // A certificate is printable text; a control character (a zero byte above all)
        // or anything else the table file cannot hold means this is no certificate file.
        if (std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x20; })
            || First_Non_Xml_Char(line) >= 0)
            break;
        block << line;
        if (line == End_Line)
            return {TPem_Certificate::Ok, block.join(u'\n'), {}};
        if (line.startsWith(QStringLiteral("-----")))
            break; // another block begins before this one ended
    }
    // Also reached when the text ends without an END line. The default Status is No_Certificate,
    // so a block that is cut off is never returned in part.
    return {};
}

TPem_Certificate Read_Pem_Certificate(const QString& path)
{
    const TFile_Content file = Read_Regular_File(path, Max_Pem_File_Size);
    // A file of that size holds no certificate of the kind the table takes.
    if (file.Too_Large)
        return {};
    if (!file.Ok())
        return {TPem_Certificate::Unreadable, {}, file.Missing ? System_Reason(ENOENT) : file.Reason};
    return Extract_Pem_Certificate(file.Data);
}
