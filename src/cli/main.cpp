// tessara-cli: the configurator's compiler and checks without a window, for scripts
// and batch work.
#include "cli/cli_commands.h"
#include "cli/cli_modules.h"

#include "common/build_identity.h"
#include "common/file_access.h"
#include "common/terminal_text.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QStringDecoder>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <unistd.h>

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
    {"check", "CONFIG_DIR [--strict]", "run the forms' checks over a configuration folder",
     "Reads ParGen.xml, IEC61850_Variables.xml and TLS_Known_Cert.xml as the forms load them\n"
     "and runs the checks their OK buttons run. Prints one line per finding on standard\n"
     "output, the file name first and then the message the form shows (in English):\n"
     "  - the first failing check of the parameters and of the variables table; a missing\n"
     "    ParGen.xml is checked as the form's defaults, which it refuses;\n"
     "  - a file that cannot be read or parsed;\n"
     "  - rows that saving would drop: those from the first empty Name or Certificate on,\n"
     "    and those beyond the table's size (50 variables, 10 certificates);\n"
     "  - whether the second bank fits into the device.\n"
     "After the variables file's own result come its warnings, one line each, from the\n"
     "data-array map of the rows the compile takes (see 'map'): variables that share bytes,\n"
     "run past the end of the data array, or share a name, e.g.\n"
     "  warning: rows 3 and 7 overlap at bytes 104-105\n"
     "While TLS is enabled in ParGen.xml, the findings of 'tls' on the key and the\n"
     "certificates follow as warnings too (those of the known certificates only while only\n"
     "known certificates are accepted). Nothing is written.\n"
     "\n"
     "  --strict   a warning is a finding too (exit status 1)\n"
     "\n"
     "Exit status: 0 everything passes (warnings allowed without --strict); 1 a finding, or\n"
     "CONFIG_DIR is no folder; 2 usage error.\n",
     Run_Check},
    {"map", "CONFIG_DIR [--json] [--svg FILE] [--png FILE]",
     "show where the variables lie in the converter's internal data array",
     "Reads IEC61850_Variables.xml of CONFIG_DIR and takes the rows the compile takes (Enable\n"
     "exactly \"Y\"), each placed as the compiler places it: bytes Position to\n"
     "Position+Length-1, or for \"Digital (Bit)\" bit StartBit of byte Position. Prints one\n"
     "line per problem, nothing when there is none:\n"
     "  - overlap: variables that use the same byte of the 1438-byte array (bit variables\n"
     "    only on the same bit; a bit inside a byte variable's byte is an overlap); the\n"
     "    variables that collide with each other, directly or through others, form one problem;\n"
     "  - past_end: a variable whose last byte lies beyond 1437;\n"
     "  - duplicate_name: variables with the same Name, blanks at its ends not counted.\n"
     "Rows are the rows' places in the file, counting from 1. Nothing is refused: the\n"
     "device takes such a list as it is.\n"
     "\n"
     "  --json       print one object instead:\n"
     "               {\"size\": 1438, \"used_bytes\": N, \"variables\": [{\"row\", \"name\",\n"
     "               \"first\", \"last\", \"bit\": null or 0..7}], \"problems\": [{\"kind\",\n"
     "               \"rows\", \"bytes\"}]}; rows and bytes ascending, problems by kind, then\n"
     "               first row; bytes past the end listed up to 64 per problem\n"
     "  --svg FILE   also draw the map as an SVG picture into FILE\n"
     "  --png FILE   also draw the map as a PNG picture into FILE\n"
     "\n"
     "Exit status: 0 mapped, with or without problems; 1 CONFIG_DIR is no folder, the file\n"
     "cannot be read or parsed, or a picture cannot be written (then no problem is printed\n"
     "either); 2 usage error.\n",
     Run_Map},
    {"tls", "CONFIG_DIR [--json] [--at YYYY-MM-DD]",
     "inspect the TLS key and certificates of a configuration",
     "Reads the TLS key, key password, server and root certificate of ParGen.xml and every\n"
     "row of TLS_Known_Cert.xml with OpenSSL and prints, for each, whether a PEM object of\n"
     "its kind was read, its subject, issuer, validity, key type and size and SHA-256\n"
     "fingerprint (of the key: of its public key), then the findings, one line each with\n"
     "its code:\n"
     "  not_pem         text, but no readable object of its kind\n"
     "  key_password    the key is encrypted and the password does not open it\n"
     "  key_kdf_cost    the key's password derivation asks for more than any tool writes\n"
     "                  (PBKDF2 or PKCS#12 over 10,000,000 rounds, scrypt over 256 MiB of\n"
     "                  work); the key is not opened, so nothing else is judged of it\n"
     "  key_mismatch    the key is not the server certificate's key\n"
     "  chain           the server certificate does not verify against the root certificate\n"
     "  expired, not_yet_valid, expires_soon (within 30 days)\n"
     "  weak_key        RSA under 2048 bits, EC under 256\n"
     "  weak_signature  signed with MD5 or SHA-1\n"
     "  duplicate       two enabled known certificates are the same\n"
     "  missing         TLS is enabled and the key or the server certificate is empty, or\n"
     "                  only known certificates are accepted and none is enabled\n"
     "No key, password or certificate text is printed.\n"
     "\n"
     "  --json            one JSON object: {\"items\": [...], \"findings\": [...]}\n"
     "  --at YYYY-MM-DD   judge the dates at the start of this day (UTC); default now\n"
     "\n"
     "Exit status: 0 inspected, whether or not there are findings; 1 CONFIG_DIR is no\n"
     "folder or a file cannot be read or parsed; 2 usage error.\n",
     Run_Tls},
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
     "with an empty command line and waits at most 150 s for it to end. A Windows updater\n"
     "(the maker's) is started through wine, found on PATH, and the parameter file names\n"
     "the files by their Windows paths (winepath -w). The firmware image, the updater and\n"
     "Wine are looked for before the device is checked. The address is used without\n"
     "leading zeros (010 is 10). One line per stage goes to standard error. The checks of\n"
     "'check' are not run; run it first. The configurator's settings file Tessara.xml is\n"
     "not touched. Once the updater has ended with status 0, the banks it was given are\n"
     "kept in CONFIG_DIR/bin/sent as the pair last sent (see 'diff'); when that fails, a\n"
     "line 'sent: ...' says why. Any other end leaves the pair kept before.\n"
     "Every run past the checks of its arguments and the compile adds one record to\n"
     "CONFIG_DIR/bin/sent/history.jsonl (see 'history'); when that fails, a line\n"
     "'history: ...' says why. One updater at a time per program folder: while the\n"
     "updater of an earlier run (of the window or of 'update') still runs, nothing starts.\n"
     "\n"
     "  --ip A.B.C.D     address of the device (four numbers 0 to 255, the first not 0);\n"
     "                   any other text is a usage error, before anything is written\n"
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
     "  8  updater: not started: Ethernet_Update.exe, MASTER/Sim52018.sim (when the option\n"
     "     writes the firmware) or, for a Windows updater, wine is missing, or it cannot be\n"
     "     started\n"
     "  9  updater: still running after 150 s (left running)\n"
     "  10 updater: ended with a status other than 0, or was killed\n"
     "  11 updater: the updater of the earlier run is still running (nothing started)\n",
     Run_Update_Command},
    {"export", "CONFIG_DIR variables|certificates [--out FILE] [--separator ,|;] [--formulas-as-text]",
     "write a table of a configuration as a CSV file for spreadsheets",
     "Reads IEC61850_Variables.xml (variables) or TLS_Known_Cert.xml (certificates) of\n"
     "CONFIG_DIR as its form does and writes the rows its OK would save as CSV: a header\n"
     "line with the column names of the table file, then one line per row, each field the\n"
     "cell's text unchanged; UTF-8 with a byte-order mark, lines ending CR LF, fields quoted\n"
     "as RFC 4180 asks. Rows that OK would drop are left out, with a warning on standard\n"
     "error. A missing table file is an empty table (the header line only).\n"
     "A cell that begins with =, +, -, @, tab or CR is evaluated by a spreadsheet as a\n"
     "formula: such cells are named in a warning on standard error (line and column).\n"
     "\n"
     "  --out FILE          write FILE (replaced atomically); default standard output\n"
     "  --separator SEP     , (default) or ;\n"
     "  --formulas-as-text  write ' before such a cell (and before one whose leading 's\n"
     "                      are followed by such a character), so that a spreadsheet shows\n"
     "                      it as text; 'import --formulas-as-text' takes the ' away again\n"
     "\n"
     "Exit status: 0 written; 1 CONFIG_DIR is no folder, the table file cannot be read\n"
     "or parsed, or FILE cannot be written; 2 usage error.\n",
     Run_Export},
    {"import", "CONFIG_DIR variables|certificates FILE [--separator ,|;|tab] [--formulas-as-text]",
     "replace a table of a configuration by the rows of a CSV file",
     "Reads the CSV file FILE (as 'export' writes it, or as a spreadsheet saves it) and,\n"
     "when it passes, writes IEC61850_Variables.xml or TLS_Known_Cert.xml of CONFIG_DIR as\n"
     "the form's OK would with these rows, replacing the file atomically.\n"
     "FILE may be UTF-8 or UTF-16 with a byte-order mark, UTF-8 without one, or else\n"
     "Windows-1252; lines may end CR LF, LF or CR; quoted fields may span lines. The header\n"
     "line names the columns in any order and letter case; a column it leaves out takes the\n"
     "value the table file gives a missing attribute (Enable Y; ReadOnly, Swap and SwapWord\n"
     "N; others empty). Values are taken unchanged, except in the check-box columns (Enable,\n"
     "ReadOnly, Swap, SwapWord): y, yes, true, 1 are Y and n, no, false, 0 or an empty\n"
     "field N, in any letter case and with blanks around.\n"
     "Refused, with the line and nothing written: an unknown or repeated column, a line\n"
     "with more fields than the header, an unterminated quote, more rows than the table\n"
     "holds (50 variables, 10 certificates), a character the table file cannot hold, any\n"
     "other value in a check-box column, bytes that are not the UTF-8 or UTF-16 their\n"
     "byte-order mark names; then the form's checks (the first failing one, as 'check'\n"
     "prints it) and rows that OK would drop (after the first empty Name or Certificate).\n"
     "\n"
     "  --separator SEP     , or ; or tab; default: the one the header line uses\n"
     "  --formulas-as-text  remove the ' that 'export --formulas-as-text' wrote: one leading\n"
     "                      ' of a cell whose next character is =, +, -, @, tab, CR or '\n"
     "                      followed by them; without it nothing is removed\n"
     "\n"
     "Exit status: 0 written; 1 refused, FILE cannot be read, CONFIG_DIR is no folder, or\n"
     "the table file cannot be written; 2 usage error.\n",
     Run_Import},
    {"diff", "OLD NEW [--json]  |  CONFIG_DIR [--json]",
     "show what changes on the device between two bank pairs",
     "Compares two bank pairs field by field, in the names 'dump' shows: OLD and NEW are\n"
     "folders holding bank1.bin and bank2.bin. With one CONFIG_DIR, the configuration is\n"
     "compiled in memory and compared with the pair last handed to the updater for it\n"
     "(CONFIG_DIR/bin/sent); nothing is written.\n"
     "\n"
     "Reported: the parameter block's fields; the NTP text, the server port and TLS_Enable\n"
     "of the second bank; that the key, the key password, the server password or a\n"
     "certificate changed (never their text; certificates by SHA-256 fingerprint); the\n"
     "variables matched by Name (added, removed, fields changed, one line when only their\n"
     "order changed); the known certificates added or removed, by fingerprint. Addresses\n"
     "inside the banks are not reported.\n"
     "\n"
     "  --json   {\"changes\": [{\"section\", \"field\", \"name\", \"change\", \"old\", \"new\"}]}\n"
     "\n"
     "Exit status: 0 no change; 1 changes; 2 trouble: a folder or bank is missing, a bank\n"
     "is damaged, CONFIG_DIR cannot be compiled or was never sent, or a usage error.\n",
     Run_Diff},
    {"report", "CONFIG_DIR --pdf FILE [--lang LANGUAGE]",
     "write the commissioning report of a configuration as a PDF file",
     "Writes an A4 PDF for the acceptance of a commissioning: the software code, the\n"
     "configuration and device name, the program version, date and time; the communication\n"
     "parameters grouped as the parameters form shows them (the server password, the TLS key\n"
     "and its password only as set or not set, never their text); the TLS key and\n"
     "certificates (subject, issuer, validity, key type, SHA-256, findings, as 'tls'); the\n"
     "variables table with every column; the data-array map's picture and its problems (as\n"
     "'map'); the known certificates; the bank pair that would be sent now (compiled in\n"
     "memory, nothing written) and the pair last sent (CONFIG_DIR/bin/sent), their sizes and\n"
     "SHA-256, and the changes between them (as 'diff'); the last ten updates; and a block for\n"
     "the signatures of who commissioned and who accepted. Every page ends with 'Page N of M'.\n"
     "The texts are in the configurator's interface language (its settings file), read from\n"
     "the LANGUAGE folder of its program folder as the window reads them.\n"
     "\n"
     "  --pdf FILE         write the report into FILE (replaced atomically; a FIFO or device\n"
     "                     is written into)\n"
     "  --lang LANGUAGE    the language of LANGUAGE/LANGUAGE.lng instead, e.g. Deutsch\n"
     "\n"
     "Exit status: 0 written; 1 CONFIG_DIR is no folder, a file cannot be read or parsed, the\n"
     "language file is missing or unreadable, or FILE cannot be written; 2 usage error.\n",
     Run_Report},
    {"history", "CONFIG_DIR [--json] [--verify]", "list the update runs recorded for a configuration",
     "Reads CONFIG_DIR/bin/sent/history.jsonl, the record every update run leaves (of the\n"
     "window and of 'update'), and prints the records oldest first as a table: time (UTC),\n"
     "address, option, result (ended, timed_out, not_started, not_reachable, refused), the\n"
     "updater's exit status and the number of changes against the pair sent before ('-'\n"
     "for none). A line that is no record (cut short by a crash, or edited) is named on\n"
     "standard error. A missing file is an empty history.\n"
     "\n"
     "  --json     {\"records\": [...]}, each record as it is stored\n"
     "  --verify   check that each record names the one before it (\"prev\", the SHA-256\n"
     "             of the line before; \"seq\", its number) and that the kept pair of\n"
     "             bin/sent is the pair the newest run that ended with status 0 sent; a\n"
     "             last line 'verify: sound' or 'verify: broken: ' with the line and what\n"
     "             broke (edited, removed, cut short, a kept pair not the one recorded);\n"
     "             with --json, \"verify\": {\"sound\", \"line\", \"what\"}\n"
     "\n"
     "Exit status: 0 listed (with --verify: sound); 1 with --verify, broken; 2 CONFIG_DIR\n"
     "is no folder, the history or the kept pair cannot be read, or a usage error.\n",
     Run_History},
    {"fleet",
     "create TEMPLATE_DIR LIST [--projects DIR] [--replace-values]\n"
     "   or: tessara-cli fleet check|compile LIST [--projects DIR] [--json] [--keep-going]\n"
     "   or: tessara-cli fleet update LIST [--projects DIR] [--json] [--keep-going]\n"
     "                          [--option WHAT] [--no-read-back] [--app-dir DIR]",
     "make, check, compile and update many configurations from a device list",
     "create: makes one configuration per row of the device list LIST (a CSV file, read as\n"
     "'import' reads one; '-' for standard input) in the PROJECTS folder: the three files of\n"
     "TEMPLATE_DIR with the row's values written into ParGen.xml (its bin/ and history are\n"
     "not copied). The list's columns, in any order and letter case:\n"
     "  Configuration    the configuration's name (required; a plain folder name)\n"
     "  Address          the device address for the update, A.B.C.D (checked)\n"
     "  any key of ParGen.xml by its name, the value as the parameters form stores it\n"
     "                   (flags 1 or 0)\n"
     "  Ethernet_IP, Ethernet_SM, Ethernet_GAT, IEC61850_Server_IP, IEC61850_Server_SM,\n"
     "  IEC61850_Server_GAT, Eth_Conn_Primary_DNS, Eth_Conn_Secondary_DNS\n"
     "                   a dotted address A.B.C.D for the group's four keys\n"
     "  TLS_Server_Key_File, TLS_Server_Server_Certificate_File,\n"
     "  TLS_Server_Root_Certificate_File\n"
     "                   a PEM file (relative to the list's folder) whose text goes into\n"
     "                   the field\n"
     "An empty cell keeps the template's value. An unknown or repeated column, or two\n"
     "columns for one key, refuses the whole list. Each unit then passes the parameters\n"
     "form's checks, or its row is refused; the TLS findings (as 'tls') are printed as\n"
     "warnings. A refused row is told on standard error with its line, the column and the\n"
     "reason, and leaves nothing behind (a new configuration is built in a hidden folder and\n"
     "renamed into place); the other rows go on. The template is never changed. Prints one\n"
     "line per unit made and a summary line.\n"
     "\n"
     "  --projects DIR     make the configurations in DIR; default the PROJECTS folder of\n"
     "                     the configurator's program folder\n"
     "  --replace-values   an existing configuration of a row's name is not refused: only\n"
     "                     the keys the row sets are rewritten in its ParGen.xml (its tables\n"
     "                     and bin/ untouched)\n"
     "\n"
     "Exit status: 0 every row made or rewritten; 1 a row refused, or the template or the\n"
     "list cannot be used (then nothing is made); 2 usage error.\n"
     "\n"
     "check, compile, update: run the job of 'check', 'compile' or 'update' on the\n"
     "configuration PROJECTS/NAME of each row of LIST (read as for create; only its\n"
     "Configuration and Address columns are used), one unit after the other in list order,\n"
     "in one process. check judges as 'check' does without --strict; compile writes each\n"
     "unit's bin/bank1.bin and bin/bank2.bin; update takes the row's Address as --ip (a row\n"
     "without one fails), under each configuration's lock as 'update' takes it, one\n"
     "updater at a time (one parameter file per program folder), and records each run in\n"
     "the unit's history. A unit whose configuration is not in PROJECTS fails with\n"
     "'configuration not found'. Each unit is one line on standard output as it ends:\n"
     "  NAME [ADDRESS]: RESULT, SECONDS s[: MESSAGE]\n"
     "RESULT is ok, warning (done, with warnings: check's warnings and TLS findings,\n"
     "update's 'sent:' and 'history:' lines), failed (the single command's exit status\n"
     "would not be 0), or not_run; MESSAGE is the first error or warning. A summary line\n"
     "ends the list. On a terminal, standard error shows the unit that runs ('7/20 Unit07\n"
     "…'), updated in place.\n"
     "\n"
     "  --projects DIR   the configurations' folder; default as for create\n"
     "  --json           instead of the lines, one object: {\"results\": [{\"configuration\",\n"
     "                   \"address\", \"result\", \"exit\", \"seconds\", \"message\"}]}, one\n"
     "                   entry per row in list order; address and message null when none;\n"
     "                   exit is the single command's exit status for the unit (update's 3\n"
     "                   to 11; 2 for a row without a device address)\n"
     "  --keep-going     go on after a failed unit; without it the run ends at the first\n"
     "                   failed unit and the rest are not_run\n"
     "  --option, --no-read-back, --app-dir   update only, as for 'update'\n"
     "\n"
     "Exit status: 0 every unit ok or warning; 1 a unit failed or was not run; 2 usage\n"
     "error, PROJECTS is no folder, or LIST cannot be read or is refused (nothing run).\n",
     Run_Fleet},
};

