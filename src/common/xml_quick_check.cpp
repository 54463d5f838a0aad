#include "common/xml_quick_check.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using TByte = std::uint8_t;

// What a byte is to the scanner. The run loops stop at every byte whose class holds the
// bit of the run, so plain ASCII is passed over with one table look-up a byte.
enum : TByte {
    Stop_Text = 1,         // ends a run of element text
    Stop_Value_Double = 2, // ends a run of an attribute value in double quotes
    Stop_Value_Single = 4, // ... in single quotes
    Stop_Comment = 8,      // ends a run of a comment
    Stop_Cdata = 16,       // ends a run of a CDATA section
    Name_Start = 32,       // may begin a name (ASCII only)
    Name_Char = 64,        // may stand in a name after its first byte
    Space = 128,           // white space as XML counts it
};

constexpr TByte Stop_All = Stop_Text | Stop_Value_Double | Stop_Value_Single | Stop_Comment | Stop_Cdata;

constexpr std::array<TByte, 256> Make_Classes()
{
    std::array<TByte, 256> t{};
    for (int c = 0; c < 256; ++c) {
        TByte k = 0;
        // Control characters other than tab, line feed and carriage return are no XML
        // characters; bytes from 0x80 begin or continue a multi-byte sequence that is
        // decoded on its own. '>' stops every run as well: the last '>' of the document
        // is the guard that ends the runs without a look at the end of the buffer.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c >= 0x80 || c == '>')
            k |= Stop_All;
        if (c == '<' || c == '&')
            k |= Stop_Text | Stop_Value_Double | Stop_Value_Single;
        if (c == ']')
            k |= Stop_Text | Stop_Cdata;
        if (c == '"')
            k |= Stop_Value_Double;
        if (c == '\'')
            k |= Stop_Value_Single;
        if (c == '-')
            k |= Stop_Comment;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':')
            k |= Name_Start | Name_Char;
        if ((c >= '0' && c <= '9') || c == '.' || c == '-')
            k |= Name_Char;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            k |= Space;
        t[std::size_t(c)] = k;
    }
    return t;
}

constexpr std::array<TByte, 256> Classes = Make_Classes();

