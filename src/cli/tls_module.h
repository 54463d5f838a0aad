#pragma once

#include "params/tls_inspection.h"

// The TLS inspection reads keys and certificates with OpenSSL, whose library costs more
// to load than the rest of tessara-cli's start. Only tls and check use it, so it is a
// module of its own that only they load, with the same folders as the picture module
// (picture_module.h). Both sides come from one build.

inline constexpr int TLS_Module_Version = 1;
inline constexpr const char* TLS_Module_Entry = "Tessara_TLS_Module";

// The functions of params/tls_inspection.h that tessara-cli calls.
struct TTLS_Module {
    int Version;
    TTLS_Inspection (*Inspect_Files)(const QString& par_gen_path, const QString& known_cert_path,
                                     const QDateTime& at, QString* error);
    QByteArray (*Json)(const TTLS_Inspection& inspection);
    QString (*Finding_Text)(const TTLS_Finding& finding, const TTLS_Inspection& inspection,
                            const TLang_Strings& lang);
    const char* (*Code_Name)(TTLS_Code code);
    const char* (*What_Name)(TTLS_What what);
    QString (*Time_Text)(const QDateTime& time);
};
