#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The one integer reading of the program: optional leading blanks, an optional sign,
// then decimal digits, or hexadecimal digits after "$" or "0x"; nothing may follow.
// The value must fit a 32-bit signed integer. Any other text, the empty one
// included, is not a number (nullopt); each caller substitutes its own default.
std::optional<int32_t> Read_Integer(const QString& text);

// Read_Integer with the caller's default for text that is not a number.
int32_t Read_Integer_Or(const QString& text, int32_t default_value);
