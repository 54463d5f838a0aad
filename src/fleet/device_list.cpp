#include "fleet/device_list.h"

#include "common/file_access.h"
#include "common/xml_file.h"
#include "lang/lang_strings.h"
#include "session/config_store.h"
#include "tables/table_csv.h"
#include "update/echo_client.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <list>

namespace {

using K = TDevice_Column_Kind;

// A list longer than any plant's fleet is more likely a wrong file.
constexpr int Max_Units = 10000;

const char* const Pem_Suffix = "_File";
const char* const Pem_Keys[] = {"TLS_Server_Key", "TLS_Server_Server_Certificate",
                                "TLS_Server_Root_Certificate"};

const TPar_Gen_Key* Key_Named(const QString& name)
{
    for (const TPar_Gen_Key& key : Par_Gen_Keys()) {
        if (name == QLatin1String(key.Name))
            return &key;
    }
    return nullptr;
}

QVector<TDevice_Column> Make_Columns()
{
    QVector<TDevice_Column> columns;
    columns.append({QStringLiteral("Configuration"), K::Configuration, {}});
    columns.append({QStringLiteral("Address"), K::Address, {}});
    for (const TPar_Gen_Key& key : Par_Gen_Keys())
        columns.append({QString::fromLatin1(key.Name), K::Key, {&key}});
    // The address groups: the text keys <stem>1 to <stem>4, found in the one key table.
    for (const TPar_Gen_Key& key : Par_Gen_Keys()) {
        const QString name = QString::fromLatin1(key.Name);
        if (key.Kind != TPar_Gen_Kind::Text || !name.endsWith(u'1'))
            continue;
        const QString stem = name.chopped(1);
        QVector<const TPar_Gen_Key*> group;
        for (const char digit : {'1', '2', '3', '4'}) {
            const TPar_Gen_Key* byte = Key_Named(stem + QLatin1Char(digit));
            if (byte && byte->Kind == TPar_Gen_Kind::Text)
                group << byte;
        }
        if (group.size() == 4)
            columns.append({stem, K::Octets, group});
    }
    for (const char* name : Pem_Keys)
        columns.append(
            {QLatin1String(name) + QLatin1String(Pem_Suffix), K::Pem_File, {Key_Named(QLatin1String(name))}});
    return columns;
}

// The CSV reader's layout of the columns; the names live as long as the program.
const TCsv_Layout& Device_List_Layout()
{
    static const std::list<QByteArray> names = [] {
        std::list<QByteArray> list;
        for (const TDevice_Column& column : Device_List_Columns())
            list.push_back(column.Name.toLatin1());
        return list;
    }();
    static const TCsv_Layout layout = [] {
        TCsv_Layout l;
        for (const QByteArray& name : names)
            l.Columns << name.constData();
        l.Max_Rows = Max_Units;
        return l;
    }();
    return layout;
}

// Two header columns that set one key: a group beside one of its bytes, a PEM file beside
// its field. Empty when there is none.
QString Overlap_Refusal(const QVector<int>& header)
{
    const QVector<TDevice_Column>& columns = Device_List_Columns();
    for (qsizetype a = 0; a < header.size(); ++a) {
        for (qsizetype b = a + 1; b < header.size(); ++b) {
            const TDevice_Column& first = columns[header[a]];
            const TDevice_Column& second = columns[header[b]];
            for (const TPar_Gen_Key* key : first.Keys) {
                if (second.Keys.contains(key))
                    return QStringLiteral("Line 1: the columns %1 and %2 both set %3")
                        .arg(first.Name, second.Name, QLatin1String(key->Name));
            }
        }
    }
    return {};
}

// "4.5.6.300" as its four numbers; the reason when it is none.
QString Octets(const QString& text, QStringList& bytes)
{
    bytes = text.split(u'.');
    if (bytes.size() != 4)
        return QStringLiteral("'%1' is not a dotted address A.B.C.D").arg(text);
    for (const QString& byte : bytes) {
        bool digits = !byte.isEmpty() && byte.size() <= 3;
        for (const QChar c : byte)
            digits = digits && c >= u'0' && c <= u'9';
        if (!digits)
            return QStringLiteral("'%1' is not a dotted address A.B.C.D").arg(text);
        if (byte.toInt() > 255)
            return QStringLiteral("'%1' in '%2' is not a number 0 to 255").arg(byte, text);
    }
    // Kept as the form stores a byte: decimal without leading zeros.
    for (QString& byte : bytes)
        byte = QString::number(byte.toInt());
    return {};
}

// The text of a PEM file for a field; the reason when there is none.
QString Pem_Text(const QString& folder, const QString& name, QString& text)
{
    const QString path = QDir(folder).filePath(name);
    const TFile_Content file = Read_Regular_File(path, File_Limits::Pem_File);
    const QString shown = QDir::toNativeSeparators(path);
    if (file.Missing)
        return shown + QStringLiteral(": ") + System_Reason(ENOENT);
    if (file.Too_Large)
        return shown + QStringLiteral(": larger than %1 bytes, no PEM file").arg(File_Limits::Pem_File);
    if (!file.Error.isEmpty())
        return file.Error;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8(file.Data);
    if (utf8.hasError())
        return shown + QStringLiteral(": not a text file (not UTF-8)");
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Judged here rather than by the writer, so that the refusal names the list's column.
    if (const qsizetype at = First_Non_Xml_Char(text); at >= 0)
        return shown + QStringLiteral(": ") + Non_Xml_Char_Reason(QFileInfo(path).fileName(), text, at);
    return {};
}

} // namespace

