#include "compiler/bank_diff.h"

#include "common/file_access.h"
#include "common/terminal_text.h"
#include "compiler/bank_dump.h"
#include "compiler/bank_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <map>

namespace {

// The lookup is exact and case-sensitive, and the first child of that name wins. The pointer leads
// into the caller's tree, so it holds only while that tree lives and its Children are not altered.
const TDump_Node* Child(const TDump_Node& node, QAnyStringView name)
{
    for (const TDump_Node& child : node.Children) {
        if (QAnyStringView::equal(child.Name, name))
            return &child;
    }
    return nullptr;
}

// The first item the decoder could not read, as "Key.Text: the address lies outside
// the file"; empty when there is none.
QString First_Problem(const TDump_Node& node, const QString& path)
{
    static const QString suffix = QStringLiteral("_Problem");
    int index = 0;
    for (const TDump_Node& child : node.Children) {
        // List entries are told by their 0-based place. The index counts up inside the arg() call,
        // so it advances once per entry of a list and stays at 0 for other nodes.
        const QString name =
            node.Kind == TDump_Node::TKind::List ? QStringLiteral("[%1]").arg(index++) : child.Name;
        // An index is joined without a dot, a field name with one, which gives "Variables[0].Name"
        // and not "Variables.[0].Name".
        const QString child_path =
            path.isEmpty() ? name : (name.startsWith(u'[') ? path + name : path + u'.' + name);
        if (child.Kind == TDump_Node::TKind::Value && child.Name.endsWith(suffix)) {
            // Cutting the eight characters of "_Problem" leaves the path of the item itself; the
            // node's value is the reason that goes with it.
            return QStringLiteral("%1: %2").arg(child_path.left(child_path.size() - suffix.size()),
                                                child.Value.toString());
        }
        if (QString found = First_Problem(child, child_path); !found.isEmpty())
            return found;
    }
    return {};
}

// A missing flag counts as not holding, and so does one whose value is not a boolean, so a decoder
// that stops writing the flag makes Decode_Pair refuse the bank.
bool Flag_Holds(const TDump_Node& root, const char* name)
{
    const TDump_Node* flag = Child(root, QLatin1String(name));
    return flag && flag->Value.toBool();
}

// A pair without a place, such as one built in memory, is named by the bare file name.
QString File_Label(const TBank_Pair& pair, const char* file)
{
    return pair.Where.isEmpty() ? QString::fromLatin1(file)
                                : QDir::toNativeSeparators(pair.Where + u'/' + QLatin1String(file));
}

// Decodes both banks of a pair; the error names the bank that is no bank or damaged.
QString Decode_Pair(const TBank_Pair& pair, TBank_Dump& bank1, TBank_Dump& bank2)
{
    TDump_Options options;
    // Secrets are compared, never shown: the changes carry no text of theirs.
    options.Show_Secrets = true;
    bank1 = Decode_Bank(pair.Bank1, options);
    const QString label1 = File_Label(pair, Bank1_File_Name);
    if (bank1.Kind != TBank_Dump::TKind::Bank1)
        return QStringLiteral("%1: not a first bank (%2 bytes)").arg(label1).arg(pair.Bank1.size());
    if (!Flag_Holds(bank1.Root, "Checksum_Holds"))
        return QStringLiteral("%1: damaged: the checksum does not hold").arg(label1);
    if (!Flag_Holds(bank1.Root, "Fixed_Values_Hold"))
        return QStringLiteral("%1: damaged: the fixed values differ").arg(label1);
    // Unlike the two flags before it, this count may be absent; only a count that is present and
    // not zero is an error.
    if (const TDump_Node* reserved = Child(bank1.Root, QLatin1String("Reserved_Nonzero_Bytes"));
        reserved && reserved->Value.toDouble() != 0)
        return QStringLiteral("%1: damaged: reserved bytes are not zero").arg(label1);

    bank2 = Decode_Bank(pair.Bank2, options);
    const QString label2 = File_Label(pair, Bank2_File_Name);
    if (bank2.Kind != TBank_Dump::TKind::Bank2)
        return QStringLiteral("%1: not a second bank (%2 bytes)").arg(label2).arg(pair.Bank2.size());
    if (const QString problem = First_Problem(bank2.Root, {}); !problem.isEmpty())
        return QStringLiteral("%1: damaged: %2").arg(label2, problem);
    return {};
}

// NaN differs from itself under ==, so without the extra case a factor stored as NaN in both banks
// would be reported as changed on each comparison.
bool Same_Value(const QJsonValue& a, const QJsonValue& b)
{
    if (a.isDouble() && b.isDouble() && std::isnan(a.toDouble()) && std::isnan(b.toDouble()))
        return true;
    return a == b;
}

// The factor is a single-precision number: shown with as few digits as give it back.
QString Float_Text(double value)
{
    char buffer[64];
    // The cast to float is what makes the text short: to_chars then looks for the fewest digits
    // that give back that float. A stored 0.1f widens to 0.10000000149011612 as a double, yet is
    // written as "0.1". No zero is appended, so the length comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, float(value));
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Turns a widened float into the double its short text stands for, so 0.10000000149011612 becomes
// 0.1 and the JSON shows the same digits as Float_Text. Infinities and NaN have no such digits and
// pass through unchanged.
QJsonValue Float_Value(double value)
{
    if (!std::isfinite(value))
        return value;
    const QByteArray text = Float_Text(value).toLatin1();
    double shortest = value;
    std::from_chars(text.constData(), text.constData() + text.size(), shortest);
    return shortest;
}

// The field name alone decides this, so renaming the field in the decoder would silently bring the
// long digits back.
bool Is_Factor(const TDump_Node& node)
{
    return node.Name == QLatin1String("Multiplication_Factor");
}

QJsonValue Value_Of(const TDump_Node& node)
{
    return Is_Factor(node) ? Float_Value(node.Value.toDouble()) : node.Value;
}

QString Shown_Of(const TDump_Node& node)
{
    return Is_Factor(node) ? Float_Text(node.Value.toDouble()) : Dump_Value_Text(node);
}

// Fills both forms of each side: Old and New for JSON, the Shown texts for people. Name and Change
// are not set here; Compare_Values adds the name where there is one.
TBank_Change Value_Change(TChange_Section section, const TDump_Node& old_node, const TDump_Node& new_node)
{
    TBank_Change change;
    change.Section = section;
    change.Field = new_node.Name;
    change.Old = Value_Of(old_node);
    change.New = Value_Of(new_node);
    change.Old_Shown = Shown_Of(old_node);
    change.New_Shown = Shown_Of(new_node);
    return change;
}

// Value fields of two objects, in the new object's order, except those skipped.
void Compare_Values(TChange_Section section, const TDump_Node& old_object, const TDump_Node& new_object,
                    std::initializer_list<const char*> skipped, const std::optional<QString>& name,
                    std::vector<TBank_Change>& out)
{
    for (const TDump_Node& field : new_object.Children) {
        if (field.Kind != TDump_Node::TKind::Value)
            continue;
        bool skip = false;
        for (const char* s : skipped)
            skip = skip || field.Name == QLatin1String(s);
        if (skip)
            continue;
        // Fields are paired by name and not by place, so a different field order in the two trees
        // is no change.
        const TDump_Node* old_field = Child(old_object, field.Name);
        if (!old_field || !Same_Value(old_field->Value, field.Value)) {
            // A field the old object lacks is compared with an empty node, so it still appears as
            // a change with its new value. The values were compared as decoded; the shortening of
            // the factor happens afterwards, in Value_Change.
            TBank_Change change = old_field ? Value_Change(section, *old_field, field)
                                            : Value_Change(section, TDump_Node{}, field);
            change.Name = name;
            out.push_back(std::move(change));
        }
    }
}

// Only what the device computes from the other fields, or what tells how the file was
// read, is left out: addresses, sizes, the checksum and its checks.
void Compare_Parameters(const TDump_Node& old_root, const TDump_Node& new_root,
                        std::vector<TBank_Change>& out)
{
    // Parameters belong to no named item, hence the nullopt. A field newly added to the decoder's
    // first-bank tree is compared without further work, unless it is derived like these and gets
    // listed here.
    Compare_Values(TChange_Section::Parameters, old_root, new_root,
                   {"Bank", "Size", "NTP_Text_Address", "IEC61850_Data_Address", "Fixed_Values_Hold",
                    "Reserved_Nonzero_Bytes", "Block_Checksum", "Checksum_Computed", "Checksum_Holds"},
                   std::nullopt, out);
}

void Compare_Header(const TDump_Node& old_root, const TDump_Node& new_root, std::vector<TBank_Change>& out)
{
    const TDump_Node* old_ntp = Child(old_root, QLatin1String("NTP_Server_Text"));
    const TDump_Node* new_ntp = Child(new_root, QLatin1String("NTP_Server_Text"));
    if (old_ntp && new_ntp && !Same_Value(old_ntp->Value, new_ntp->Value))
        out.push_back(Value_Change(TChange_Section::Header, *old_ntp, *new_ntp));
    const TDump_Node* old_header = Child(old_root, QLatin1String("Header"));
    const TDump_Node* new_header = Child(new_root, QLatin1String("Header"));
    if (!old_header || !new_header)
        return;
    // The rest of the header layout is addresses, lengths and counts. They shift when some text or
    // list changes its size, and that content is compared by itself, so listing them would report
    // one edit several times.
    for (const char* name : {"port", "TLS_Enable"}) {
        const TDump_Node* o = Child(*old_header, QLatin1String(name));
        const TDump_Node* n = Child(*new_header, QLatin1String(name));
        if (o && n && !Same_Value(o->Value, n->Value))
            out.push_back(Value_Change(TChange_Section::Header, *o, *n));
    }
}

// A missing item, or one without a Text child, reads as an empty text, so an absent secret and an
// empty one compare as equal.
QString Item_Text(const TDump_Node& root, const char* item)
{
    const TDump_Node* node = Child(root, QLatin1String(item));
    const TDump_Node* text = node ? Child(*node, QLatin1String("Text")) : nullptr;
    return text ? text->Value.toString() : QString();
}

// Gives null when the text holds no readable certificate. Change_Description relies on that null
// to tell whether there is a fingerprint to show.
QJsonValue Fingerprint_Value(const QString& certificate)
{
    const std::optional<QString> fingerprint = Certificate_Fingerprint(certificate);
    return fingerprint ? QJsonValue(*fingerprint) : QJsonValue();
}

void Compare_Secrets(const TDump_Node& old_root, const TDump_Node& new_root, std::vector<TBank_Change>& out)
{
    struct TSecret {
        const char* Item;
        bool Certificate;
    };
    for (const TSecret s :
         {TSecret{"Key", false}, TSecret{"Key_Password", false}, TSecret{"Server_Certificate", true},
          TSecret{"Root_Certificate", true}, TSecret{"Password", false}}) {
        const QString old_text = Item_Text(old_root, s.Item);
        const QString new_text = Item_Text(new_root, s.Item);
        // The texts decide, not the fingerprints: a certificate whose line breaks differ is
        // reported as changed, with the same fingerprint on both sides.
        if (old_text == new_text)
            continue;
        TBank_Change change;
        change.Section = TChange_Section::Secrets;
        change.Field = QString::fromLatin1(s.Item);
        // For the key and the passwords Old and New stay unset, so the change says that they
        // differ and nothing more.
        if (s.Certificate) {
            change.Old = Fingerprint_Value(old_text);
            change.New = Fingerprint_Value(new_text);
            change.Old_Shown = change.Old.toString();
            change.New_Shown = change.New.toString();
        }
        out.push_back(std::move(change));
    }
}

// Record points into the decoded tree, which must outlive this entry; Compare_Bank_Pairs keeps the
// trees as locals for the whole comparison.
struct TVariable {
    QString Name;
    const TDump_Node* Record;
};

// Without a Variables list the result is empty, so the other bank's variables then show up as
// added or removed. A record without a name is kept under the empty name.
std::vector<TVariable> Variables_Of(const TDump_Node& root)
{
    std::vector<TVariable> variables;
    if (const TDump_Node* list = Child(root, QLatin1String("Variables"))) {
        for (const TDump_Node& record : list->Children) {
            const TDump_Node* name = Child(record, QLatin1String("Name"));
            variables.push_back({name ? name->Value.toString() : QString(), &record});
        }
    }
    return variables;
}

// A record as the value of an added or removed variable: its fields but the address.
QJsonObject Record_Value(const TDump_Node& record)
{
    QJsonObject object;
    for (const TDump_Node& field : record.Children) {
        if (field.Kind == TDump_Node::TKind::Value && field.Name != QLatin1String("Name_Add"))
            object.insert(field.Name, Value_Of(field));
    }
    return object;
}

QJsonArray Names_Value(const std::vector<QString>& names)
{
    QJsonArray array;
    for (const QString& name : names)
        array.append(name);
    return array;
}

QString Names_Shown(const std::vector<QString>& names)
{
    QStringList shown;
    for (const QString& name : names)
        shown << (name.isEmpty() ? QStringLiteral("\"\"") : Terminal_Text(name));
    return shown.join(QStringLiteral(", "));
}

// Pairs variables by name, then reports removals in old order, additions and field changes in new
// order, and at most one change of order. A renamed variable has no partner, so it appears as one
// removal and one addition.
void Compare_Variables(const TDump_Node& old_root, const TDump_Node& new_root, std::vector<TBank_Change>& out)
{
    const std::vector<TVariable> old_vars = Variables_Of(old_root);
    const std::vector<TVariable> new_vars = Variables_Of(new_root);
    // The n-th variable of a name in the new list is the n-th of that name in the old.
    std::map<QString, std::vector<std::size_t>> old_by_name;
    for (std::size_t i = 0; i < old_vars.size(); ++i)
        old_by_name[old_vars[i].Name].push_back(i);
    std::map<QString, std::size_t> seen;
    std::vector<std::ptrdiff_t> match(new_vars.size(), -1); // new index -> old index
    std::vector<bool> old_matched(old_vars.size(), false);
    for (std::size_t j = 0; j < new_vars.size(); ++j) {
        // Counts how often this name has come up so far. With old A, B, A and new A, A, A the
        // matches are 0, 2 and -1: the third A is an addition, and B stays unmatched and is a
        // removal.
        const std::size_t n = seen[new_vars[j].Name]++;
        const auto it = old_by_name.find(new_vars[j].Name);
        if (it != old_by_name.end() && n < it->second.size()) {
            match[j] = std::ptrdiff_t(it->second[n]);
            old_matched[it->second[n]] = true;
        }
    }

    // Fills only the side that exists, New for an addition and Old for a removal, and leaves the
    // Shown texts unset, since the text output gives just the name and the word.
    const auto entry = [](const TVariable& v, TChange_Kind kind) {
        TBank_Change change;
        change.Section = TChange_Section::Variables;
        change.Field = QStringLiteral("Variables");
        change.Name = v.Name;
        change.Change = kind;
        (kind == TChange_Kind::Added ? change.New : change.Old) = Record_Value(*v.Record);
        return change;
    };
    for (std::size_t i = 0; i < old_vars.size(); ++i) {
        if (!old_matched[i])
            out.push_back(entry(old_vars[i], TChange_Kind::Removed));
    }
    bool in_order = true;
    std::ptrdiff_t last = -1;
    std::vector<QString> new_order;
    for (std::size_t j = 0; j < new_vars.size(); ++j) {
        if (match[j] < 0) {
            out.push_back(entry(new_vars[j], TChange_Kind::Added));
            continue;
        }
        // Name is equal by the way the pairs were made, and Name_Add shifts whenever data placed
        // before the text changes its size, so neither is compared.
        Compare_Values(TChange_Section::Variables, *old_vars[std::size_t(match[j])].Record,
                       *new_vars[j].Record, {"Name_Add", "Name"}, new_vars[j].Name, out);
        // The order holds while the old indexes of matched variables rise. Old A, B, C and new C,
        // A, B give 2, 0, 1, and the step from 2 to 0 marks a move. Additions were skipped above
        // and removals only leave gaps, so old A, B, C and new A, X, C give 0, 2, still in order.
        in_order = in_order && match[j] > last;
        last = match[j];
        new_order.push_back(new_vars[j].Name);
    }
    if (in_order)
        return;
    // The order alone: one line with the variables both lists hold, old and new order.
    std::vector<QString> old_order;
    for (std::size_t i = 0; i < old_vars.size(); ++i) {
        if (old_matched[i])
            old_order.push_back(old_vars[i].Name);
    }
    // Name stays unset, as the change concerns the whole list; Change_Subject then falls back to
    // the field name.
    TBank_Change moved;
    moved.Section = TChange_Section::Variables;
    moved.Field = QStringLiteral("Variables");
    moved.Change = TChange_Kind::Moved;
    moved.Old = Names_Value(old_order);
    moved.New = Names_Value(new_order);
    moved.Old_Shown = Names_Shown(old_order);
    moved.New_Shown = Names_Shown(new_order);
    out.push_back(std::move(moved));
}

// A known certificate is told by its fingerprint; a text that holds none by the hash of
// the text itself, which is never shown.
struct TKnown {
    // Used for matching only. The "text:" prefix keeps a hash of unreadable text apart from a real
    // fingerprint, and the hash never enters a change, which gets the null Fingerprint instead.
    QString Key;
    QJsonValue Fingerprint;
};

std::vector<TKnown> Known_Of(const TDump_Node& root)
{
    std::vector<TKnown> known;
    if (const TDump_Node* list = Child(root, QLatin1String("Known_Certificates"))) {
        for (const TDump_Node& entry : list->Children) {
            const TDump_Node* text = Child(entry, QLatin1String("Certificate"));
            const QString certificate = text ? text->Value.toString() : QString();
            const QJsonValue fingerprint = Fingerprint_Value(certificate);
            const QString key =
                fingerprint.isString()
                    ? fingerprint.toString()
                    : QStringLiteral("text:")
                          + QString::fromLatin1(
                              QCryptographicHash::hash(certificate.toUtf8(), QCryptographicHash::Sha256)
                                  .toHex());
            known.push_back({key, fingerprint});
        }
    }
    return known;
}

// Compares the two lists as counted sets, so a different order is no change. With old X, X, Y and
// new X, Z, the first X uses up the one in the new list, the second X and Y are removed, and Z is
// added.
void Compare_Known_Certificates(const TDump_Node& old_root, const TDump_Node& new_root,
                                std::vector<TBank_Change>& out)
{
    const std::vector<TKnown> old_known = Known_Of(old_root);
    const std::vector<TKnown> new_known = Known_Of(new_root);
    // Counted, so that a certificate listed twice and then once is one removal.
    std::map<QString, int> in_new;
    for (const TKnown& k : new_known)
        ++in_new[k.Key];
    std::map<QString, int> in_old;
    for (const TKnown& k : old_known)
        ++in_old[k.Key];
    const auto entry = [](const TKnown& k, TChange_Kind kind) {
        TBank_Change change;
        change.Section = TChange_Section::Known_Certificates;
        change.Field = QStringLiteral("Certificate");
        change.Change = kind;
        (kind == TChange_Kind::Added ? change.New : change.Old) = k.Fingerprint;
        (kind == TChange_Kind::Added ? change.New_Shown : change.Old_Shown) = k.Fingerprint.toString();
        return change;
    };
    // Each match takes one from the count, so the counts are spent by these loops. That is why
    // there are two maps, one for each direction.
    for (const TKnown& k : old_known) {
        if (in_new[k.Key] > 0)
            --in_new[k.Key];
        else
            out.push_back(entry(k, TChange_Kind::Removed));
    }
    for (const TKnown& k : new_known) {
        if (in_old[k.Key] > 0)
            --in_old[k.Key];
        else
            out.push_back(entry(k, TChange_Kind::Added));
    }
}

QString Json_Text(const QJsonValue& value)
{
    // QJsonDocument takes an array or an object at the top, not a bare value, so the value is
    // wrapped in an array of one and the two brackets are cut off again: ["a"] becomes "a", with
    // Qt's escaping kept.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString Fingerprint_Shown(const QString& shown, const TChange_Words& words)
{
    if (shown.isEmpty())
        return QStringLiteral("–");
    // Eight bytes: "AB:CD:EF:01:23:45:67:89".
    return words.Short_Fingerprints && shown.size() > 23 ? shown.left(23) + QStringLiteral("…") : shown;
}

} // namespace

TBank_Diff Compare_Bank_Pairs(const TBank_Pair& old_pair, const TBank_Pair& new_pair)
{
    TBank_Diff diff;
    TBank_Dump old1, old2, new1, new2;
    // The old pair is checked first, so when both are bad the error speaks of the old one.
    diff.Error = Decode_Pair(old_pair, old1, old2);
    if (diff.Error.isEmpty())
        diff.Error = Decode_Pair(new_pair, new1, new2);
    if (!diff.Error.isEmpty())
        return diff;
    // Changes of one section must stay together: Changes_To_Text starts a heading whenever the
    // section differs from the change before.
    Compare_Parameters(old1.Root, new1.Root, diff.Changes);
    Compare_Header(old2.Root, new2.Root, diff.Changes);
    Compare_Secrets(old2.Root, new2.Root, diff.Changes);
    Compare_Variables(old2.Root, new2.Root, diff.Changes);
    Compare_Known_Certificates(old2.Root, new2.Root, diff.Changes);
    return diff;
}

QString Read_Bank_Pair(const QString& dir, TBank_Pair& pair, TPair_Source source)
{
    pair.Where = dir;
    // No save into the folder replaces one bank while the other is read.
    const TFolder_Lock lock(dir, TFolder_Lock::Default_Wait_Ms, TLock_Mode::Shared);
    if (!lock.Error().isEmpty())
        return lock.Error();
    for (auto [name, data] :
         {std::pair{Bank1_File_Name, &pair.Bank1}, std::pair{Bank2_File_Name, &pair.Bank2}}) {
        // Anything larger than the device's bank region is no bank and is not read.
        TFile_Content file =
            Read_Settled(dir, QLatin1String(name), File_Limits::Bank_File, source == TPair_Source::Named);
        if (file.Missing)
            return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(dir + u'/' + QLatin1String(name)),
                                                System_Reason(ENOENT));
        if (!file.Error.isEmpty())
            return file.Error;
        *data = std::move(file.Data);
    }
    return {};
}

// Takes the first PEM certificate block of the text, decodes it and hashes the binary form with
// SHA-256. Line breaks and text outside the block therefore do not affect the result, and later
// blocks are ignored. The outer shape is checked, the fields inside are not.
std::optional<QString> Certificate_Fingerprint(const QString& text)
{
    static const QString begin = QStringLiteral("-----BEGIN CERTIFICATE-----");
    static const QString end = QStringLiteral("-----END CERTIFICATE-----");
    const qsizetype from = text.indexOf(begin);
    if (from < 0)
        return std::nullopt;
    const qsizetype body_start = from + begin.size();
    const qsizetype to = text.indexOf(end, body_start);
    if (to < 0)
        return std::nullopt;
    QByteArray body;
    for (const QChar c : QStringView(text).mid(body_start, to - body_start)) {
        // Line breaks are normal in PEM, but the strict decoding below would stop at them, so
        // white space is dropped first.
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        // The cast to char keeps only the low 8 bits, so without this test U+0141 would turn into
        // 0x41, a valid Base64 "A", and a damaged text could pass.
        if (c.unicode() > 0x7F)
            return std::nullopt;
        body += char(c.unicode());
    }
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray& der = decoded.decoded;
    // One DER SEQUENCE filling the bytes exactly: a certificate's outer shape.
    if (der.size() < 2 || uint8_t(der[0]) != 0x30)
        return std::nullopt;
    // One byte of tag and one of length; a long-form length adds its own bytes below.
    qsizetype header = 2;
    quint64 length = uint8_t(der[1]);
    // With the top bit set, the low 7 bits give the number of length bytes that follow, high byte
    // first. For 30 82 01 0A the count is 2, the length 0x010A = 266 and the header 4, so the data
    // must be 270 bytes. A count of 0, the indefinite form, is not allowed in DER.
    if (length & 0x80) {
        const int count = int(length & 0x7F);
        if (count < 1 || count > 4 || der.size() < 2 + count)
            return std::nullopt;
        length = 0;
        for (int i = 0; i < count; ++i)
            length = length << 8 | uint8_t(der[2 + i]);
        header += count;
    }
    // Both missing and trailing bytes fail here. At most four length bytes were taken, so the sum
    // cannot overflow 64 bits.
    if (quint64(header) + length != quint64(der.size()))
        return std::nullopt;
    return QString::fromLatin1(
        QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex(':').toUpper());
}

// These words are the "section" values in the JSON and the headings in the text, so changing one
// changes both outputs. A new enumerator needs its case here, or it comes out as an empty string.
const char* Section_Key(TChange_Section section)
{
    switch (section) {
    case TChange_Section::Parameters:
        return "parameters";
    case TChange_Section::Header:
        return "header";
    case TChange_Section::Secrets:
        return "secrets";
    case TChange_Section::Variables:
        return "variables";
    case TChange_Section::Known_Certificates:
        return "known_certificates";
    }
    return "";
}

const char* Change_Key(TChange_Kind change)
{
    switch (change) {
    case TChange_Kind::Changed:
        return "changed";
    case TChange_Kind::Added:
        return "added";
    case TChange_Kind::Removed:
        return "removed";
    case TChange_Kind::Moved:
        return "moved";
    }
    return "";
}

// Builds the outer object by hand, which keeps one change per line and the keys in this order,
// whereas QJsonObject sorts its keys. The values go through Json_Text for their quoting.
QByteArray Changes_To_Json(const std::vector<TBank_Change>& changes)
{
    if (changes.empty())
        return QByteArrayLiteral("{\"changes\": []}\n");
    QString out = QStringLiteral("{\"changes\": [\n");
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const TBank_Change& c = changes[i];
        // The texts go into a single arg() call, which replaces the places in one pass. Chained
        // calls would also replace a "%1" that stands inside a variable's name. A change without a
        // name gets null, a variable with an empty name gets "".
        out += QStringLiteral("  {\"section\": %1, \"field\": %2, \"name\": %3, \"change\": %4, \"old\": %5, "
                              "\"new\": %6}")
                   .arg(Json_Text(QString::fromLatin1(Section_Key(c.Section))), Json_Text(c.Field),
                        Json_Text(c.Name ? QJsonValue(*c.Name) : QJsonValue()),
                        Json_Text(QString::fromLatin1(Change_Key(c.Change))), Json_Text(c.Old),
                        Json_Text(c.New));
        out += i + 1 < changes.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
    }
    out += QStringLiteral("]}\n");
    return out.toUtf8();
}

