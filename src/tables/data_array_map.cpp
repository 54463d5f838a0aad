#include "tables/data_array_map.h"

#include "common/value_helpers.h"
#include "compiler/bank_compiler.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"

#include <QHash>
#include <algorithm>
#include <numeric>

using namespace Data_Array;

namespace {

// Union-find over the variables, to gather the ones that collide into one problem.
class TGroups {
public:
    // Each variable starts as the root of its own group.
    explicit TGroups(std::size_t n)
        : Parent(n)
    {
        std::iota(Parent.begin(), Parent.end(), 0);
    }
    // Returns the root of i's group. On the way it links each visited entry to its grandparent,
    // which shortens the path for later calls.
    int Find(int i)
    {
        while (Parent[std::size_t(i)] != i) {
            Parent[std::size_t(i)] = Parent[std::size_t(Parent[std::size_t(i)])];
            i = Parent[std::size_t(i)];
        }
        return i;
    }
    // The smaller index becomes the root, so a root is the lowest member of its group: joining 4
    // with 2 and then 7 with 4 leaves 2 as the root of all three.
    void Join(int a, int b)
    {
        a = Find(a);
        b = Find(b);
        if (a != b)
            Parent[std::size_t(std::max(a, b))] = std::min(a, b);
    }

private:
    std::vector<int> Parent;
};

// Expects the bytes in ascending order without repeats, as only the last run is looked at: 3, 4, 7
// gives the runs 3-4 and 7-7.
void Add_Byte(std::vector<std::pair<int64_t, int64_t>>& runs, int64_t byte)
{
    if (!runs.empty() && runs.back().second + 1 == byte)
        runs.back().second = byte;
    else
        runs.emplace_back(byte, byte);
}

// Three items become "2, 5", the translated joining word and "9". That word is inserted as it
// stands, with no blanks added around it. An empty list gives an empty text.
QString Number_List(const QStringList& items, const TLang_Strings& lang)
{
    if (items.size() <= 1)
        return items.value(0);
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + lang[Txt::Vars_Map_And]
           + items.last();
}

// Returns the text with its surrounding quotes. Control characters without a short escape are
// written with four hex digits, for example 001f for code 31; other characters stay as UTF-8.
QByteArray Json_String(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return (out + u'"').toUtf8();
}

// These words are part of the JSON output and do not follow the interface language.
const char* Kind_Name(TMap_Problem_Kind kind)
{
    switch (kind) {
    case TMap_Problem_Kind::Overlap:
        return "overlap";
    case TMap_Problem_Kind::Past_End:
        return "past_end";
    case TMap_Problem_Kind::Duplicate_Name:
        return "duplicate_name";
    }
    return "";
}

} // namespace

// Expands the runs into single bytes. Bytes inside the array are all listed, but at most
// Past_End_Shown beyond it, because a variable with a huge length would otherwise produce a list
// just as huge.
std::vector<int64_t> TMap_Problem::Byte_List() const
{
    std::vector<int64_t> bytes;
    int past_end = 0;
    for (const auto& [first, last] : Bytes) {
        for (int64_t b = first; b <= last; ++b) {
            if (b >= Size && ++past_end > Past_End_Shown)
                return bytes;
            bytes.push_back(b);
        }
    }
    return bytes;
}

// The result points into User_List, so it is valid only while the map lives and that list is
// unchanged. A cell out of range, or a map not yet analysed, has no users.
std::span<const int> TData_Array_Map::Users(int cell) const
{
    if (cell < 0 || cell >= Cells || User_Start.empty())
        return {};
    // The users of a cell lie between its own start and the start of the next cell, which is why
    // User_Start has one entry more than there are cells.
    const std::size_t begin = User_Start[std::size_t(cell)];
    const std::size_t end = User_Start[std::size_t(cell) + 1];
    return std::span<const int>(User_List.data() + begin, end - begin);
}

// Gives indices into Problems, in the order of that list; one row can appear in several problems.
std::vector<int> TData_Array_Map::Problems_Of_Row(int row) const
{
    std::vector<int> found;
    for (std::size_t p = 0; p < Problems.size(); ++p) {
        if (Problems[p].Rows.contains(row))
            found.push_back(int(p));
    }
    return found;
}

