#pragma once

#include "compiler/bank_compiler.h"

#include <QString>

inline constexpr const char* Bank1_File_Name = "bank1.bin";
inline constexpr const char* Bank2_File_Name = "bank2.bin";

// Writes bank1.bin and bank2.bin into bin_dir, creating the folder when it is missing.
// Each file is replaced atomically; bank2.bin, which carries the TLS key and the
// passwords, is readable by its owner only. Nothing is written when bin_dir or a bank
// is a symbolic link, nor while another save holds the folder (after a bounded wait:
// "configuration in use"). Returns an empty text on success, otherwise a message for
// an error box naming the file or folder and the reason.
QString Save_Bank_Files(const QString& bin_dir, const TCompiled_Banks& banks);