bool Is_Char(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

struct TName {
    const TByte* Start;
    std::size_t Length;
};

// The scanner. A well-formed document ends in '>' and white space, so Guard, the last
// '>', stands after all markup and text. Every run and name loop stops at '>' and at
// nothing else that ends a token, so a loop entered at or before Guard stops at or
// before Guard: the hot loops look at no bound. P <= Guard holds wherever such a loop
// is entered (a '>' reached in text, a value or a comment is taken only before Guard).
// Only the parts before and after the root compare P with End.
class TQuick_Check {
public:
    TQuick_Check(const TByte* begin, const TByte* end, const TByte* guard)
        : P(begin)
        , End(end)
        , Guard(guard)
    {
    }

    bool Document();

private:
    const TByte* P;
    const TByte* const End;
    const TByte* const Guard;
    std::vector<TName> Open; // elements open around P, outermost first
    // The attribute names of the start tag being read, and up from the first one that
    // differs, those of the tag before it; a tag with more is left to expat. Seen[k]:
    // one bit per hash of the first k names.
    static constexpr std::size_t Max_Attributes = 64;
    std::size_t Attribute_Count = 0;
    TName Attributes[Max_Attributes];
    std::uint64_t Attribute_Hashes[Max_Attributes];
    std::uint64_t Seen[Max_Attributes + 1] = {};
    // Of each attribute of the tag before: its bytes from the white space before the name
    // to the opening quote. The same bytes in the same place of the next tag are the same
    // name, spaced and quoted as before, and are passed over with one comparison.
    // Whole: the length up to and with the closing quote.
    struct TSegment {
        const TByte* Start;
        std::size_t Length;
        std::size_t Whole;
    };
    TSegment Segments[Max_Attributes];

    std::size_t Left() const { return std::size_t(End - P); }
    bool At(const char* literal, std::size_t length) const
    {
        return Left() >= length && std::memcmp(P, literal, length) == 0;
    }

    // Passes over the bytes whose class holds Bits (Present) or lacks them; P then
    // stands at the first other byte, at the latest at Guard.
    template <TByte Bits, bool Present> void Pass()
    {
        const auto other = [](TByte b) { return bool(Classes[b] & Bits) != Present; };
        for (;;) {
            if (other(P[0]))
                return;
            if (other(P[1])) {
                P += 1;
                return;
            }
            if (other(P[2])) {
                P += 2;
                return;
            }
            if (other(P[3])) {
                P += 3;
                return;
            }
            P += 4;
        }
    }
    template <TByte Stop> void Run() { Pass<Stop, false>(); }

    // memcmp(a, b, length) == 0 for b before a, a + length before Guard: eight bytes a
    // step where both can be read that far (on little-endian machines, where the first
    // byte in memory is the lowest of a word).
    bool Same_Bytes(const TByte* a, const TByte* b, std::size_t length) const
    {
        if (std::endian::native != std::endian::little || std::size_t(Guard - a) < length + 8)
            return std::memcmp(a, b, length) == 0;
        for (std::size_t k = 0;; k += 8) {
            std::uint64_t x = 0;
            std::uint64_t y = 0;
            std::memcpy(&x, a + k, 8);
            std::memcpy(&y, b + k, 8);
            const std::uint64_t differ = x ^ y;
            const std::size_t left = length - k;
            if (left <= 8)
                return left == 8 ? differ == 0 : (differ & ((std::uint64_t(1) << (8 * left)) - 1)) == 0;
            if (differ != 0)
                return false;
        }
    }

    // Passes over white space up to Guard; true when there was some.
    bool Skip_Space()
    {
        if (!(Classes[*P] & Space))
            return false;
        ++P;
        while (Classes[*P] & Space)
            ++P;
        return true;
    }

    // Passes over white space up to End, before and after the root.
    void Skip_Space_To_End()
    {
        while (P < End && (Classes[*P] & Space))
            ++P;
    }

    // A '>' that a run stopped at: part of the text when before Guard.
    bool Plain_Greater_Than()
    {
        if (P == Guard)
            return false;
        ++P;
        return true;
    }

    bool Name(TName& name);
    bool Multi_Byte_Char();
    bool Stop_Byte();
    bool Reference();
    bool Comment();
    bool Cdata();
    bool Xml_Declaration();
    bool Repeated_Attributes(std::size_t& count, std::size_t before);
    bool Start_Tag(bool& empty);
    bool End_Tag();
    void Run_Value(TByte quote);
    bool Attribute_Value(TByte quote);
    bool Content();
    bool Misc(bool& element_next);
};

// An ASCII name; a byte from 0x80 right after it makes the name unknown.
bool TQuick_Check::Name(TName& name)
{
    if (!(Classes[*P] & Name_Start))
        return false;
    name.Start = P;
    ++P;
    Pass<Name_Char, true>();
    name.Length = std::size_t(P - name.Start);
    return *P < 0x80;
}

// One UTF-8 sequence of two to four bytes standing for an XML character: no overlong
// form, no surrogate, nothing beyond U+10FFFF, neither U+FFFE nor U+FFFF.
bool TQuick_Check::Multi_Byte_Char()
{
    const TByte b0 = P[0];
    const auto continuation = [](TByte b) { return (b & 0xC0) == 0x80; };
    if (b0 < 0xC2)
        return false;
    if (b0 < 0xE0) {
        if (Left() < 2 || !continuation(P[1]))
            return false;
        P += 2;
        return true;
    }
    if (b0 < 0xF0) {
        if (Left() < 3)
            return false;
        const TByte b1 = P[1];
        if (!continuation(b1) || !continuation(P[2]))
            return false;
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0))
            return false;
        if (b0 == 0xEF && b1 == 0xBF && P[2] >= 0xBE)
            return false;
        P += 3;
        return true;
    }
    if (b0 <= 0xF4) {
        if (Left() < 4)
            return false;
        const TByte b1 = P[1];
        if (!continuation(b1) || !continuation(P[2]) || !continuation(P[3]))
            return false;
        if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 >= 0x90))
            return false;
        P += 4;
        return true;
    }
    return false;
}

// At a byte every run stops at: a '>' before Guard and a multi-byte character are passed
// over, anything else (a control character) is a fault.
bool TQuick_Check::Stop_Byte()
{
    if (*P == '>')
        return Plain_Greater_Than();
    return *P >= 0x80 && Multi_Byte_Char();
}

