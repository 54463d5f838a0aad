#pragma once

#include "params/par_gen_keys.h"

#include <QString>

struct TPar_Gen_Read {
    TPar_Gen Values;
    // Empty, or the message for an error box when the file exists but gives nothing (not
    // well-formed XML, no usable root, unreadable); Values then hold the no-file defaults.
    QString Error;
};

// Reads ParGen.xml. A missing file, a missing key or an unusable element is not an
// error: each takes its default or fallback. Values are not range-checked here.
TPar_Gen_Read Read_ParGen(const QString& path);

// Builds the document from scratch (root Par_Gen with the 50 keys in order, then the
// version comment; nothing of an earlier file is carried over) and replaces the file
// atomically, readable and writable by its owner only: it carries two passwords and
// the TLS private key.
// Returns an empty text on success, otherwise the message for an error box; the earlier
// file is then left as it was.
QString Write_ParGen(const QString& path, const TPar_Gen& par);
