#pragma once

#include <cstddef>

// A fast well-formedness check for the documents the program itself writes and the
// ordinary hand-edited ones, run before the conforming parser so that it can be skipped.
//
// True only when data is certainly a well-formed XML 1.0 document in UTF-8 (with or
// without a byte-order mark) that the conforming parser takes, and holds no document
// type declaration. It knows a narrow part of XML: ASCII names, elements, attributes,
// text, comments, CDATA sections, the five predefined entities, character references
// and an XML declaration of the usual form at the start. Anything else (UTF-16, a name
// with a non-ASCII letter, a processing instruction, a declaration that names another
// encoding) gives false, as does every fault: false only means "not known", and the
// conforming parser then decides and names the fault.
bool Xml_Quick_Accept(const char* data, std::size_t size);
