#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <vector>

// Decoding of bank files, for reading back what the compiler wrote.

// One decoded item: a value, or an object or list of further items, in file order.
struct TDump_Node {
    enum class TKind { Value, Object, List };
    TKind Kind = TKind::Value;
    QString Name;     // key inside an object; empty inside a list
    QJsonValue Value; // for a value
    QString Shown;    // the value as people read it (hex addresses...); empty: from Value
    std::vector<TDump_Node> Children;

    TDump_Node& Add(TDump_Node child);
};

struct TBank_Dump {
    enum class TKind { None, Bank1, Bank2 };
    TKind Kind = TKind::None;
    TDump_Node Root;
};

struct TDump_Options {
    // The TLS key, the key password and the server password are shown only on request.
    bool Show_Secrets = false;
};

// Recognises a bank by its content and decodes every field. Addresses that point
// outside the file are reported, never followed. Kind None for any other file.
TBank_Dump Decode_Bank(const QByteArray& data, const TDump_Options& options);

// For programs: objects become JSON objects, lists arrays.
QJsonValue Dump_To_Json(const TDump_Node& node);
// For people: one item a line, indented by depth; control characters in texts escaped.
QString Dump_To_Text(const TDump_Node& node);
// One value as Dump_To_Text shows it (texts quoted and escaped).
QString Dump_Value_Text(const TDump_Node& node);
