#pragma once

#include "update/update_job.h"

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

// tessara-cli: one entry per command, so a new command is one more table row.

enum TExit_Code { Exit_Ok = 0, Exit_Failure = 1, Exit_Usage = 2 };
// update's own exit statuses, 3 to 11, are TUpdate_Exit_Code (update/update_job.h).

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
    // Prints what Out holds now and empties it, for results that come one by one during a
    // long run; only once the rest of Out is a result at any exit status up to Last_Result.
    // Empty: Out is printed at the end only.
    std::function<void()> Release_Out;
    // Shows a line on standard error in place, when it is a terminal (the text made safe
    // there); an empty text clears it. Empty when standard error is no terminal.
    std::function<void(const QString& line)> Progress;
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
