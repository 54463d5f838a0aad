#include "tables/iec61850_variables_file.h"

#include "common/int_reader.h"
#include "common/value_helpers.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "tables/table_file.h"

namespace {

const QString Yes = QStringLiteral("Y");
const QString No = QStringLiteral("N");

} // namespace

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

// The Type list and the Start Bit check both take the text from here. The check compares it
// exactly, so the two must not drift apart.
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

// An error is handed on beside whatever rows came with it; callers have to look at Error
// themselves.
TIEC61850_Variables_Read Read_IEC61850_Variables(const QString& path, int max_rows)
{
    const TTable_File_Rows file = Read_Table_File(path, IEC61850_Variables_Attributes::Names, max_rows);
    TIEC61850_Variables_Read result;
    result.File_Row_Count = file.File_Row_Count;
    result.Error = file.Error;
    for (const auto& values : file.Rows)
        result.Rows << IEC61850_Row_From_Values(values);
    return result;
}

TIEC61850_Variable_Row IEC61850_Row_From_Values(const QVector<std::optional<QString>>& values)
{
    TIEC61850_Variable_Row row;
    for (int col = IEC61850_Col::Enable; col < IEC61850_Col::Count; ++col) {
        // An attribute that is present but empty keeps its empty text; the defaults below serve
        // only a missing one. QVector::value() gives nullopt past the end, so a short list counts
        // as missing attributes too.
        if (const auto& value = values.value(col - 1)) {
            row[col] = *value;
            continue;
        }
        if (col == IEC61850_Col::Enable)
            row[col] = Yes;
        else if (col == IEC61850_Col::Read_Only || col == IEC61850_Col::Swap
                 || col == IEC61850_Col::Swap_Word)
            row[col] = No;
    }
    return row;
}

QVector<TIEC61850_Variable_Row> IEC61850_Form_Rows(const TIEC61850_Variables_Read& file)
{
    // A file of 12 rows gets 38 fresh ones after it; of a file with 60 rows only the first 50
    // stay.
    QVector<TIEC61850_Variable_Row> rows = file.Rows.mid(0, IEC61850_Table_Rows);
    while (rows.size() < IEC61850_Table_Rows)
        rows << New_IEC61850_Row();
    return rows;
}

TTable_Save_Loss IEC61850_Save_Loss(const TIEC61850_Variables_Read& file)
{
    // The used rows are counted on the padded and cut table, because that is what a save would
    // start from, while the file's own row count shows what never reached the table.
    return Table_Save_Loss(file.File_Row_Count, IEC61850_Used_Rows(IEC61850_Form_Rows(file)),
                           IEC61850_Table_Rows);
}

qsizetype IEC61850_Used_Rows(const QVector<TIEC61850_Variable_Row>& rows)
{
    qsizetype n = 0;
    // Names "A", "B", "", "D" give 2: the row of "D" does not count, although it is named.
    while (n < rows.size() && !Trim_Blanks(rows[n][IEC61850_Col::Name]).isEmpty())
        ++n;
    return n;
}

QVector<int> IEC61850_Rows_Lost_On_Save(const QVector<TIEC61850_Variable_Row>& rows)
{
    using namespace IEC61850_Col;
    QVector<int> lost;
    // With two used rows, a third that has only a Length and a named fourth, the result is 3 and
    // 4. Wholly blank rows in between are passed over.
    for (qsizetype i = IEC61850_Used_Rows(rows); i < rows.size(); ++i) {
        for (int col = Enable; col < Count; ++col) {
            // A fresh row already carries "Y" in Enable, so counting the check boxes would report
            // every unused row as lost.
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

std::vector<TCompile_Finding> IEC61850_Compile_Findings(const QVector<TIEC61850_Variable_Row>& rows)
{
    std::vector<TCompile_Finding> findings;
    const qsizetype used = IEC61850_Used_Rows(rows);
    for (qsizetype i = 0; i < used; ++i) {
        const TIEC61850_Variable_Row& row = rows[i];
        const int r = int(i + 1);
        const QString& enable = row[IEC61850_Col::Enable];
        if (!Enable_Is_Plain(enable)) {
            TCompile_Finding f;
            f.Kind = TCompile_Finding::TKind::Enable_Unclear;
            f.File = TCompile_File::Variables;
            f.Row = r;
            f.Value = enable;
            findings.push_back(std::move(f));
        } else if (enable == Yes) {
            Add_Byte_Text_Findings(findings, TCompile_File::Variables, r, "Name", row[IEC61850_Col::Name], -1,
                                   false);
        }
    }
    return findings;
}

QString Save_IEC61850_Variables(const QString& path, const QVector<TIEC61850_Variable_Row>& rows)
{
    QVector<QVector<QString>> values;
    const qsizetype used = IEC61850_Used_Rows(rows);
    // Cell 0 is left out so that the values line up with the attribute names, which start at
    // Enable.
    for (qsizetype i = 0; i < used; ++i)
        values << QVector<QString>(rows[i].Cells.begin() + 1, rows[i].Cells.end());
    return Save_Table_File(path, IEC61850_Variables_Root, IEC61850_Variables_Attributes::Names, values);
}

std::optional<TIEC61850_Refusal> IEC61850_First_Refusal(const QVector<TIEC61850_Variable_Row>& rows,
                                                        const TLang_Strings& lang, int nbyte_in)
{
    using namespace IEC61850_Col;
    const QChar separator = Get_Decimal_Separator();
    const qsizetype used = IEC61850_Used_Rows(rows);
    for (qsizetype i = 0; i < used; ++i) {
        const TIEC61850_Variable_Row& row = rows[i];
        if (Trim_Blanks(row[Enable]) != Yes)
            continue;
        const int r = int(i + 1);
        const QString error_row = lang[Txt::Vars_Error_Row] + QString::number(r);
        const int length = Read_Integer_Or(row[Length], -1);
        if (length < 1 || length > 4)
            return TIEC61850_Refusal{error_row + lang[Txt::Vars_Length_Range], r, Length};
        const int position = Read_Integer_Or(row[Position], -1);
        if (position < 0 || position > nbyte_in - 1)
            return TIEC61850_Refusal{
                error_row + lang[Txt::Vars_Position_Range] + QString::number(nbyte_in - 1), r, Position};
        if (row[Type] == IEC61850_Digital_Type() && Trim_Blanks(row[Start_Bit]).isEmpty())
            return TIEC61850_Refusal{error_row + lang[Txt::Vars_Start_Bit_Missing], r, Start_Bit};
        if (Trim_Blanks(row[Conversion]).isEmpty())
            return TIEC61850_Refusal{error_row + lang[Txt::Vars_Conversion_Missing], r, Conversion};
        const QString factor = row[Multiplication_Factor];
        if (Trim_Blanks(factor).toUpper() != QStringLiteral("NONE") && !Text_To_Float(factor, separator).Ok)
            return TIEC61850_Refusal{error_row + lang[Txt::Vars_Factor_Not_Float], r, Multiplication_Factor};
    }
    return std::nullopt;
}

QString Controllo_Dati(const QVector<TIEC61850_Variable_Row>& rows, const TLang_Strings& lang, int nbyte_in)
{
    const std::optional<TIEC61850_Refusal> refusal = IEC61850_First_Refusal(rows, lang, nbyte_in);
    return refusal ? refusal->Message : QString();
}