TData_Array_Map Analyse_Data_Array(const std::vector<TMap_Input>& inputs)
{
    TData_Array_Map map;
    const std::size_t n = inputs.size();
    map.Variables.reserve(n);
    for (const TMap_Input& input : inputs) {
        TMap_Variable v;
        v.Row = input.Row;
        v.Name = input.Name;
        const TVariable_Place& place = input.Place;
        if (place.Data_Type == Data_Type_Bit) {
            // A start bit beyond 7 counts on into the following bytes.
            v.First = v.Last = int64_t(place.Position) + int64_t(place.Start_Bit / 8);
            // Position 10 with start bit 13 lands on byte 11, bit 5.
            v.Bit = int(place.Start_Bit % 8);
        } else {
            v.First = int64_t(place.Position);
            // Length 0 puts Last one below First, an empty range that the loops over cells skip.
            v.Last = v.First + int64_t(place.Length) - 1;
        }
        map.Variables.push_back(std::move(v));
    }

    // Who uses each cell, as one list per cell (counted first, then filled).
    const auto shown_range = [](const TMap_Variable& v) {
        // Only the part within the shown cells is kept. A variable starting beyond them gets a
        // last below its first and so enters no cell.
        const int64_t last = std::min<int64_t>(v.Last, Cells - 1);
        return std::pair<int64_t, int64_t>(v.First, last);
    };
    // The count for cell b is gathered at b + 1, so that the running sum turns it into start
    // offsets in place: counts 2, 0, 1 become 0, 2, 2, 3.
    map.User_Start.assign(Cells + 1, 0);
    for (const TMap_Variable& v : map.Variables) {
        const auto [first, last] = shown_range(v);
        for (int64_t b = first; b <= last; ++b)
            ++map.User_Start[std::size_t(b) + 1];
    }
    for (int b = 0; b < Cells; ++b)
        map.User_Start[std::size_t(b) + 1] += map.User_Start[std::size_t(b)];
    map.User_List.resize(map.User_Start[Cells]);
    {
        // A copy of the offsets serves as the next free place of each cell, leaving User_Start
        // intact. Filling in variable order keeps each cell's users in ascending order.
        std::vector<std::size_t> next(map.User_Start.begin(), map.User_Start.end() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            const auto [first, last] = shown_range(map.Variables[i]);
            for (int64_t b = first; b <= last; ++b)
                map.User_List[next[std::size_t(b)]++] = int(i);
        }
    }
    // The cells run upwards, so the last assignment is for the highest used cell beyond the array.
    // If none is used, Shown_Cells keeps its initial value.
    for (int b = Size; b < Cells; ++b) {
        if (!map.Users(b).empty())
            map.Shown_Cells = b + 1;
    }

    // Collisions inside the array: a byte variable with anything else on its byte, or
    // two bit variables on the same bit.
    map.Whole_Conflict.assign(Size, false);
    map.Bit_Conflict.assign(Size, 0);
    TGroups groups(n);
    std::vector<bool> involved(n, false);
    // The first colliding variable of each byte, or -1 where nothing collides.
    std::vector<int> representative(Size, -1);
    for (int b = 0; b < Size; ++b) {
        const std::span<const int> users = map.Users(b);
        if (!users.empty())
            ++map.Used_Bytes;
        if (users.size() < 2)
            continue;
        bool byte_user = false;
        int bit_count[8] = {};
        for (const int i : users) {
            const TMap_Variable& v = map.Variables[std::size_t(i)];
            if (v.Is_Bit())
                ++bit_count[v.Bit];
            else
                byte_user = true;
        }
        // One bit is set for each bit number used more than once: two variables on bit 3 and one
        // on bit 5 give 8.
        uint8_t shared_bits = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (bit_count[bit] > 1)
                shared_bits |= uint8_t(1u << bit);
        }
        if (!byte_user && !shared_bits)
            continue;
        map.Whole_Conflict[std::size_t(b)] = byte_user;
        // A byte variable makes the whole byte conflict, so the single bits are not marked as
        // well.
        map.Bit_Conflict[std::size_t(b)] = byte_user ? 0 : shared_bits;
        for (const int i : users) {
            const TMap_Variable& v = map.Variables[std::size_t(i)];
            // A bit variable alone on its bit takes no part in the collision of others on the same
            // byte.
            if (!byte_user && !(shared_bits & (1u << v.Bit)))
                continue;
            involved[std::size_t(i)] = true;
            // Colliding users are joined to the first one on the byte, so chains merge: if A meets
            // B on byte 4 and B meets C on byte 9, all three form one problem. Two pairs on
            // different bits of one byte are joined too.
            if (representative[std::size_t(b)] < 0)
                representative[std::size_t(b)] = i;
            else
                groups.Join(representative[std::size_t(b)], i);
        }
    }

    std::vector<TMap_Problem> overlaps;
    std::vector<int> overlap_of(n, -1);
    // Finds or creates the problem of a variable's group. It may be used only after the last Join,
    // since a later one could change the root it is filed under. The reference holds only until
    // the next call, which can grow the vector.
    const auto overlap_for = [&](int i) -> TMap_Problem& {
        const int root = groups.Find(i);
        if (overlap_of[std::size_t(root)] < 0) {
            overlap_of[std::size_t(root)] = int(overlaps.size());
            overlaps.push_back({TMap_Problem_Kind::Overlap, {}, {}, {}});
        }
        return overlaps[std::size_t(overlap_of[std::size_t(root)])];
    };
    // Going through the bytes in ascending order is what lets Add_Byte merge neighbours into runs.
    for (int b = 0; b < Size; ++b) {
        if (representative[std::size_t(b)] >= 0)
            Add_Byte(overlap_for(representative[std::size_t(b)]).Bytes, b);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (involved[i])
            overlap_for(int(i)).Rows << map.Variables[i].Row;
    }
    // Rows come in ascending order from the table and the file; sort only otherwise.
    const auto sort_rows = [](QVector<int>& rows) {
        if (!std::is_sorted(rows.begin(), rows.end()))
            std::sort(rows.begin(), rows.end());
    };
    for (TMap_Problem& p : overlaps) {
        sort_rows(p.Rows);
        map.Problems.push_back(std::move(p));
    }

    for (const TMap_Variable& v : map.Variables) {
        if (!v.Occupies() || v.Last < Size)
            continue;
        TMap_Problem p{TMap_Problem_Kind::Past_End, {v.Row}, {}, {}};
        // Only the part beyond the array is reported: a variable of length 4 starting at Size - 2
        // gives Size to Size + 1.
        p.Bytes.emplace_back(std::max<int64_t>(v.First, Size), v.Last);
        map.Problems.push_back(std::move(p));
    }

    // Names by group: one hash lookup per variable, rows gathered only for the names
    // that come more than once. A nameless variable has no name to share.
    QHash<QString, int> group_ids;
    group_ids.reserve(qsizetype(n));
    std::vector<int> group_of(n, -1);
    std::vector<int> group_size;
    for (std::size_t i = 0; i < n; ++i) {
        const QString name = Trim_Blanks(map.Variables[i].Name);
        if (name.isEmpty())
            continue;
        // A missing key is inserted with 0, so ids are stored one higher than the group index: the
        // third distinct name gets id 3 and group 2.
        int& id = group_ids[name]; // 0: new name
        if (id == 0) {
            group_size.push_back(0);
            id = int(group_size.size());
        }
        group_of[i] = id - 1;
        ++group_size[std::size_t(id - 1)];
    }
    // The sizes are complete only after the first pass, so a second one is needed to collect rows
    // for repeated names alone.
    std::vector<int> problem_of_group(group_size.size(), -1);
    std::vector<TMap_Problem> duplicates;
    for (std::size_t i = 0; i < n; ++i) {
        const int group = group_of[i];
        if (group < 0 || group_size[std::size_t(group)] < 2)
            continue;
        int& p = problem_of_group[std::size_t(group)];
        if (p < 0) {
            // The problem is created at the first row of its name, and its index is kept through
            // the reference for the rows that follow.
            p = int(duplicates.size());
            duplicates.push_back(
                {TMap_Problem_Kind::Duplicate_Name, {}, {}, Trim_Blanks(map.Variables[i].Name)});
        }
        duplicates[std::size_t(p)].Rows << map.Variables[i].Row;
    }
    for (TMap_Problem& p : duplicates) {
        sort_rows(p.Rows);
        map.Problems.push_back(std::move(p));
    }

    // Problems are ordered by kind, in the order of the enumeration, then by lowest row. Reading
    // front() relies on each problem having at least one row and on its rows being sorted already.
    std::stable_sort(map.Problems.begin(), map.Problems.end(),
                     [](const TMap_Problem& a, const TMap_Problem& b) {
                         if (a.Kind != b.Kind)
                             return a.Kind < b.Kind;
                         return a.Rows.front() < b.Rows.front();
                     });
    return map;
}

