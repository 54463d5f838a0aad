#pragma once

#include <QString>
#include <QStringView>

// Texts from outside (names, paths, certificate subjects, values of a bank) printed on a
// terminal. A control character can move the cursor or start an escape sequence; a
// bidirectional control (U+202E...) or a line separator (U+2028, U+2029, U+0085) can show
// the end of a line first or break it where the program did not. Such characters are
// printed as codes, never as themselves.

// C0 and C1 controls, DEL, the bidirectional controls (U+061C, U+200E, U+200F,
// U+202A-U+202E, U+2066-U+2069) and U+2028, U+2029.
bool Is_Terminal_Control(char16_t c);

// One text inside a line: each such character as \xHH (below U+0100) or \uHHHH, line
// feeds and tabs included.
QString Terminal_Text(QStringView text);

// A whole output, several lines or a JSON document: line feeds and tabs stay, every other
// such character becomes \uHHHH, which a JSON reader takes as the character itself.
QString Terminal_Output(QStringView text);

// A value for a message: characters one cannot see (format and control characters,
// spaces other than U+0020, a surrogate half) as <U+XXXX>, a value of more than 40
// characters cut with "…".
QString Visible_Value(QStringView value);
