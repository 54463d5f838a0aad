// The TLS module of tessara-cli (see tls_module.h); built apart from the program.
#include "cli/tls_module.h"

namespace {

const TTLS_Module Module{TLS_Module_Version, Inspect_TLS_Files, TLS_Inspection_Json, TLS_Finding_Text,
                         TLS_Code_Name,      TLS_What_Name,     TLS_Time_Text};

} // namespace

extern "C" __attribute__((visibility("default"))) const TTLS_Module* Tessara_TLS_Module()
{
    return &Module;
}