std::vector<TMap_Input> Map_Inputs_From_Table(const QVector<TIEC61850_Variable_Row>& rows)
{
    std::vector<TMap_Input> inputs;
    const qsizetype used = IEC61850_Used_Rows(rows);
    for (qsizetype r = 0; r < used; ++r) {
        const TIEC61850_Variable_Row& row = rows[r];
        // Saving writes the cells unchanged, and the compile takes exactly "Y".
        if (row[IEC61850_Col::Enable] != QStringLiteral("Y"))
            continue;
        // The converted texts are kept in variables because constData points into them and they
        // must outlive the call below.
        const QByteArray type = row[IEC61850_Col::Type].toUtf8();
        const QByteArray length = row[IEC61850_Col::Length].toUtf8();
        const QByteArray position = row[IEC61850_Col::Position].toUtf8();
        const QByteArray start_bit = row[IEC61850_Col::Start_Bit].toUtf8();
        // Row numbers count from 1, while r counts from 0. Disabled rows are skipped but still
        // counted, so the number matches the place in the table.
        inputs.push_back({int(r + 1), row[IEC61850_Col::Name],
                          Read_Variable_Place(type.constData(), length.constData(), position.constData(),
                                              start_bit.constData())});
    }
    return inputs;
}

TData_Array_Map_Read Read_Data_Array_Map(const QString& variables_path)
{
    TData_Array_Map_Read read;
    TBank_Compiler compiler;
    // The decimal separator only matters for the factors, which the map does not show.
    read.Error = compiler.Load_IEC61850_Variables(variables_path, u'.');
    if (!read.Error.isEmpty())
        return read;
    const std::vector<TIEC61850_Var>& variables = compiler.IEC61850.Variables;
    std::vector<TMap_Input> inputs;
    inputs.reserve(variables.size());
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const TIEC61850_Var& v = variables[i];
        TVariable_Place place;
        place.Data_Type = v.Data_Type;
        place.Position = v.Position;
        place.Start_Bit = v.Start_Bit;
        place.Length = v.Length;
        // The name as the bank carries it, one byte a character: what the device tells apart.
        const std::string_view name = compiler.IEC61850.Name(v);
        inputs.push_back({int(compiler.Variable_Rows[i]),
                          QString::fromLatin1(name.data(), qsizetype(name.size())), place});
    }
    read.Map = Analyse_Data_Array(inputs);
    return read;
}