// At '&': one of the five predefined entities, or a character reference to an XML
// character. Longer digit strings than any character needs (leading zeros) are left to
// expat.
bool TQuick_Check::Reference()
{
    ++P;
    if (*P == '#') {
        ++P;
        const bool hex = *P == 'x';
        if (hex)
            ++P;
        std::uint32_t value = 0;
        int digits = 0;
        // Ends at the latest at Guard, no digit.
        for (; digits <= 7; ++P, ++digits) {
            const TByte c = *P;
            if (c >= '0' && c <= '9')
                value = value * (hex ? 16 : 10) + (c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                value = value * 16 + (c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                value = value * 16 + (c - 'A' + 10);
            else
                break;
        }
        if (digits == 0 || digits > 7 || *P != ';' || !Is_Char(value))
            return false;
        ++P;
        return true;
    }
    static constexpr const char* entities[] = {"lt;", "gt;", "amp;", "apos;", "quot;"};
    for (const char* entity : entities) {
        const std::size_t length = std::strlen(entity);
        if (At(entity, length)) {
            P += length;
            return true;
        }
    }
    return false;
}

// After "<!--": up to and with "-->", no "--" inside.
bool TQuick_Check::Comment()
{
    for (;;) {
        Run<Stop_Comment>();
        if (*P == '-') {
            // P is before Guard, and so is P + 1 when it is '-'.
            if (P[1] == '-') {
                if (P[2] != '>')
                    return false;
                P += 3;
                return true;
            }
            ++P;
        } else if (!Stop_Byte()) {
            return false;
        }
    }
}

// After "<![CDATA[": up to and with "]]>".
bool TQuick_Check::Cdata()
{
    for (;;) {
        Run<Stop_Cdata>();
        if (*P == ']') {
            if (P[1] == ']' && P[2] == '>') {
                P += 3;
                return true;
            }
            ++P;
        } else if (!Stop_Byte()) {
            return false;
        }
    }
}

// '<?xml' S 'version' Eq '1.0' (S 'encoding' Eq 'UTF-8')? (S 'standalone' Eq ('yes'|'no'))? S? '?>'
// with either quote around each value; nothing else.
bool TQuick_Check::Xml_Declaration()
{
    P += 5;
    const auto space = [this] {
        const TByte* from = P;
        Skip_Space_To_End();
        return P != from;
    };
    const auto pseudo_attribute = [&](const char* name, std::initializer_list<const char*> values) {
        const std::size_t length = std::strlen(name);
        if (!At(name, length))
            return false;
        P += length;
        space();
        if (P >= End || *P != '=')
            return false;
        ++P;
        space();
        if (P >= End || (*P != '"' && *P != '\''))
            return false;
        const TByte quote = *P++;
        for (const char* value : values) {
            const std::size_t n = std::strlen(value);
            if (At(value, n) && Left() > n && P[n] == quote) {
                P += n + 1;
                return true;
            }
        }
        return false;
    };
    if (!space() || !pseudo_attribute("version", {"1.0"}))
        return false;
    bool spaced = space();
    if (spaced && At("encoding", 8)) {
        if (!pseudo_attribute("encoding", {"UTF-8", "utf-8"}))
            return false;
        spaced = space();
    }
    if (spaced && At("standalone", 10)) {
        if (!pseudo_attribute("standalone", {"yes", "no"}))
            return false;
        space();
    }
    if (!At("?>", 2))
        return false;
    P += 2;
    return true;
}

// Passes over the bytes of an attribute value up to one that a run in quote stops at, or
// up to a tab, line feed or carriage return.
void TQuick_Check::Run_Value(TByte quote)
{
#if defined(__SSE2__)
    // Sixteen bytes a step while as many are left: stops at the quote, '<', '&', '>' and
    // every byte below 0x20 or from 0x80 (below 0x20 as signed bytes). Guard is a '>', so
    // P stays at or before it as in the byte loop.
    const __m128i quotes = _mm_set1_epi8(char(quote));
    const __m128i less = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i greater = _mm_set1_epi8('>');
    const __m128i controls = _mm_set1_epi8(0x20);
    while (std::size_t(End - P) >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
        const __m128i stop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quotes), _mm_cmpeq_epi8(v, less)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, greater)),
                                      _mm_cmplt_epi8(v, controls)));
        const unsigned mask = unsigned(_mm_movemask_epi8(stop));
        if (mask != 0) {
            P += std::countr_zero(mask);
            return;
        }
        P += 16;
    }
#endif
    if (quote == '"')
        Run<Stop_Value_Double>();
    else
        Run<Stop_Value_Single>();
}

