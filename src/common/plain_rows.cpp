#include "common/plain_rows.h"

#include "common/xml_file.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Classes of bytes, one table lookup each.
enum : uint8_t {
    Blank = 1,      // the four XML blanks
    Name_Start = 2, // ASCII letters, '_' and ':'
    Name_Char = 4,  // those, digits, '-' and '.'
    Value_Stop = 8, // ends a plain value or makes it one the parser would change
};

// Value stops: both quotes, a reference, '<', the blanks that become spaces, and the
// zero byte that ends the data.
constexpr std::array<uint8_t, 256> Byte_Class = [] {
    std::array<uint8_t, 256> classes{};
    for (const char c : {' ', '\t', '\n', '\r'})
        classes[uint8_t(c)] |= Blank;
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
        if (letter)
            classes[std::size_t(c)] |= Name_Start | Name_Char;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            classes[std::size_t(c)] |= Name_Char;
    }
    for (const char c : {'\0', '\t', '\n', '\r', '"', '\'', '&', '<'})
        classes[uint8_t(c)] |= Value_Stop;
    return classes;
}();

bool Is(char c, uint8_t byte_class)
{
    return (Byte_Class[uint8_t(c)] & byte_class) != 0;
}

char* Skip_Blanks(char* p)
{
    while (Is(*p, Blank))
        ++p;
    return p;
}

// The end of an ASCII name at p, or null when none starts there.
char* Skip_Name(char* p)
{
    if (!Is(*p, Name_Start))
        return nullptr;
    ++p;
    while (Is(*p, Name_Char))
        ++p;
    return p;
}

// The n bytes at a and b are the same (n from 1), compared a word at a time.
bool Same_Bytes(const char* a, const char* b, std::size_t n)
{
    const auto word = [](const char* p, auto size_of) {
        decltype(size_of) w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            if (word(a + i, uint64_t()) != word(b + i, uint64_t()))
                return false;
        }
        return word(a + n - 8, uint64_t()) == word(b + n - 8, uint64_t());
    }
    if (n >= 4)
        return word(a, uint32_t()) == word(b, uint32_t()) && word(a + n - 4, uint32_t()) == word(b + n - 4, uint32_t());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// What may follow the root's end tag (at p, after "</"): the rest of the tag, then blanks
// and comments up to the end of the data.
bool Plain_Tail(char* p, const char* end)
{
    p = Skip_Name(p);
    if (!p)
        return false;
    p = Skip_Blanks(p);
    if (*p != '>')
        return false;
    for (p = Skip_Blanks(p + 1); p != end; p = Skip_Blanks(p)) {
        if (std::strncmp(p, "<!--", 4) != 0)
            return false;
        char* const close = std::strstr(p + 4, "-->");
        if (!close)
            return false;
        p = close + 3;
    }
    return true;
}

// The columns by name. Rows hold their attributes in the editor's order, so the column
// of the attribute's place in the row is tried first, as the bytes ' name="' at once.
class TColumns {
public:
    explicit TColumns(std::span<const char* const> names) : Names(names)
    {
        for (const char* name : names) {
            Name_Lengths.push_back(std::strlen(name));
            Attribute_Starts.push_back(' ' + std::string(name) + "=\"");
        }
    }

    // The bytes from p (data ends at end) start the attribute of column at as the
    // editor writes it: one blank, the name, '=' and a double quote. Gives their count,
    // or 0 when they are not there.
    std::size_t Attribute_Start(const char* p, const char* end, std::size_t at) const
    {
        if (at >= Names.size())
            return 0;
        const std::string& start = Attribute_Starts[at];
        if (std::size_t(end - p) <= start.size() || !Same_Bytes(p, start.data(), start.size()))
            return 0;
        return start.size();
    }

    int Of(const char* name, std::size_t length, std::size_t at) const
    {
        if (at < Names.size() && Is_Column(at, name, length))
            return int(at);
        for (std::size_t i = 0; i < Names.size(); ++i) {
            if (Is_Column(i, name, length))
                return int(i);
        }
        return -1;
    }

private:
    bool Is_Column(std::size_t i, const char* name, std::size_t length) const
    {
        return Name_Lengths[i] == length && std::memcmp(Names[i], name, length) == 0;
    }

