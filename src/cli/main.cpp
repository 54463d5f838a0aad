// tessara-cli: the configurator's compiler and checks without a window, for scripts
// and batch work.
#include "cli/cli_commands.h"

#include "common/build_identity.h"

#include <QCoreApplication>
#include <cstdio>
#include <iterator>

namespace {

const TCli_Command Commands[] = {
    {"compile", "CONFIG_DIR [--out DIR]", "compile a configuration folder into bank1.bin and bank2.bin",
     "Reads ParGen.xml, IEC61850_Variables.xml and TLS_Known_Cert.xml of CONFIG_DIR (a missing\n"
     "file counts as not configured) and writes bank1.bin and bank2.bin.\n"
     "\n"
     "  --out DIR   write the banks into DIR (created when missing); default CONFIG_DIR/bin\n"
     "\n"
     "Exit status: 0 written; 1 a file cannot be read or parsed, the configuration does\n"
     "not fit into the device, or a bank cannot be written; 2 usage error.\n",
     Run_Compile},
    {"dump", "FILE [--json] [--show-secrets]", "decode a bank file and show every field",
     "Recognises bank1.bin (the parameter block, with its checksum) or bank2.bin (NTP text,\n"
     "IEC 61850 section, known certificates, variables and the texts their addresses point\n"
     "at) by its content.\n"
     "\n"
     "  --json           machine-readable output\n"
     "  --show-secrets   show the TLS key, the key password and the server password,\n"
     "                   which are hidden otherwise\n"
     "\n"
     "Exit status: 0 decoded; 1 the file cannot be read or is neither bank; 2 usage error.\n",
     Run_Dump},
    {"check", "CONFIG_DIR", "run the forms' checks over a configuration folder",
     "Reads ParGen.xml, IEC61850_Variables.xml and TLS_Known_Cert.xml as the forms load them\n"
     "and runs the checks their OK buttons run. Prints one line per finding on standard\n"
     "output, the file name first and then the message the form shows (in English):\n"
     "  - the first failing check of the parameters and of the variables table; a missing\n"
     "    ParGen.xml is checked as the form's defaults, which it refuses;\n"
     "  - a file that cannot be read or parsed;\n"
     "  - rows that saving would drop: those from the first empty Name or Certificate on,\n"
     "    and those beyond the table's size (50 variables, 10 certificates);\n"
     "  - whether the second bank fits into the device.\n"
     "Nothing is written.\n"
     "\n"
     "Exit status: 0 everything passes; 1 a finding, or CONFIG_DIR is no folder; 2 usage error.\n",
     Run_Check},
    {"resave", "CONFIG_DIR [--drop-lost-rows]", "rewrite a configuration's files as the forms' OK does",
     "Reads each file of CONFIG_DIR that exists as its form does and writes it back as the\n"
     "form's OK would, after the same checks: ParGen.xml gets the current layout (its 50\n"
     "keys in order, older DNS keys carried into the current ones and then dropped) and stays\n"
     "readable by its owner only. Each file is replaced atomically; missing files are not\n"
     "created. A file that cannot be read, fails a check, or would lose rows (see 'check')\n"
     "is reported on standard error and left unchanged.\n"
     "\n"
     "  --drop-lost-rows   save the tables even so, without the rows the form would drop\n"
     "\n"
     "Exit status: 0 every present file rewritten; 1 a file left unchanged or not written,\n"
     "or CONFIG_DIR holds none of the three files; 2 usage error.\n",
     Run_Resave},
    {"update",
     "CONFIG_DIR --ip A.B.C.D [--option firmware+configuration|firmware|configuration]\n"
     "                          [--no-read-back] [--app-dir DIR]",
     "compile a configuration and hand it to the updater, as Step 5 does",
     "Compiles CONFIG_DIR and writes bin/bank1.bin and bin/bank2.bin, checks with ICMP echo\n"
     "requests that the device at A.B.C.D answers (two answers within 5 s), writes\n"
     "Ethernet_Update.xml into the program folder, starts Ethernet_Update.exe from there\n"
     "with an empty command line and waits at most 150 s for it to end. One line per stage\n"
     "goes to standard error. The checks of 'check' are not run; run it first. The\n"
     "configurator's settings file Tessara.xml is not touched.\n"
     "\n"
     "  --ip A.B.C.D     address of the device (four numbers 0 to 255)\n"
     "  --option WHAT    what the updater writes: firmware+configuration (default),\n"
     "                   firmware, or configuration\n"
     "  --no-read-back   the updater does not read back what it wrote\n"
     "  --app-dir DIR    the program folder holding Ethernet_Update.exe and MASTER/;\n"
     "                   default the configurator's own (the folder of tessara-cli when\n"
     "                   it is a portable folder the user can write, else the user's\n"
     "                   data folder ~/.local/share/Tessara)\n"
     "\n"
     "Exit status:\n"
     "  0  the updater ran and ended\n"
     "  2  usage error\n"
     "  3  compile: CONFIG_DIR is no folder, a file cannot be read, or it does not fit\n"
     "  4  banks: bank1.bin or bank2.bin cannot be written\n"
     "  5  check: Device Not Found! (the echo requests went unanswered)\n"
     "  6  check: Error!!! Check the Ip Address (no echo could be sent to it)\n"
     "  7  parameters: Ethernet_Update.xml cannot be written\n"
     "  8  updater: Ethernet_Update.exe is missing or cannot be started\n"
     "  9  updater: still running after 150 s (left running)\n",
     Run_Update_Command},
};

const TCli_Command* Find_Command(const QString& name)
{
    for (const TCli_Command& command : Commands) {
        if (name == QLatin1String(command.Name))
            return &command;
    }
    return nullptr;
}

void Print_Usage(QTextStream& out)
{
    out << "Usage: tessara-cli COMMAND [ARGUMENTS]\n"
           "       tessara-cli --help | --version\n"
           "\n"
           "Commands:\n";
    for (const TCli_Command& command : Commands)
        out << "  " << QString::fromLatin1(command.Name).leftJustified(10) << command.Summary << '\n';
    out << "\nRun 'tessara-cli COMMAND --help' for the arguments of a command.\n";
}

void Print_Command_Help(QTextStream& out, const TCli_Command& command)
{
    out << "Usage: tessara-cli " << command.Name << ' ' << command.Synopsis << "\n\n"
        << command.Summary << ".\n\n"
        << command.Help;
}

} // namespace