// The handler that was active before Quiet_Runtime_Dir_Notice was installed. It is null until main
// has stored it, and stays null when no picture is asked for.
QtMessageHandler Default_Message_Handler = nullptr;

// A session without XDG_RUNTIME_DIR (a script, a container) makes Qt say on standard
// error which folder it takes instead; the pictures never use that folder.
void Quiet_Runtime_Dir_Notice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Both the type and the beginning of the text must match, so other warnings, also those of
    // QStandardPaths, still get through.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    // The test covers a message that arrives while the filter is already installed but main has
    // not yet stored the previous handler.
    if (Default_Message_Handler)
        Default_Message_Handler(type, context, message);
}

// Standard error as the commands write it: each piece at once (update tells its stages
// while it waits), with the terminal's controls as codes.
class TTerminal_Device : public QIODevice {
public:
    explicit TTerminal_Device(FILE* file)
        : File(file)
    {
        open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // The decoder keeps a character that a piece ends inside for the next piece.
        const QString text = Decoder.decode(QByteArrayView(data, size));
        const QByteArray bytes = Terminal_Output(text).toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), File);
        std::fflush(File);
        return size;
    }

private:
    FILE* File;
    QStringDecoder Decoder{QStringDecoder::Utf8};
};

// The comparison is exact and minds letter case. The pointer leads into the static table, so it
// stays valid for the whole run; null means that no command has this name.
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
           "  or:  tessara-cli --help | --version\n"
           "\n"
           "Commands:\n";
    for (const TCli_Command& command : Commands)
        out << "  " << QString::fromLatin1(command.Name).leftJustified(10) << command.Summary << '\n';
    out << "\nRun 'tessara-cli COMMAND --help' for the arguments of a command.\n"
           "\n"
           "Options go as --opt VALUE or --opt=VALUE (the latter for a VALUE beginning with\n"
           "'-'), each at most once; '--' ends the options. A command judges all its arguments\n"
           "before it reads or writes anything (a usage error is exit status 2) and prints\n"
           "nothing on standard output when it fails.\n";
}

