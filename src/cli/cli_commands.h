#pragma once

#include <QStringList>
#include <QTextStream>
#include <optional>

// tessara-cli: one entry per command, so a new command is one more table row.

enum TExit_Code { Exit_Ok = 0, Exit_Failure = 1, Exit_Usage = 2 };

// update: the stage that failed.
enum TUpdate_Exit_Code {
    Exit_Update_Compile = 3,     // the folder is missing, a file cannot be read, or it does not fit
    Exit_Update_Banks = 4,       // bank1.bin or bank2.bin cannot be written
    Exit_Update_Not_Found = 5,   // the device did not answer the echo requests
    Exit_Update_Address = 6,     // no echo could be sent to the address
    Exit_Update_Parameters = 7,  // Ethernet_Update.xml cannot be written
    Exit_Update_Not_Started = 8, // not started: the updater, the firmware image or Wine is missing,
                                 // or it cannot be started
    Exit_Update_Timed_Out = 9,   // the updater was still running at the time limit
    Exit_Update_Failed = 10,     // the updater ended with a status other than 0, or was killed
    Exit_Update_Running = 11,    // the updater of an earlier run from the same AppDir still runs
};

// What a command prints. Standard output is held until the command ends and printed only
// when its exit status is a result; a command that failed prints nothing there. Both
// streams show the characters of Is_Terminal_Control as codes (common/terminal_text.h).
struct TCli_Streams {
    QTextStream& Out;
    QTextStream& Err;
    // The highest exit status whose output is a result (check's findings, diff's changes).
    int Last_Result = Exit_Ok;
    // The exit status when standard output cannot be written.
    int Output_Failure = Exit_Failure;
};

struct TCli_Command {
    const char* Name;
    const char* Synopsis; // arguments after the command name
    const char* Summary;
    const char* Help; // options and details, shown by "COMMAND --help"
    int (*Run)(const QStringList& arguments, TCli_Streams& streams);
};

int Run_Compile(const QStringList& arguments, TCli_Streams& streams);
int Run_Dump(const QStringList& arguments, TCli_Streams& streams);
int Run_Check(const QStringList& arguments, TCli_Streams& streams);
int Run_Map(const QStringList& arguments, TCli_Streams& streams);
int Run_Resave(const QStringList& arguments, TCli_Streams& streams);
int Run_Update_Command(const QStringList& arguments, TCli_Streams& streams);
int Run_Export(const QStringList& arguments, TCli_Streams& streams);
int Run_Import(const QStringList& arguments, TCli_Streams& streams);
int Run_Tls(const QStringList& arguments, TCli_Streams& streams);
int Run_Diff(const QStringList& arguments, TCli_Streams& streams);
int Run_Report(const QStringList& arguments, TCli_Streams& streams);
int Run_History(const QStringList& arguments, TCli_Streams& streams);
int Run_Fleet(const QStringList& arguments, TCli_Streams& streams);

// Parsed arguments of one command: positional values and options.
struct TParsed_Arguments {
    QStringList Positional;
    QStringList Flags;                     // options without a value, e.g. "--json"
    QList<QPair<QString, QString>> Values; // options with a value, e.g. "--out" DIR
    // Set when the command is done already: its help was printed (Exit_Ok) or a usage
    // error (Exit_Usage).
    std::optional<int> Finished;

    QString Value(const QString& option) const;
    bool Has_Flag(const QString& flag) const { return Flags.contains(flag); }
};

// Splits a command's arguments; flags and value_options are the options it knows.
// "--opt=value" and "--opt value" both work, the latter only for a value that does not
// begin with '-'; an option given twice is a usage error; "--" ends the options.
// "--help" (or "-h") prints the command's help, with positional arguments beside it but
// no other option.
TParsed_Arguments Parse_Arguments(TCli_Streams& streams, const char* command, const QStringList& arguments,
                                  const QStringList& flags, const QStringList& value_options);

// Prints a usage error with a pointer to the command's help; returns Exit_Usage.
int Usage_Error(TCli_Streams& streams, const char* command, const QString& message);
