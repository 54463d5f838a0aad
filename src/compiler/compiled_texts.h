#pragma once

#include "common/terminal_text.h"

#include "params/par_gen_keys.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>
#include <vector>

class TLang_Strings;

// What the compile makes of the texts it takes from the files, judged in one place for the
// compiler, check and the forms: an Enable cell that is neither "Y" nor "N" (the row is
// left out), and a text the bank stores one byte per UTF-16 code unit (its low 8 bits)
// holding a character beyond U+00FF. Such a character reaches the device as another one;
// where a low byte it leaves is zero the device sees the text end there, and the compile
// refuses it.

// A character beyond U+00FF in a text stored one byte per code unit.
struct TByte_Char {
    char32_t Code = 0; // a surrogate half without its partner as itself
    int Place = 0;     // counted in characters from 1
    QByteArray Stored; // what the bank holds for it: one byte per stored code unit
    bool Ends_Text() const { return Stored.contains('\0'); }
};

// The characters beyond U+00FF among the first stored_units code units of text (all of
// them when negative): what the bank keeps of a longer text is cut there.
std::vector<TByte_Char> Byte_Text_Chars(QStringView text, qsizetype stored_units = -1);

// The Enable cell of a variable row says plainly what the compile does with it: exactly
// "Y" (taken) or exactly "N" (left out).
bool Enable_Is_Plain(QStringView value);
bool Enable_Is_Plain(const char* value); // UTF-8; null: the attribute is missing

enum class TCompile_File { Par_Gen, Variables };

struct TCompile_Finding {
    enum class TKind {
        Enable_Unclear, // Value: the cell; the compile leaves the row out
        Enable_Missing, // the row has no Enable; the compile leaves it out
        Byte_Char,      // Key holds Char
    };
    TKind Kind = TKind::Byte_Char;
    TCompile_File File = TCompile_File::Par_Gen;
    int Row = 0;          // variables: the row's place (file or table) from 1; 0 for ParGen.xml
    const char* Key = ""; // Byte_Char: the ParGen.xml key, or "Name" of a variable row
    bool Secret = false;  // a password: its characters are not named
    QString Value;
    TByte_Char Char;

    // The compile refuses a text the device would see end early.
    bool Refused() const { return Kind == TKind::Byte_Char && Char.Ends_Text(); }
};

// One finding per character beyond U+00FF in the stored part of text.
void Add_Byte_Text_Findings(std::vector<TCompile_Finding>& findings, TCompile_File file, int row,
                            const char* key, QStringView text, qsizetype stored_units, bool secret);

// The texts of ParGen.xml that the banks store one byte per code unit, in the order the
// form shows them, with the code units the bank keeps of each (-1: all).
struct TByte_Text_Key {
    const char* Key;
    QString TPar_Gen::*Value;
    qsizetype Stored_Units;
    bool Secret;
};
const std::array<TByte_Text_Key, 3>& Par_Gen_Byte_Text_Keys();
std::vector<TCompile_Finding> Par_Gen_Compile_Findings(const TPar_Gen& par);

// The finding as check and the forms say it. field names the text where the caller has
// its own name for it (a caption); otherwise "row 3, Name" or the ParGen.xml key.
QString Compile_Finding_Text(const TCompile_Finding& finding, const TLang_Strings& lang,
                             const QString& field = {});
// Why the compile refuses a finding (Refused()), naming the file as shown.
QString Compile_Refusal_Text(const TCompile_Finding& finding, const QString& file);

// A cell's UTF-8 text as it stands: a U+FEFF at its start belongs to the text
// (QString::fromUtf8 would take it for a byte-order mark and drop it).
QString Cell_Text(const char* utf8, qsizetype length = -1);