void Print_Command_Help(QTextStream& out, const TCli_Command& command)
{
    // The synopsis follows the name directly, so a row whose synopsis spans two lines, as that of
    // update does, brings its own line break and indentation.
    out << "Usage: tessara-cli " << command.Name << ' ' << command.Synopsis << "\n\n"
        << command.Summary << ".\n\n"
        << command.Help;
}

int Program_Usage_Error(TCli_Streams& streams, const QString& message, const QString& hint = {})
{
    streams.Err << "tessara-cli: " << message << "\nTry 'tessara-cli " << (hint.isEmpty() ? "--help" : hint)
                << "'.\n";
    return Exit_Usage;
}

bool Is_Help(const QString& argument)
{
    return argument == QStringLiteral("--help") || argument == QStringLiteral("-h");
}

// The program's own arguments (--help, --version, help COMMAND) or a command's run.
int Run_Program(QStringList arguments, TCli_Streams& streams)
{
    if (arguments.isEmpty()) {
        Print_Usage(streams.Err);
        return Exit_Usage;
    }
    const QString first = arguments.takeFirst();
    if (Is_Help(first) || first == QStringLiteral("--version")) {
        // "--help compile" most likely wants the command's help, but gets neither.
        if (!arguments.isEmpty())
            return Program_Usage_Error(
                streams, QStringLiteral("%1 takes no arguments").arg(first),
                Find_Command(arguments.first()) ? arguments.first() + QStringLiteral(" --help") : QString());
        if (Is_Help(first))
            Print_Usage(streams.Out);
        else
            streams.Out << "tessara-cli " << Build_Identity::Software_Version << " ("
                        << Build_Identity::Software_Code << ", " << Build_Identity::Device_Description
                        << ")\n";
        return Exit_Ok;
    }
    if (first == QStringLiteral("help")) {
        if (arguments.isEmpty()) {
            Print_Usage(streams.Out);
            return Exit_Ok;
        }
        if (arguments.size() > 1)
            return Program_Usage_Error(streams, QStringLiteral("help takes one COMMAND"));
        if (const TCli_Command* command = Find_Command(arguments.first())) {
            Print_Command_Help(streams.Out, *command);
            return Exit_Ok;
        }
        return Program_Usage_Error(streams, QStringLiteral("unknown command '%1'").arg(arguments.first()));
    }
    const TCli_Command* command = Find_Command(first);
    if (!command)
        return Program_Usage_Error(streams, QStringLiteral("unknown command '%1'").arg(first));
    return command->Run(arguments, streams);
}

} // namespace

