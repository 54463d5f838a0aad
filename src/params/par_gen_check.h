#pragma once

#include "params/par_gen.h"

#include <optional>

// The checks run before ParGen.xml is written: address bytes 0 to 255 (the DNS bytes
// only while DNS is on, the gateway bytes only while their gateway is on), ports 0 to
// 65535 except 10000, the poll time 0 to 10000000. Values are read with Read_Integer;
// a text that is not a number counts as -1 and fails its range.
// Returns the interface-text index of the message of the first failing check, or
// nullopt when every check passes. Changes nothing; the caller shows the message.
std::optional<int> Controllo_Dati(const TPar_Gen& par);

// The first failing check: its message and the value it refused (so that a window can
// point at the field).
struct TPar_Gen_Refusal {
    int Message;
    QString TPar_Gen::*Value;
};
std::optional<TPar_Gen_Refusal> First_Refusal(const TPar_Gen& par);
