#include "tables/table_file.h"

#include "common/xml_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

TTable_File_Rows Read_Table_File(const QString& path, std::span<const char* const> attributes, int max_rows)
{
    TTable_File_Rows result;
    pugi::xml_document doc;
    bool missing = false;
    result.Error = Load_Config_Xml_File(path, doc, &missing);
    if (missing || !result.Error.isEmpty())
        return result;
    const pugi::xml_node root = First_Node(doc);
    for (pugi::xml_node row = root.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element)
            continue;
        // Counted before the limit is tested: 12 row elements read with max_rows 10 give 10 Rows
        // but a File_Row_Count of 12, the full count that Table_Save_Loss needs.
        ++result.File_Row_Count;
        if (max_rows >= 0 && result.Rows.size() >= max_rows)
            continue;
        QVector<std::optional<QString>> values;
        values.reserve(qsizetype(attributes.size()));
        for (const char* name : attributes)
            values << Attribute_Text(row, name);
        result.Rows << values;
    }
    return result;
}

QString Save_Table_File(const QString& path, const char* root_name, std::span<const char* const> attributes,
                        const QVector<QVector<QString>>& rows)
{
    // A value the file could not carry is refused before anything is written: saved as a
    // character reference it would make the file unreadable.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype i = 0; i < qsizetype(attributes.size()) && i < rows[r].size(); ++i) {
            if (const qsizetype at = First_Non_Xml_Char(rows[r][i]); at >= 0) {
                const QString field =
                    QStringLiteral("row %1, %2").arg(r + 1).arg(QString::fromLatin1(attributes[i]));
                return QStringLiteral("%1: %2; not written")
                    .arg(QDir::toNativeSeparators(path), Non_Xml_Char_Reason(field, rows[r][i], at));
            }
        }
    }
    pugi::xml_document doc;
    pugi::xml_node root = New_Xml_Document(doc, root_name, true);
    for (const QVector<QString>& values : rows) {
        pugi::xml_node row = root.append_child("row");
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            const QString value = qsizetype(i) < values.size() ? values[qsizetype(i)] : QString();
            row.append_attribute(attributes[i]).set_value(value.toUtf8().constData());
        }
    }
    return Save_Xml_File(path, doc, File_Limits::Configuration_File);
}

QString Row_Numbers_Text(const QVector<int>& rows)
{
    QStringList numbers;
    for (int row : rows)
        numbers << QString::number(row);
    return numbers.join(QStringLiteral(", "));
}

TTable_Save_Loss Table_Save_Loss(int file_rows, qsizetype saved_rows, int table_rows)
{
    TTable_Save_Loss loss;
    loss.File_Rows = file_rows;
    loss.Saved_Rows = int(saved_rows);
    // With 12 file rows, 4 saved and a table of 10, shown is 10: the first empty key is in row 5,
    // 6 rows drop there and 2 lie beyond the table, together the 8 of Lost().
    const int shown = qMin(file_rows, table_rows);
    if (loss.Saved_Rows < shown) {
        loss.First_Empty_Key = loss.Saved_Rows + 1;
        loss.Dropped_At_Empty_Key = shown - loss.Saved_Rows;
    }
    loss.Beyond_Table = qMax(0, file_rows - table_rows);
    return loss;
}