// The first occurrence wins: after "--out a --out b" the value is "a". An empty result means that
// the option was not given, since Parse_Arguments turns an empty value into an error; the commands
// rely on this to choose their defaults.
QString TParsed_Arguments::Value(const QString& option) const
{
    for (const auto& [name, value] : Values) {
        if (name == option)
            return value;
    }
    return {};
}

TParsed_Arguments Parse_Arguments(TCli_Streams& streams, const char* command, const QStringList& arguments,
                                  const QStringList& flags, const QStringList& value_options)
{
    TParsed_Arguments parsed;
    const auto refuse = [&](const QString& message) {
        parsed.Finished = Usage_Error(streams, command, message);
        return parsed;
    };
    bool options_end = false;
    int helps = 0;
    QStringList given;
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
        if (Is_Help(a)) {
            ++helps;
            continue;
        }
        const qsizetype equals = a.indexOf(u'=');
        const QString name = equals < 0 ? a : a.left(equals);
        if (given.contains(name))
            return refuse(QStringLiteral("option '%1' given twice").arg(name));
        if (flags.contains(name)) {
            if (equals >= 0)
                return refuse(QStringLiteral("option '%1' takes no value").arg(name));
            parsed.Flags << name;
        } else if (value_options.contains(name)) {
            QString value;
            if (equals >= 0) {
                value = a.mid(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // "--out --json" is far more likely a forgotten value than a file name.
                const QString& next = arguments[i + 1];
                if (next.startsWith(u'-') && next != QStringLiteral("-"))
                    return refuse(
                        QStringLiteral("option '%1' needs a value (write %1=VALUE for one beginning "
                                       "with '-')")
                            .arg(name));
                value = arguments[++i];
            }
            if (value.isEmpty())
                return refuse(QStringLiteral("option '%1' needs a value").arg(name));
            parsed.Values.append({name, value});
        } else {
            return refuse(QStringLiteral("unknown option '%1'").arg(a));
        }
        given << name;
    }
    if (helps > 0) {
        // Help for a command line that asks for more is a guess; nothing is done instead.
        if (helps > 1 || !given.isEmpty())
            return refuse(QStringLiteral("--help takes no other options"));
        if (const TCli_Command* found = Find_Command(QString::fromLatin1(command)))
            Print_Command_Help(streams.Out, *found);
        parsed.Finished = Exit_Ok;
    }
    return parsed;
}