QString TParsed_Arguments::Value(const QString& option) const
{
    for (const auto& [name, value] : Values) {
        if (name == option)
            return value;
    }
    return {};
}

TParsed_Arguments Parse_Arguments(const QStringList& arguments, const QStringList& flags,
                                  const QStringList& value_options)
{
    TParsed_Arguments parsed;
    bool options_end = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (options_end || !a.startsWith(u'-') || a == QStringLiteral("-")) {
            parsed.Positional << a;
            continue;
        }
        if (a == QStringLiteral("--")) {
            options_end = true;
            continue;
        }
        if (a == QStringLiteral("--help") || a == QStringLiteral("-h")) {
            parsed.Help = true;
            continue;
        }
        const qsizetype equals = a.indexOf(u'=');
        const QString name = equals < 0 ? a : a.left(equals);
        if (flags.contains(name) && equals < 0) {
            parsed.Flags << name;
        } else if (value_options.contains(name)) {
            QString value;
            if (equals >= 0) {
                value = a.mid(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                parsed.Error = QStringLiteral("option '%1' needs a value").arg(name);
                return parsed;
            }
            if (value.isEmpty()) {
                parsed.Error = QStringLiteral("option '%1' needs a value").arg(name);
                return parsed;
            }
            parsed.Values.append({name, value});
        } else {
            parsed.Error = QStringLiteral("unknown option '%1'").arg(a);
            return parsed;
        }
    }
    return parsed;
}

int Usage_Error(TCli_Streams& streams, const char* command, const QString& message)
{
    streams.Err << "tessara-cli " << command << ": " << message << '\n'
                << "Try 'tessara-cli " << command << " --help'.\n";
    return Exit_Usage;
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    TCli_Streams streams{out, err};

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.isEmpty()) {
        Print_Usage(err);
        return Exit_Usage;
    }
    const QString first = arguments.takeFirst();
    if (first == QStringLiteral("--help") || first == QStringLiteral("-h")) {
        Print_Usage(out);
        return Exit_Ok;
    }
    if (first == QStringLiteral("help")) {
        if (arguments.isEmpty()) {
            Print_Usage(out);
            return Exit_Ok;
        }
        if (const TCli_Command* command = Find_Command(arguments.first())) {
            Print_Command_Help(out, *command);
            return Exit_Ok;
        }
        err << "tessara-cli: unknown command '" << arguments.first() << "'\nTry 'tessara-cli --help'.\n";
        return Exit_Usage;
    }
    if (first == QStringLiteral("--version")) {
        out << "tessara-cli " << Build_Identity::Software_Version << " (" << Build_Identity::Software_Code
            << ", " << Build_Identity::Device_Description << ")\n";
        return Exit_Ok;
    }
    const TCli_Command* command = Find_Command(first);
    if (!command) {
        err << "tessara-cli: unknown command '" << first << "'\nTry 'tessara-cli --help'.\n";
        return Exit_Usage;
    }
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        Print_Command_Help(out, *command);
        return Exit_Ok;
    }
    const int code = command->Run(arguments, streams);
    out.flush();
    err.flush();
    return code;
}