QString Change_Subject(const TBank_Change& change)
{
    if (change.Section == TChange_Section::Variables && change.Name) {
        // A variable without a name still needs something to stand for it.
        const QString name = change.Name->isEmpty() ? QStringLiteral("\"\"") : Terminal_Text(*change.Name);
        return change.Change == TChange_Kind::Changed ? name + QStringLiteral(": ") + change.Field : name;
    }
    return change.Field;
}

QString Change_Description(const TBank_Change& change, const TChange_Words& words)
{
    switch (change.Change) {
    case TChange_Kind::Changed:
        if (change.Section == TChange_Section::Secrets) {
            // Both sides are null for the key and the passwords, and for certificates when neither
            // text could be read. With one side null the fingerprint form is used, and
            // Fingerprint_Shown puts a dash there.
            if (change.Old.isNull() && change.New.isNull())
                return words.Changed;
            return QStringLiteral("%1 (%2 → %3)")
                .arg(words.Changed, Fingerprint_Shown(change.Old_Shown, words),
                     Fingerprint_Shown(change.New_Shown, words));
        }
        return QStringLiteral("%1 → %2").arg(
            change.Old_Shown.isEmpty() ? QStringLiteral("–") : change.Old_Shown, change.New_Shown);
    case TChange_Kind::Added:
    case TChange_Kind::Removed: {
        const QString& word = change.Change == TChange_Kind::Added ? words.Added : words.Removed;
        // An added or removed variable gets just the word here; its full record is in New or Old
        // and reaches the JSON output.
        if (change.Section != TChange_Section::Known_Certificates)
            return word;
        const QString& shown = change.Change == TChange_Kind::Added ? change.New_Shown : change.Old_Shown;
        return shown.isEmpty() ? word : QStringLiteral("%1 (%2)").arg(word, Fingerprint_Shown(shown, words));
    }
    case TChange_Kind::Moved:
        return QStringLiteral("%1: %2 → %3").arg(words.Moved, change.Old_Shown, change.New_Shown);
    }
    return {};
}

QString Changes_To_Text(const std::vector<TBank_Change>& changes)
{
    QString out;
    const TChange_Words words;
    std::optional<TChange_Section> section;
    for (const TBank_Change& change : changes) {
        // The optional starts empty and an empty optional differs from any section, so the first
        // change also gets its heading. No changes give an empty text.
        if (change.Section != section) {
            section = change.Section;
            out += QString::fromLatin1(Section_Key(change.Section)) + QStringLiteral(":\n");
        }
        out += QStringLiteral("  ") + Change_Subject(change) + QStringLiteral(": ")
               + Change_Description(change, words) + u'\n';
    }
    return out;
}
