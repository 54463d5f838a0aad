#pragma once

#include <cstddef>
#include <functional>
#include <pugixml.hpp>
#include <span>

// The rows of a table file read straight from its bytes, without building a document,
// when the file has the plain shape the table editor writes:
//
//   <Root><row A="v" B="w"/><row A="x" B="y"/></Root><!--comment-->
//
// that is, a root element without attributes at the very first byte; in it only blanks
// and rows, each an empty element with attributes whose values hold no reference ('&'),
// tab, line feed or carriage return (the characters the parser would change); after it
// only blanks and comments. For such a file the values are the bytes between the quotes,
// exactly what the document would give.
//
// A row is read into values by column: values[i] is the value of the first attribute
// named names[i], null when the row has none; attributes of other names are ignored.

// Called once per row, in file order; the values live until the call returns.
using TPlain_Row_Handler = std::function<void(const char* const* values)>;

// Reads the rows of data, a well-formed UTF-8 document (data[size] must be a zero byte).
// False when the file is not of the plain shape; handle may then have been called for
// the rows before the place where that showed, and the caller starts over on the
// document. data is written to while a row is read and is as it was when this returns.
bool Read_Plain_Rows(char* data, std::size_t size, std::span<const char* const> names,
                     const TPlain_Row_Handler& handle);

// The rows of a loaded document the same way: handle is called for each row, a child
// element of the document's first node.
void Read_Document_Rows(const pugi::xml_document& doc, std::span<const char* const> names,
                        const TPlain_Row_Handler& handle);
