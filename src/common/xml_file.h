#pragma once

#include "common/file_access.h"

#include <QString>
#include <QStringView>
#include <cstddef>
#include <functional>
#include <optional>
#include <pugixml.hpp>

// XML files of the program on pugixml.
//
// Files are loaded with the XML declaration, processing instructions and comments
// kept as nodes, so the first node of a document is what a DOM reader gives: a file
// that begins with a declaration or a comment has no usable root element.
// Files are written as UTF-8 without declaration and without indentation.

// The comment written at document level right after the root of configuration files.
inline constexpr const char* Xml_Version_Comment = "SW_VERSION = 1.004";

// Loads the file into doc. Returns an empty text on success, otherwise a message for an
// error box naming the file and, for a parse error, the parser's reason and where it
// failed (line and column).
// Only a well-formed XML 1.0 document is taken: a conforming parser (expat) reads it
// first, and whatever it refuses (bytes that are not UTF-8, a second root or text after
// the root, an undefined entity, a repeated attribute, a reference to a character XML
// does not allow) is such an error. A document type declaration is refused as well: no
// DTD is ever read. UTF-8 with or without a byte-order mark and UTF-16 are taken; a
// declared encoding is not followed. Only a regular file of at most limit bytes is read. When
// missing is given, a file that does not exist sets it and returns no error; anything
// else that is not a readable file (a dangling link, a folder without search
// permission, a FIFO) is an error.
QString Load_Xml_File(const QString& path, pugi::xml_document& doc, bool* missing = nullptr,
                      qint64 limit = File_Limits::Configuration_File);

// Parses XML held in memory; the same rules and messages as Load_Xml_File, with
// display_name standing for the file name.
QString Load_Xml_Buffer(const QByteArray& data, const QString& display_name, pugi::xml_document& doc);

// The conforming parser's verdict alone, as Load_Xml_Buffer asks for it when the quick
// check (common/xml_quick_check.h) is not sure: true when data is well-formed XML 1.0
// without a document type declaration.
bool Conforming_Xml(const QByteArray& data);

// Load_Xml_File for the files of a configuration, whose readers take the first node as
// the root: a document that begins with anything but an element (an XML declaration, a
// comment) gives nothing, and is an error naming the cause
// ("starts with an XML declaration: no usable root").
// missing as for Load_Xml_File: a file that does not exist sets it and is no error.
QString Load_Config_Xml_File(const QString& path, pugi::xml_document& doc, bool* missing = nullptr);

// Reads a document straight from its bytes instead of having it loaded: true when it did.
// data is a well-formed UTF-8 document with a zero byte at data[size], which the reader
// may write to but leaves as it was.
using TXml_Bytes_Reader = std::function<bool(char* data, std::size_t size)>;

// Load_Config_Xml_File, but a well-formed UTF-8 file is first offered to read_bytes; when
// that reads it, doc stays empty. The messages are the same.
QString Load_Config_Xml_File(const QString& path, pugi::xml_document& doc, bool* missing,
                             const TXml_Bytes_Reader& read_bytes);

// The cause when the first node of doc is not an element, else an empty text.
QString No_Usable_Root(const pugi::xml_document& doc);

// Characters an XML 1.0 document can carry: tab, line feed, carriage return, U+0020 to
// U+D7FF, U+E000 to U+FFFD, U+10000 to U+10FFFF.
bool Is_Xml_Char(char32_t c);

// Index (in UTF-16 units) of the first character of text that no XML file can carry: a
// control character other than tab, line feed and carriage return, U+FFFE, U+FFFF, or
// half of a surrogate pair standing alone; -1 when there is none.
qsizetype First_Non_Xml_Char(QStringView text);

// text without the characters First_Non_Xml_Char finds. Fields and cells drop them as
// they are typed or pasted.
QString Drop_Non_Xml_Chars(const QString& text);

// Why a value cannot be saved: "<field> holds U+0001 (character 5), which an XML file
// cannot carry"; at is what First_Non_Xml_Char gave.
QString Non_Xml_Char_Reason(const QString& field, QStringView text, qsizetype at);

// The first node of the document, whatever its kind (element, declaration, comment...).
pugi::xml_node First_Node(const pugi::xml_document& doc);

// First child element of parent whose name is exactly name (case-sensitive).
pugi::xml_node Find_Child_Element(pugi::xml_node parent, const char* name);

// The text of an element under the single-text rule: an element without content gives
// the empty text; an element whose content is exactly one text or CDATA node gives
// that node's text; any other content (child elements, several nodes, comments) gives
// nullopt, as does a null node.
std::optional<QString> Single_Text(pugi::xml_node element);

// Attribute value as text, or nullopt when the attribute is missing.
std::optional<QString> Attribute_Text(pugi::xml_node element, const char* name);

// Starts a document with the root element; when with_version_comment is true the
// comment Xml_Version_Comment follows the root at document level.
pugi::xml_node New_Xml_Document(pugi::xml_document& doc, const char* root_name, bool with_version_comment);

// Appends <name>text</name> to parent (no content for an empty text).
pugi::xml_node Append_Text_Element(pugi::xml_node parent, const char* name, const QString& text);

// Serialises the document as UTF-8, no declaration, no indentation.
QByteArray Xml_To_Bytes(const pugi::xml_document& doc);

// Xml_To_Bytes followed by Save_File_Atomic; limit is the limit of the file's reader.
QString Save_Xml_File(const QString& path, const pugi::xml_document& doc, qint64 limit,
                      TFile_Access access = TFile_Access::Default);
