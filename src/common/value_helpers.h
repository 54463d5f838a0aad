#pragma once

#include <QChar>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

// text without the characters up to U+0020 (blanks, tabs, line breaks) at its ends: a
// value "without surrounding blanks". Unicode spaces such as U+00A0 are part of the value
// and stay.
QString Trim_Blanks(const QString& text);

// The decimal separator of the user's regional settings: "," or "."; "," when the
// locale gives anything else.
QChar Get_Decimal_Separator();

struct TFloat_Result {
    bool Ok = false;
    float Value = 1.0f;
};

// Reads a decimal number written with either "," or "." as decimal mark, with an
// optional sign ("+2", "-1,5") and surrounding blanks. separator is the system's
// separator (Get_Decimal_Separator); every "," or "." of the text is turned into it
// before reading. Failure gives Ok false and the value 1.0.
TFloat_Result Text_To_Float(const QString& text, QChar separator);
// The same on text held as bytes, each byte one character (Latin-1): for ASCII text it
// reads what the QString form reads from that text.
TFloat_Result Text_To_Float(std::string_view text, QChar separator);
// The reading of Text_To_Float for a short plain decimal ("12", " -0,5", "1.25"; at most
// 15 digits, no exponent) with separator '.' or ',', computed without the general
// conversion; nullopt for any other text or separator.
std::optional<TFloat_Result> Short_Decimal_To_Float(std::string_view text, QChar separator);

struct TIP_Split {
    bool Ok = false;
    std::array<QString, 4> Octets;
};

// Splits a dotted IPv4 address at its first three dots into four pieces without their
// surrounding blanks (the fourth keeps anything after a further dot); Ok when each piece
// reads as an integer from 0 to 255.
TIP_Split Split_IP_Address(const QString& text);
