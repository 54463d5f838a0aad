#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

// What changes on the device between two bank pairs, field by field, in the names the
// bank decoder gives the fields. Addresses inside the banks move whenever a text grows
// and are never reported.

struct TBank_Pair {
    QByteArray Bank1;
    QByteArray Bank2;
    // Where the pair comes from (a folder, "compiled"...), for the error messages.
    QString Where;
};

enum class TChange_Section { Parameters, Header, Secrets, Variables, Known_Certificates };
enum class TChange_Kind { Changed, Added, Removed, Moved };

struct TBank_Change {
    TChange_Section Section = TChange_Section::Parameters;
    QString Field;               // the decoder's name of the field
    std::optional<QString> Name; // the variable's Name, for variable changes
    TChange_Kind Change = TChange_Kind::Changed;
    // Null where there is nothing to show: the key and the passwords never have a value,
    // a certificate has its SHA-256 fingerprint when one could be read.
    QJsonValue Old;
    QJsonValue New;
    QString Old_Shown; // the values as people read them; empty for a null value
    QString New_Shown;

    bool operator==(const TBank_Change&) const = default;
};

struct TBank_Diff {
    QString Error; // a bank is not one or is damaged: which one and why
    std::vector<TBank_Change> Changes;
    bool Ok() const { return Error.isEmpty(); }
};

// Decodes both pairs and lists what differs, grouped by section in the order of the
// enum: the parameter block; the NTP text, server port and TLS switch of the second bank;
// the key, passwords and certificates (only that they changed); the variables matched by
// Name (removed, then added or changed in the new order, then one line when the order
// alone changed); the known certificates added or removed, by fingerprint.
TBank_Diff Compare_Bank_Pairs(const TBank_Pair& old_pair, const TBank_Pair& new_pair);

// Where a bank pair is read from.
enum class TPair_Source {
    Kept,  // a folder of the program's (bin/, bin/sent/): regular files only, refused at once
    Named, // a folder the user named: a bank there may also be a FIFO, read as a stream
};

// Reads dir/bank1.bin and dir/bank2.bin into pair (Where := dir), both of one save: the
// folder's lock is held shared while they are read, and a save killed midway is read as
// it completes (Read_Settled). Returns the error text of the first that is missing or
// cannot be read, empty on success.
QString Read_Bank_Pair(const QString& dir, TBank_Pair& pair, TPair_Source source = TPair_Source::Kept);

// SHA-256 over the DER bytes of the first PEM certificate in text, as colon-separated
// upper-case hex pairs; nullopt when text holds no readable certificate.
std::optional<QString> Certificate_Fingerprint(const QString& text);

// "parameters", "header", "secrets", "variables", "known_certificates".
const char* Section_Key(TChange_Section section);
// "changed", "added", "removed", "moved".
const char* Change_Key(TChange_Kind change);

// {"changes": [{"section", "field", "name", "change", "old", "new"}, ...]}, one change a
// line, keys in this order.
QByteArray Changes_To_Json(const std::vector<TBank_Change>& changes);

// The words of a change description, English unless the window gives its own.
struct TChange_Words {
    QString Added = QStringLiteral("added");
    QString Removed = QStringLiteral("removed");
    QString Changed = QStringLiteral("changed");
    QString Moved = QStringLiteral("moved");
    // Fingerprints cut after their first eight bytes, for a narrow list.
    bool Short_Fingerprints = false;
};

// What changed: "Ethernet_TCP_Port", "Temp" (a variable added or removed),
// "Temp: Multiplication_Factor", "Certificate".
QString Change_Subject(const TBank_Change& change);
// How: "10001 → 10002", "added", "changed (AB:… → –)", "moved: A, B → B, A".
QString Change_Description(const TBank_Change& change, const TChange_Words& words);
// For people: each section with changes, then its changes indented, one a line.
QString Changes_To_Text(const std::vector<TBank_Change>& changes);