// The value of an attribute, P right after its opening quote; P after its closing quote.
bool TQuick_Check::Attribute_Value(TByte quote)
{
    for (;;) {
        Run_Value(quote);
        const TByte c = *P;
        if (c == quote) {
            ++P;
            return true;
        }
        if (c == '&') {
            if (!Reference())
                return false;
        } else if (c == '\t' || c == '\n' || c == '\r') {
            ++P;
        } else if (c == '<' || !Stop_Byte()) {
            return false;
        }
    }
}

#if defined(__SSE2__)
// The attributes of a start tag that repeat those of the tag before, from the first one
// not yet read: each is compared in place with the tag before, segment and value in one
// step when the value is the same as well, and a short plain value is passed over in
// the same step. Stops at the first attribute that differs from the one before more
// than in its value, or that needs a closer look; false on a fault.
bool TQuick_Check::Repeated_Attributes(std::size_t& count, std::size_t before)
{
    const auto load = [](const TByte* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    const auto byte = [](char c) { return _mm_set1_epi8(c); };
    // 48 bytes before Guard: room for the 32 compared and the 16 of a value after a
    // segment of up to 32 bytes.
    if (Guard - P < 48)
        return true;
    const TByte* const last = Guard - 48;
    const TByte* p = P;
    TSegment* old = Segments + count;
    TSegment* const end = Segments + before;
    for (; old != end && p <= last; ++old) {
        // How many of the first 32 bytes are the same as in the tag before.
        const std::uint64_t differ = ~(
            std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(load(p), load(old->Start)))))
            | std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(load(p + 16), load(old->Start + 16)))))
                  << 16);
        const std::size_t same = std::size_t(std::countr_zero(differ));
        if (same >= old->Whole) {
            // The same bytes up to and with the closing quote: the same valid attribute.
            old->Start = p;
            p += old->Whole;
            continue;
        }
        if (same < old->Length)
            break;
        const TByte* const start = p;
        p += old->Length;
        const TByte quote = p[-1];
        // Stops at '"', '\'' and '&' (0x26 | 1 is 0x27), '<' and '>' (0x3C | 2 is 0x3E),
        // and every byte below 0x20 or from 0x80 (below 0x20 as signed bytes).
        const __m128i v = load(p);
        const __m128i stop = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, byte('"')), _mm_cmpeq_epi8(_mm_or_si128(v, byte(1)), byte('\''))),
            _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, byte(2)), byte('>')), _mm_cmpgt_epi8(byte(0x20), v)));
        const unsigned at = unsigned(std::countr_zero(unsigned(_mm_movemask_epi8(stop)) | 0x10000u));
        if (at < 16 && p[at] == quote) {
            p += at + 1;
        } else {
            P = p;
            if (!Attribute_Value(quote))
                return false;
            p = P;
        }
        old->Start = start;
        old->Whole = std::size_t(p - start);
    }
    P = p;
    count = std::size_t(old - Segments);
    return true;
}
#endif

// P after '<' (so at or before Guard). Reads to the end of the start tag; empty tells an
// empty-element tag, else the element is left open.
bool TQuick_Check::Start_Tag(bool& empty)
{
    TName name;
    if (!Name(name))
        return false;
    // Rows of a table repeat the names of the row before in the same order. While they
    // do, a name is compared with the one before instead of read, and needs no check
    // for a repeat: the tag before had none.
    const std::size_t before = Attribute_Count;
    bool same_names = true;
    std::size_t count = 0;
#if defined(__SSE2__)
    if (!Repeated_Attributes(count, before))
        return false;
#endif
    for (;;) {
        const TByte* const segment = P;
        const bool space = Skip_Space();
        if (*P == '>') {
            if (P == Guard)
                return false; // the root cannot end here
            ++P;
            Open.push_back(name);
            empty = false;
            break;
        }
        if (*P == '/') {
            if (P[1] != '>')
                return false;
            P += 2;
            empty = true;
            break;
        }
        if (!space)
            return false;
        if (same_names && count < before) {
            // The name before, and after it no byte that a name goes on with (P +
            // length stays before Guard).
            const TName& old = Attributes[count];
            if (std::size_t(Guard - P) > old.Length && Same_Bytes(P, old.Start, old.Length)
                && !(Classes[P[old.Length]] & Name_Char) && P[old.Length] < 0x80) {
                P += old.Length;
                ++count;
            } else {
                same_names = false;
            }
        } else {
            same_names = false;
        }
        if (!same_names) {
            TName attribute;
            if (!Name(attribute))
                return false;
            // A repeated name: a bit per hash of the name's length and three of its
            // bytes, and a full comparison only with earlier names of the same hash.
            const std::uint64_t hash =
                (std::uint64_t(attribute.Length) | std::uint64_t(attribute.Start[0]) << 16
                 | std::uint64_t(attribute.Start[attribute.Length - 1]) << 24
                 | std::uint64_t(attribute.Start[attribute.Length / 2]) << 32)
                * 0x9E3779B97F4A7C15u;
            const std::uint64_t bit = std::uint64_t(1) << (hash >> 58);
            if (Seen[count] & bit) {
                for (std::size_t i = 0; i < count; ++i) {
                    if (Attribute_Hashes[i] == hash && Attributes[i].Length == attribute.Length
                        && std::memcmp(Attributes[i].Start, attribute.Start, attribute.Length) == 0)
                        return false;
                }
            }
            if (count == Max_Attributes)
                return false;
            Attributes[count] = attribute;
            Attribute_Hashes[count] = hash;
            Seen[count + 1] = Seen[count] | bit;
            ++count;
        }
        Skip_Space();
        if (*P != '=')
            return false;
        ++P;
        Skip_Space();
        if (*P != '"' && *P != '\'')
            return false;
        ++P;
        TSegment& recorded = Segments[count - 1];
        recorded.Start = segment;
        recorded.Length = std::size_t(P - segment);
        if (!Attribute_Value(P[-1]))
            return false;
        recorded.Whole = std::size_t(P - segment);
    }
    Attribute_Count = count;
    return true;
}