QString Map_Problem_Text(const TMap_Problem& problem, const TLang_Strings& lang)
{
    QStringList rows;
    for (const int row : problem.Rows)
        rows << QString::number(row);
    QStringList runs;
    int64_t byte_count = 0;
    for (const auto& [first, last] : problem.Bytes) {
        // A run of one byte is written as "5", a longer one as "5-8".
        runs << (first == last ? QString::number(first)
                               : QString::number(first) + u'-' + QString::number(last));
        byte_count += last - first + 1;
    }
    // Singular or plural follows the number of bytes, not of runs: the single run 5-8 counts as 4
    // bytes.
    const QString bytes = (byte_count == 1 ? lang[Txt::Vars_Map_One_Byte] : lang[Txt::Vars_Map_Bytes])
                              .arg(Number_List(runs, lang));
    switch (problem.Kind) {
    case TMap_Problem_Kind::Overlap:
        return lang[Txt::Vars_Map_Overlap].arg(Number_List(rows, lang), bytes);
    case TMap_Problem_Kind::Past_End:
        return lang[Txt::Vars_Map_Past_End].arg(Number_List(rows, lang), bytes);
    case TMap_Problem_Kind::Duplicate_Name:
        // Both values are passed in one arg call, so a name that itself contains "%1" is not taken
        // for a placeholder.
        return lang[Txt::Vars_Map_Same_Name].arg(Number_List(rows, lang), problem.Name);
    }
    return {};
}

// Writes the JSON by hand with fixed indentation. The names go through Json_String; the other
// values are numbers, null or fixed words, which need no escaping.
QByteArray Data_Array_Map_Json(const TData_Array_Map& map)
{
    QByteArray out = "{\n  \"size\": " + QByteArray::number(Size)
                     + ",\n  \"used_bytes\": " + QByteArray::number(map.Used_Bytes) + ",\n  \"variables\": [";
    for (std::size_t i = 0; i < map.Variables.size(); ++i) {
        const TMap_Variable& v = map.Variables[i];
        // The comma is written before each element except the first, so none is left after the
        // last one.
        out += i ? ",\n    " : "\n    ";
        out += "{\"row\": " + QByteArray::number(v.Row) + ", \"name\": " + Json_String(v.Name)
               + ", \"first\": " + QByteArray::number(v.First) + ", \"last\": " + QByteArray::number(v.Last)
               + ", \"bit\": " + (v.Is_Bit() ? QByteArray::number(v.Bit) : QByteArray("null")) + "}";
    }
    // An empty list is closed on the same line, a filled one on a line of its own.
    out += map.Variables.empty() ? "],\n  \"problems\": [" : "\n  ],\n  \"problems\": [";
    for (std::size_t p = 0; p < map.Problems.size(); ++p) {
        const TMap_Problem& problem = map.Problems[p];
        out += p ? ",\n    " : "\n    ";
        out += QByteArray("{\"kind\": \"") + Kind_Name(problem.Kind) + "\", \"rows\": [";
        for (qsizetype r = 0; r < problem.Rows.size(); ++r)
            out += (r ? ", " : "") + QByteArray::number(problem.Rows[r]);
        out += "], \"bytes\": [";
        // The list is cut past the end of the array as Byte_List describes, while "last" of the
        // variable above still carries its full extent.
        const std::vector<int64_t> bytes = problem.Byte_List();
        for (std::size_t b = 0; b < bytes.size(); ++b)
            out += (b ? ", " : "") + QByteArray::number(bytes[b]);
        out += "]}";
    }
    out += map.Problems.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