    std::span<const char* const> Names;
    std::vector<std::size_t> Name_Lengths;
    std::vector<std::string> Attribute_Starts;
};

// The quotes overwritten with the zero that ends a value, put back at every return. A
// row ends at most one value per column.
class TValue_Ends {
public:
    explicit TValue_Ends(std::size_t columns) : Quotes(columns) {}
    ~TValue_Ends() { Restore(); }
    void End_At(char* quote)
    {
        Quotes[Count++] = {quote, *quote};
        *quote = '\0';
    }
    void Restore()
    {
        for (std::size_t i = 0; i < Count; ++i)
            *Quotes[i].first = Quotes[i].second;
        Count = 0;
    }

private:
    std::vector<std::pair<char*, char>> Quotes;
    std::size_t Count = 0;
};

} // namespace

bool Read_Plain_Rows(char* data, std::size_t size, std::span<const char* const> names,
                     const TPlain_Row_Handler& handle)
{
    const char* const end = data + size;
    // The root: "<name>" at the very first byte, no byte-order mark or declaration before it.
    if (*data != '<')
        return false;
    char* p = Skip_Name(data + 1);
    if (!p)
        return false;
    p = Skip_Blanks(p);
    if (*p != '>')
        return false;
    ++p;

    const TColumns columns(names);
    std::vector<const char*> values(names.size());
    TValue_Ends value_ends(names.size());
    for (;;) {
        p = Skip_Blanks(p);
        if (*p != '<')
            return false;
        if (p[1] == '/')
            return Plain_Tail(p + 2, end);
        p = Skip_Name(p + 1);
        if (!p)
            return false;
        std::fill(values.begin(), values.end(), nullptr);
        for (std::size_t at = 0;; ++at) {
            char quote = '"';
            int column = -1;
            if (const std::size_t start = columns.Attribute_Start(p, end, at)) {
                column = int(at);
                p += start;
            } else {
                char* const before = p;
                p = Skip_Blanks(p);
                if (*p == '/') {
                    if (p[1] != '>')
                        return false;
                    p += 2;
                    break;
                }
                // Attributes stand apart by blanks; a '>' here means the row has content.
                if (p == before)
                    return false;
                const char* const name = p;
                p = Skip_Name(p);
                if (!p)
                    return false;
                column = columns.Of(name, std::size_t(p - name), at);
                p = Skip_Blanks(p);
                if (*p != '=')
                    return false;
                p = Skip_Blanks(p + 1);
                quote = *p;
                if (quote != '"' && quote != '\'')
                    return false;
                ++p;
            }
            char* const value = p;
            for (;; ++p) {
                while (!Is(*p, Value_Stop))
                    ++p;
                if (*p == quote)
                    break;
                if (*p != '"' && *p != '\'') // the other quote belongs to the value
                    return false;
            }
            if (column >= 0 && !values[std::size_t(column)]) {
                values[std::size_t(column)] = value;
                value_ends.End_At(p);
            }
            ++p;
        }
        handle(values.data());
        value_ends.Restore();
    }
}

void Read_Document_Rows(const pugi::xml_document& doc, std::span<const char* const> names,
                        const TPlain_Row_Handler& handle)
{
    std::vector<const char*> values(names.size());
    for (pugi::xml_node row = First_Node(doc).first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element)
            continue;
        std::fill(values.begin(), values.end(), nullptr);
        std::size_t at = 0;
        for (pugi::xml_attribute attribute = row.first_attribute(); attribute;
             attribute = attribute.next_attribute(), ++at) {
            const char* const name = attribute.name();
            std::size_t column = at;
            if (column >= names.size() || std::strcmp(names[column], name) != 0) {
                column = 0;
                while (column < names.size() && std::strcmp(names[column], name) != 0)
                    ++column;
            }
            if (column < names.size() && !values[column])
                values[column] = attribute.value();
        }
        handle(values.data());
    }
}
