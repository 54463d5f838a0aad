#include "tables/iec61850_variables_file.h"

#include "common/int_reader.h"
#include "lang/lang_strings.h"
#include "tables/table_file.h"
#include "common/value_helpers.h"

namespace {

const QString Yes = QStringLiteral("Y");
const QString No = QStringLiteral("N");

constexpr int Text_Error_Row = 929;
constexpr int Text_Position_Range = 930;
constexpr int Text_Start_Bit = 938;
constexpr int Text_Conversion = 939;
constexpr int Text_Factor = 940;
constexpr int Text_Length_Range = 941;

} // namespace

const QVector<const char*>& IEC61850_Attribute_Names()
{
    static const QVector<const char*> names = {"Enable",   "Name",       "Type",
                                               "Length",   "ReadOnly",   "Position",
                                               "StartBit", "Conversion", "MultiplicationFactor",
                                               "Swap",     "SwapWord",   "Mnemonic"};
    return names;
}

const QStringList& IEC61850_Type_Items()
{
    static const QStringList items = {QStringLiteral("Int"), QStringLiteral("Float"),
                                      IEC61850_Digital_Type()};
    return items;
}

const QStringList& IEC61850_Start_Bit_Items()
{
    static const QStringList items = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                      QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                      QStringLiteral("6"), QStringLiteral("7")};
    return items;
}

const QStringList& IEC61850_Conversion_Items()
{
    static const QStringList items = {QStringLiteral("None"), QStringLiteral("Int to Float"),
                                      QStringLiteral("Float to Int")};
    return items;
}

const QStringList& IEC61850_Factor_Items()
{
    // "None" and a few usual scalings; any other number can be typed.
    static const QStringList items = {QStringLiteral("None"), QStringLiteral("0.001"), QStringLiteral("0.01"),
                                      QStringLiteral("0.1"),  QStringLiteral("10"),    QStringLiteral("100"),
                                      QStringLiteral("1000")};
    return items;
}

QString IEC61850_Digital_Type()
{
    return QStringLiteral("Digital (Bit)");
}

TIEC61850_Variable_Row New_IEC61850_Row()
{
    TIEC61850_Variable_Row row;
    row[IEC61850_Col::Enable] = Yes;
    return row;
}

TIEC61850_Variables_Read Read_IEC61850_Variables(const QString& path, int max_rows)
{
    const TTable_File_Rows file = Read_Table_File(path, IEC61850_Attribute_Names(), max_rows);
    TIEC61850_Variables_Read result;
    result.File_Row_Count = file.File_Row_Count;
    result.Error = file.Error;
    for (const auto& values : file.Rows) {
        TIEC61850_Variable_Row row;
        for (int col = IEC61850_Col::Enable; col < IEC61850_Col::Count; ++col) {
            if (const auto& value = values[col - 1]) {
                row[col] = *value;
                continue;
            }
            if (col == IEC61850_Col::Enable)
                row[col] = Yes;
            else if (col == IEC61850_Col::Read_Only || col == IEC61850_Col::Swap
                     || col == IEC61850_Col::Swap_Word)
                row[col] = No;
        }
        result.Rows << row;
    }
    return result;
}

QVector<TIEC61850_Variable_Row> IEC61850_Form_Rows(const TIEC61850_Variables_Read& file)
{
    QVector<TIEC61850_Variable_Row> rows = file.Rows.mid(0, IEC61850_Table_Rows);
    while (rows.size() < IEC61850_Table_Rows)
        rows << New_IEC61850_Row();
    return rows;
}

TTable_Save_Loss IEC61850_Save_Loss(const TIEC61850_Variables_Read& file)
{
    return Table_Save_Loss(file.File_Row_Count, IEC61850_Used_Rows(IEC61850_Form_Rows(file)),
                           IEC61850_Table_Rows);
}

qsizetype IEC61850_Used_Rows(const QVector<TIEC61850_Variable_Row>& rows)
{
    qsizetype n = 0;
    while (n < rows.size() && !Trim_Blanks(rows[n][IEC61850_Col::Name]).isEmpty())
        ++n;
    return n;
}

QVector<int> IEC61850_Rows_Lost_On_Save(const QVector<TIEC61850_Variable_Row>& rows)
{
    using namespace IEC61850_Col;
    QVector<int> lost;
    for (qsizetype i = IEC61850_Used_Rows(rows); i < rows.size(); ++i) {
        for (int col = Enable; col < Count; ++col) {
            if (col == Enable || col == Read_Only || col == Swap || col == Swap_Word)
                continue;
            if (!Trim_Blanks(rows[i][col]).isEmpty()) {
                lost << int(i + 1);
                break;
            }
        }
    }
    return lost;
}

QString Save_IEC61850_Variables(const QString& path, const QVector<TIEC61850_Variable_Row>& rows)
{
    QVector<QVector<QString>> values;
    const qsizetype used = IEC61850_Used_Rows(rows);
    for (qsizetype i = 0; i < used; ++i)
        values << QVector<QString>(rows[i].Cells.begin() + 1, rows[i].Cells.end());
    return Save_Table_File(path, IEC61850_Variables_Root, IEC61850_Attribute_Names(), values);
}

QString Controllo_Dati(const QVector<TIEC61850_Variable_Row>& rows, const TLang_Strings& lang, int nbyte_in)
{
    const QChar separator = Get_Decimal_Separator();
    const qsizetype used = IEC61850_Used_Rows(rows);
    for (qsizetype i = 0; i < used; ++i) {
        const TIEC61850_Variable_Row& row = rows[i];
        if (Trim_Blanks(row[IEC61850_Col::Enable]) != Yes)
            continue;
        const QString error_row = lang[Text_Error_Row] + QString::number(i + 1);
        const int length = Read_Integer_Or(row[IEC61850_Col::Length], -1);
        if (length < 1 || length > 4)
            return error_row + lang[Text_Length_Range];
        const int position = Read_Integer_Or(row[IEC61850_Col::Position], -1);
        if (position < 0 || position > nbyte_in - 1)
            return error_row + lang[Text_Position_Range] + QString::number(nbyte_in - 1);
        if (row[IEC61850_Col::Type] == IEC61850_Digital_Type()
            && Trim_Blanks(row[IEC61850_Col::Start_Bit]).isEmpty())
            return error_row + lang[Text_Start_Bit];
        if (Trim_Blanks(row[IEC61850_Col::Conversion]).isEmpty())
            return error_row + lang[Text_Conversion];
        const QString factor = row[IEC61850_Col::Multiplication_Factor];
        if (Trim_Blanks(factor).toUpper() != QStringLiteral("NONE") && !Text_To_Float(factor, separator).Ok)
            return error_row + lang[Text_Factor];
    }
    return {};
}