// P after "</": the name of the innermost open element, S?, '>'.
bool TQuick_Check::End_Tag()
{
    TName name;
    if (!Name(name))
        return false;
    const TName& open = Open.back();
    if (name.Length != open.Length || std::memcmp(name.Start, open.Start, name.Length) != 0)
        return false;
    Skip_Space();
    if (*P != '>')
        return false;
    ++P;
    Open.pop_back();
    return true;
}

// The content of the root, P right after its start tag; P after its end tag.
bool TQuick_Check::Content()
{
    while (!Open.empty()) {
        // The start tag of the root ended before Guard; an inner end tag may have
        // ended at Guard itself.
        if (P > Guard)
            return false;
        Run<Stop_Text>();
        const TByte c = *P;
        if (c == '<') {
            const TByte next = P[1];
            if (next == '/') {
                P += 2;
                if (!End_Tag())
                    return false;
            } else if (next == '!') {
                if (At("<!--", 4)) {
                    P += 4;
                    if (!Comment())
                        return false;
                } else if (At("<![CDATA[", 9)) {
                    P += 9;
                    if (!Cdata())
                        return false;
                } else {
                    return false;
                }
            } else {
                ++P;
                bool empty = false;
                if (!Start_Tag(empty))
                    return false;
            }
        } else if (c == '&') {
            if (!Reference())
                return false;
        } else if (c == ']') {
            if (P[1] == ']' && P[2] == '>')
                return false;
            ++P;
        } else if (!Stop_Byte()) {
            return false;
        }
    }
    return true;
}

// White space and comments before or after the root. Stops at the end, or at '<' and a
// name start (element_next); anything else is unknown.
bool TQuick_Check::Misc(bool& element_next)
{
    element_next = false;
    for (;;) {
        Skip_Space_To_End();
        if (P >= End)
            return true;
        if (P > Guard)
            return false;
        if (At("<!--", 4)) {
            P += 4;
            if (!Comment())
                return false;
            continue;
        }
        if (Left() >= 2 && P[0] == '<' && (Classes[P[1]] & Name_Start)) {
            element_next = true;
            return true;
        }
        return false;
    }
}

bool TQuick_Check::Document()
{
    if (At("\xEF\xBB\xBF", 3))
        P += 3;
    if (At("<?xml", 5) && !Xml_Declaration())
        return false;
    bool element_next = false;
    if (!Misc(element_next) || !element_next)
        return false;
    ++P;
    bool empty = false;
    if (!Start_Tag(empty))
        return false;
    if (!empty && !Content())
        return false;
    return Misc(element_next) && !element_next;
}

} // namespace

bool Xml_Quick_Accept(const char* data, std::size_t size)
{
    const TByte* begin = reinterpret_cast<const TByte*>(data);
    const TByte* end = begin + size;
    // The last '>', after which only white space may follow.
    const TByte* guard = end;
    while (guard > begin && (Classes[guard[-1]] & Space))
        --guard;
    if (guard == begin || guard[-1] != '>')
        return false;
    --guard;
    TQuick_Check check(begin, end, guard);
    return check.Document();
}