// Returns the status so that a command can end with "return Usage_Error(...)". command is the name
// as typed by the user, because it is also part of the suggested help call.
int Usage_Error(TCli_Streams& streams, const char* command, const QString& message)
{
    streams.Err << "tessara-cli " << command << ": " << message << '\n'
                << "Try 'tessara-cli " << command << " --help'.\n";
    return Exit_Usage;
}

int main(int argc, char** argv)
{
    // The map's pictures and the report are drawn with QtGui, which needs a platform for
    // its fonts but never a display. Only then is the picture module loaded; it makes the application
    // object. When it cannot be loaded, map says so after checking its arguments.
    bool pictures = argc > 1 && std::strcmp(argv[1], "report") == 0;
    for (int i = 2; argc > 1 && std::strcmp(argv[1], "map") == 0 && i < argc; ++i)
        pictures =
            pictures || std::strncmp(argv[i], "--svg", 5) == 0 || std::strncmp(argv[i], "--png", 5) == 0;
    std::unique_ptr<QCoreApplication> application;
    if (pictures) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        Default_Message_Handler = qInstallMessageHandler(Quiet_Runtime_Dir_Notice);
        if (const TPicture_Module* module = Load_Picture_Module().Module)
            application.reset(module->Make_Application(argc, argv));
    }
    if (!application)
        application = std::make_unique<QCoreApplication>(argc, argv);
    QString out_text;
    QTextStream out(&out_text);
    TTerminal_Device err_device(stderr);
    QTextStream err(&err_device);
    TCli_Streams streams{out, err, Exit_Ok, Exit_Failure, {}, {}};
    bool out_failed = false;
    int out_error = 0;
    const auto write_out = [&]() {
        out.flush();
        if (out_text.isEmpty() || out_failed)
            return;
        const QByteArray bytes = Terminal_Output(out_text).toUtf8();
        out_text.clear();
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
            || std::fflush(stdout) != 0) {
            out_failed = true;
            out_error = errno;
        }
    };
    streams.Release_Out = write_out;
    if (isatty(STDERR_FILENO)) {
        streams.Progress = [&](const QString& line) {
            err.flush();
            // Back to the line's start, the line, the rest of the old one erased.
            const QByteArray bytes = "\r" + Terminal_Text(line).toUtf8() + "\x1b[K";
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
            std::fflush(stderr);
        };
    }

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int code = Run_Program(arguments, streams);
    out.flush();
    if (code <= streams.Last_Result)
        write_out();
    if (out_failed) {
        err << "tessara-cli: standard output cannot be written: " << System_Reason(out_error) << '\n';
        return streams.Output_Failure;
    }
    err.flush();
    return code;
}
