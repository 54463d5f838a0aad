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

// What Compile_And_Save_Banks did: the compiled banks (empty when the compile failed)
// and why it stopped.
struct TSaved_Banks {
    TCompiled_Banks Banks; // Banks.Error: a file could not be read, or the banks do not fit
    QString Save_Error;    // the folder or a bank file could not be written
    bool Compiled() const { return Banks.Ok(); }
    bool Ok() const { return Banks.Ok() && Save_Error.isEmpty(); }
    // The message for an error box: the compile's, else the save's.
    QString Error() const { return Banks.Ok() ? Save_Error : Banks.Error; }
};

// Compiles the configuration and, only when that succeeded, writes its banks into
// bin_dir (Save_Bank_Files). A bank that was not compiled never reaches the disk.
TSaved_Banks Compile_And_Save_Banks(const TConfig_Paths& paths, const QString& bin_dir,
                                    QChar decimal_separator);