const QVector<TDevice_Column>& Device_List_Columns()
{
    static const QVector<TDevice_Column> columns = Make_Columns();
    return columns;
}

QString Configuration_Name_Refusal(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("the configuration name is empty");
    if (!Is_Plain_Config_Name(name))
        return QStringLiteral("'%1' is not a plain folder name (no '/', '\\' or NUL, not beginning with '.')")
            .arg(name);
    return {};
}

TDevice_List Device_List_From_Csv(const QByteArray& bytes, const QString& folder, const TLang_Strings& lang)
{
    TDevice_List list;
    list.Folder = folder;
    const TCsv_Layout& layout = Device_List_Layout();
    const TCsv_Rows csv = Read_Csv(bytes, layout);
    if (csv.Problem.Kind != TCsv_Problem::None) {
        list.Error = Csv_Problem_Text(csv.Problem, layout, lang);
        return list;
    }
    const int configuration = 0;
    if (!csv.Columns.contains(configuration)) {
        list.Error = QStringLiteral("Line 1: no Configuration column");
        return list;
    }
    if (const QString overlap = Overlap_Refusal(csv.Columns); !overlap.isEmpty()) {
        list.Error = overlap;
        return list;
    }
    for (qsizetype r = 0; r < csv.Rows.size(); ++r) {
        const QVector<std::optional<QString>>& values = csv.Rows[r];
        TDevice_Row row;
        row.Line = csv.Lines.value(r);
        row.Configuration = values[configuration].value_or(QString());
        bool empty = row.Configuration.isEmpty();
        for (const int column : csv.Columns) {
            if (column == configuration)
                continue;
            const QString text = values[column].value_or(QString());
            if (text.isEmpty())
                continue;
            row.Cells.append({column, text});
            empty = false;
        }
        if (!empty)
            list.Rows << row;
    }
    return list;
}

TDevice_List Read_Device_List(const QString& path, const TLang_Strings& lang)
{
    QByteArray bytes;
    TDevice_List list;
    if (QString error = Read_Csv_File_Bytes(path, lang, bytes); !error.isEmpty()) {
        list.Error = error;
        return list;
    }
    const QString folder =
        path == QStringLiteral("-") ? QDir::currentPath() : QFileInfo(path).absoluteDir().path();
    list = Device_List_From_Csv(bytes, folder, lang);
    if (!list.Error.isEmpty())
        list.Error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + list.Error;
    return list;
}

TDevice_Values Device_Row_Values(const TDevice_Row& row, const QString& folder)
{
    TDevice_Values values;
    const QVector<TDevice_Column>& columns = Device_List_Columns();
    const auto refuse = [&](const QString& column, const QString& reason) {
        values.Keys.clear();
        values.Address.reset();
        values.Column = column;
        values.Refusal = reason;
        return values;
    };
    if (const QString refusal = Configuration_Name_Refusal(row.Configuration); !refusal.isEmpty())
        return refuse(QStringLiteral("Configuration"), refusal);
    for (const TDevice_Cell& cell : row.Cells) {
        const TDevice_Column& column = columns[cell.Column];
        switch (column.Kind) {
        case K::Configuration:
            break;
        case K::Address:
            values.Address = Canonical_Device_Address(cell.Text);
            if (!values.Address)
                return refuse(column.Name,
                              QStringLiteral("'%1' is not a device address A.B.C.D (four numbers 0 to 255, "
                                             "the first not 0)")
                                  .arg(cell.Text));
            break;
        case K::Key: {
            const TPar_Gen_Key* key = column.Keys.first();
            if (key->Kind != TPar_Gen_Kind::Text) {
                const bool unread = key->Kind == TPar_Gen_Kind::Unread_Flag;
                if (cell.Text != QStringLiteral("0") && (unread || cell.Text != QStringLiteral("1")))
                    return refuse(
                        column.Name,
                        unread ? QStringLiteral("'%1' is not 0 (the converter has no Wi-Fi)").arg(cell.Text)
                               : QStringLiteral("'%1' is neither 1 nor 0").arg(cell.Text));
            }
            values.Keys.append({key, cell.Text});
            break;
        }
        case K::Octets: {
            QStringList bytes;
            if (const QString reason = Octets(cell.Text, bytes); !reason.isEmpty())
                return refuse(column.Name, reason);
            for (qsizetype n = 0; n < 4; ++n)
                values.Keys.append({column.Keys[n], bytes[n]});
            break;
        }
        case K::Pem_File: {
            QString text;
            if (const QString reason = Pem_Text(folder, cell.Text, text); !reason.isEmpty())
                return refuse(column.Name, reason);
            values.Keys.append({column.Keys.first(), text});
            break;
        }
        }
    }
    return values;
}

void Apply_Device_Values(const TDevice_Values& values, TPar_Gen& par)
{
    for (const auto& [key, text] : values.Keys) {
        if (key->Kind == TPar_Gen_Kind::Text)
            par.*key->Text = text;
        else
            par.*key->Flag = text == QStringLiteral("1");
    }
}
