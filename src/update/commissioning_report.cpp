#include "update/commissioning_report.h"

#include "common/build_identity.h"
#include "compiler/bank_compiler.h"
#include "compiler/bank_diff.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "params/par_gen.h"
#include "params/tls_inspection.h"
#include "tables/iec61850_variables_file.h"
#include "tables/tls_known_cert_file.h"
#include "update/sent_banks.h"
#include "update/update_record.h"

#include <QDir>
#include <QFileInfo>
#include <iterator>
#include <optional>

namespace {

using TKind = TReport_Block::TKind;

TReport_Block Heading(const QString& text, TKind kind = TKind::Heading)
{
    TReport_Block block;
    block.Kind = kind;
    block.Text = text;
    return block;
}

TReport_Block Lines(const QStringList& lines)
{
    TReport_Block block;
    block.Kind = TKind::Lines;
    block.Lines = lines;
    return block;
}

TReport_Block Fields(std::vector<std::pair<QString, QString>> fields)
{
    TReport_Block block;
    block.Kind = TKind::Fields;
    block.Fields = std::move(fields);
    return block;
}

QString Arg(const QString& format, const QString& value)
{
    return QString(format).replace(QStringLiteral("%1"), value);
}

QString Address(const QString& a, const QString& b, const QString& c, const QString& d)
{
    return a + u'.' + b + u'.' + c + u'.' + d;
}

class TReport_Writer {
public:
    TReport_Writer(const TReport_Input& input, const TLang_Strings& lang)
        : In(input)
        , T(lang)
    {
    }

    TReport_Build Build();

private:
    QString Yes_No(bool flag) const { return T[flag ? Txt::Msg_Button_Yes : Txt::Msg_Button_No]; }
    QString Set_Or_Not(const QString& text) const
    {
        return T[text.isEmpty() ? Txt::Report_Not_Set : Txt::Report_Set];
    }
    void Add(TReport_Block block) { Out.Report.Blocks.push_back(std::move(block)); }
    void Header(const TPar_Gen& par);
    void Parameters(const TPar_Gen& par);
    void TLS_Material(const TTLS_Inspection& tls);
    void Variables(const QVector<TIEC61850_Variable_Row>& rows);
    void Map(const TData_Array_Map& map);
    void Known_Certificates(const TTLS_Inspection& tls);
    void Banks();
    void Records();
    void Sign_Off();
    QStringList Finding_Lines(const TTLS_Inspection& tls, TTLS_What what, int row) const;

    const TReport_Input& In;
    const TLang_Strings& T;
    TReport_Build Out;
};

void TReport_Writer::Header(const TPar_Gen& par)
{
    TCommissioning_Report& r = Out.Report;
    const QString name =
        In.Config_Name.isEmpty() ? QFileInfo(QDir::cleanPath(In.Config_Dir)).fileName() : In.Config_Name;
    const QString code = QString::fromLatin1(Build_Identity::Software_Code);
    r.Title = T[Txt::Report_Title];
    r.Header = {
        {T[Txt::Report_Software_Code],
         code + QStringLiteral(" (") + QString::fromLatin1(Build_Identity::Device_Description) + u')'},
        {T[Txt::Report_Configuration], name},
        {T[Txt::ParGen_Device_Name], par.Eth_Conn_Device_Name},
        {T[Txt::Report_Program_Version],
         QStringLiteral("Tessara ") + QString::fromLatin1(Build_Identity::Software_Version)},
        {T[Txt::Report_Date_Time], In.At.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"))},
    };
    r.Footer = code + QStringLiteral(" · ") + name;
    r.Page_Format = T[Txt::Report_Page];
}

void TReport_Writer::Parameters(const TPar_Gen& p)
{
    Add(Heading(T[Txt::Report_Parameters]));
    const auto panel = [this](int n, Txt::Id title) {
        Add(Heading(QStringLiteral("%1. ").arg(n) + T[title], TKind::Subheading));
    };
    // The panels of the parameters form, in its order and with its captions.
    panel(1, Txt::ParGen_Connection_Panel);
    Add(Fields({
        {T[Txt::ParGen_Device_Name], p.Eth_Conn_Device_Name},
        {T[Txt::ParGen_DHCP_Cable], Yes_No(p.Eth_Conn_DHCP_Cable)},
        {T[Txt::ParGen_DNS_Enable], Yes_No(p.Eth_Conn_Enable_DNS)},
        {T[Txt::ParGen_Primary_DNS], Address(p.Eth_Conn_Primary_DNS1, p.Eth_Conn_Primary_DNS2,
                                             p.Eth_Conn_Primary_DNS3, p.Eth_Conn_Primary_DNS4)},
        {T[Txt::ParGen_Secondary_DNS], Address(p.Eth_Conn_Secondary_DNS1, p.Eth_Conn_Secondary_DNS2,
                                               p.Eth_Conn_Secondary_DNS3, p.Eth_Conn_Secondary_DNS4)},
    }));
    panel(2, Txt::ParGen_Server_Panel);
    Add(Fields({
        {T[Txt::ParGen_Server_IP],
         Address(p.IEC61850_Server_IP1, p.IEC61850_Server_IP2, p.IEC61850_Server_IP3, p.IEC61850_Server_IP4)},
        {T[Txt::ParGen_Server_SM],
         Address(p.IEC61850_Server_SM1, p.IEC61850_Server_SM2, p.IEC61850_Server_SM3, p.IEC61850_Server_SM4)},
        {T[Txt::ParGen_Server_GAT], Address(p.IEC61850_Server_GAT1, p.IEC61850_Server_GAT2,
                                            p.IEC61850_Server_GAT3, p.IEC61850_Server_GAT4)
                                        + QStringLiteral(" (") + Yes_No(p.IEC61850_Server_EN_GAT) + u')'},
        {T[Txt::ParGen_Server_Port], p.IEC61850_Server_Port},
        {T[Txt::ParGen_Server_Password], Set_Or_Not(p.IEC61850_Server_Password)},
    }));
    panel(3, Txt::ParGen_TLS_Panel);
    Add(Fields({
        {T[Txt::ParGen_TLS_Enable], Yes_No(p.TLS_Server_Enable)},
        {T[Txt::ParGen_TLS_Key], Set_Or_Not(p.TLS_Server_Key.trimmed())},
        {T[Txt::ParGen_TLS_Key_Password], Set_Or_Not(p.TLS_Server_Key_Password)},
        {T[Txt::ParGen_TLS_Server_Cert], Set_Or_Not(p.TLS_Server_Server_Certificate.trimmed())},
        {T[Txt::ParGen_TLS_Root_Cert], Set_Or_Not(p.TLS_Server_Root_Certificate.trimmed())},
        {T[Txt::ParGen_TLS_Known_Cert_Only], Yes_No(p.TLS_Server_Enable_Known_Cert)},
    }));
    panel(4, Txt::ParGen_Ethernet_Panel);
    Add(Fields({
        {T[Txt::ParGen_Ethernet_IP], Address(p.Ethernet_IP1, p.Ethernet_IP2, p.Ethernet_IP3, p.Ethernet_IP4)},
        {T[Txt::ParGen_Ethernet_SM], Address(p.Ethernet_SM1, p.Ethernet_SM2, p.Ethernet_SM3, p.Ethernet_SM4)},
        {T[Txt::ParGen_Ethernet_GAT],
         Address(p.Ethernet_GAT1, p.Ethernet_GAT2, p.Ethernet_GAT3, p.Ethernet_GAT4) + QStringLiteral(" (")
             + Yes_No(p.Ethernet_EN_GAT) + u')'},
        {T[Txt::ParGen_Ethernet_TCP_Port], p.Ethernet_TCP_Port},
        {T[Txt::ParGen_Ethernet_UDP_Port], p.Ethernet_UDP_Port},
    }));
    panel(5, Txt::ParGen_NTP_Panel);
    Add(Fields({
        {T[Txt::ParGen_NTP_Server_URL], p.NTP_Server_URL},
        {T[Txt::ParGen_NTP_Poll_Time], p.NTP_Poll_Time},
    }));
}

QStringList TReport_Writer::Finding_Lines(const TTLS_Inspection& tls, TTLS_What what, int row) const
{
    QStringList lines;
    for (const TTLS_Finding& finding : tls.Findings_Of(what, row))
        lines << QStringLiteral("%1: %2").arg(QLatin1String(TLS_Code_Name(finding.Code)),
                                              TLS_Finding_Text(finding, tls, T));
    return lines;
}

void TReport_Writer::TLS_Material(const TTLS_Inspection& tls)
{
    Add(Heading(T[Txt::ParGen_TLS_Details_Title]));
    const std::pair<TTLS_What, Txt::Id> items[] = {
        {TTLS_What::Key, Txt::ParGen_TLS_Key},
        {TTLS_What::Server_Certificate, Txt::ParGen_TLS_Server_Cert},
        {TTLS_What::Root_Certificate, Txt::ParGen_TLS_Root_Cert}};
    for (const auto& [what, caption] : items) {
        Add(Heading(T[caption], TKind::Subheading));
        const TTLS_Item* item = tls.Item(what);
        if (!item || !item->Has_Text) {
            Add(Lines({T[Txt::ParGen_TLS_Not_Present]}));
        } else if (item->Present) {
            std::vector<std::pair<QString, QString>> facts;
            if (what != TTLS_What::Key) {
                facts.push_back({T[Txt::ParGen_TLS_Subject], item->Subject});
                facts.push_back({T[Txt::ParGen_TLS_Issuer], item->Issuer});
                facts.push_back({T[Txt::ParGen_TLS_Valid_From], TLS_Time_Text(item->Not_Before)});
                facts.push_back({T[Txt::ParGen_TLS_Valid_Until], TLS_Time_Text(item->Not_After)});
            }
            facts.push_back({T[Txt::ParGen_TLS_Public_Key], item->Key});
            facts.push_back({T[Txt::ParGen_TLS_Fingerprint], item->Sha256});
            Add(Fields(std::move(facts)));
        }
        if (const QStringList findings = Finding_Lines(tls, what, 0); !findings.isEmpty())
            Add(Lines(findings));
    }
}

void TReport_Writer::Variables(const QVector<TIEC61850_Variable_Row>& rows)
{
    Add(Heading(T[Txt::Boot_Changes_Variables]));
    TReport_Block block;
    block.Kind = TKind::Table;
    TReport_Table& table = block.Table;
    // The table's own columns, in its order; the header texts of the variables window.
    table.Header = {T[Txt::Vars_Col_Number],   T[Txt::Vars_Col_Enable],    T[Txt::Vars_Col_Name],
                    T[Txt::Vars_Col_Type],     T[Txt::Vars_Col_Length],    T[Txt::Vars_Col_Read_Only],
                    T[Txt::Vars_Col_Position], T[Txt::Vars_Col_Start_Bit], T[Txt::Vars_Col_Conversion],
                    T[Txt::Vars_Col_Factor],   T[Txt::Vars_Col_Swap],      T[Txt::Vars_Col_Swap_Word],
                    T[Txt::Vars_Col_Mnemonic]};
    table.Widths = {0, 0, 10, 4, 0, 0, 0, 0, 6, 0, 0, 0, 80};
    table.Fixed.assign(table.Header.size(), false);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QStringList cells{QString::number(i + 1)};
        for (int c = IEC61850_Col::Enable; c < IEC61850_Col::Count; ++c)
            cells << rows[i][c];
        table.Rows.push_back(cells);
    }
    Add(std::move(block));
}

void TReport_Writer::Map(const TData_Array_Map& map)
{
    Add(Heading(T[Txt::Vars_Map_Title]));
    Out.Report.Map = map;
    TReport_Block picture;
    picture.Kind = TKind::Map;
    Add(std::move(picture));
    // The picture shows the counts; its problems follow as sentences.
    QStringList lines;
    for (const TMap_Problem& problem : map.Problems)
        lines << Map_Problem_Text(problem, T);
    if (!lines.isEmpty())
        Add(Lines(lines));
}

void TReport_Writer::Known_Certificates(const TTLS_Inspection& tls)
{
    Add(Heading(T[Txt::Boot_Changes_Known_Certificates]));
    // The Mnemonic comes from the table, which the inspection does not carry.
    const TTLS_Known_Cert_Read file =
        Read_TLS_Known_Cert(In.Config_Dir + QStringLiteral("/TLS_Known_Cert.xml"));
    bool any = false;
    for (const TTLS_Item& item : tls.Items) {
        if (item.What != TTLS_What::Known_Certificate)
            continue;
        any = true;
        Add(Heading(Arg(T[Txt::ParGen_TLS_Known_Cert_Row], QString::number(item.Row)), TKind::Subheading));
        std::vector<std::pair<QString, QString>> facts{
            {T[Txt::Certs_Col_Enable], Yes_No(item.Enabled)},
            {T[Txt::Certs_Col_Mnemonic],
             item.Row >= 1 && item.Row <= file.Rows.size() ? file.Rows[item.Row - 1].Mnemonic : QString()}};
        if (item.Present) {
            facts.push_back({T[Txt::ParGen_TLS_Subject], item.Subject});
            facts.push_back({T[Txt::ParGen_TLS_Valid_From], TLS_Time_Text(item.Not_Before)});
            facts.push_back({T[Txt::ParGen_TLS_Valid_Until], TLS_Time_Text(item.Not_After)});
            facts.push_back({T[Txt::ParGen_TLS_Fingerprint], item.Sha256});
        }
        Add(Fields(std::move(facts)));
        if (const QStringList findings = Finding_Lines(tls, TTLS_What::Known_Certificate, item.Row);
            !findings.isEmpty())
            Add(Lines(findings));
    }
    if (!any)
        Add(Lines({T[Txt::ParGen_TLS_Not_Present]}));
    // Findings about the list as a whole (none enabled) have no row.
    if (const QStringList findings = Finding_Lines(tls, TTLS_What::Known_Certificate, 0); !findings.isEmpty())
        Add(Lines(findings));
}

void TReport_Writer::Banks()
{
    Add(Heading(T[Txt::Report_Banks]));
    const TConfig_Paths paths{In.Config_Dir + QStringLiteral("/ParGen.xml"),
                              In.Config_Dir + QStringLiteral("/IEC61850_Variables.xml"),
                              In.Config_Dir + QStringLiteral("/TLS_Known_Cert.xml")};
    const TCompiled_Banks now = Compile_Configuration(paths, In.Decimal_Separator);
    TBank_Pair kept;
    const QString kept_dir = Last_Sent_Dir(In.Config_Dir);
    const bool sent = QFileInfo::exists(kept_dir) || QFileInfo(kept_dir).isSymLink();
    const QString kept_error = sent ? Read_Bank_Pair(kept_dir, kept) : QString();

    TReport_Block block;
    block.Kind = TKind::Table;
    TReport_Table& table = block.Table;
    table.Header = {QString(), T[Txt::Report_File], T[Txt::Report_Size], T[Txt::ParGen_TLS_Fingerprint]};
    table.Widths = {100, 0, 0, 0};
    table.Fixed = {false, false, false, true};
    // One row a pair, a line a bank, so that a pair never breaks across pages.
    const auto pair_rows = [&table](const QString& which, const QByteArray& bank1, const QByteArray& bank2) {
        table.Rows.push_back({which, QStringLiteral("bank1.bin\nbank2.bin"),
                              QString::number(bank1.size()) + u'\n' + QString::number(bank2.size()),
                              Sha256_Hex(bank1) + u'\n' + Sha256_Hex(bank2)});
    };
    if (now.Ok())
        pair_rows(T[Txt::Report_Banks_Now], now.Bank1, now.Bank2);
    else
        table.Rows.push_back({T[Txt::Report_Banks_Now], QStringLiteral("–"), QStringLiteral("–"), now.Error});
    if (sent && kept_error.isEmpty())
        pair_rows(T[Txt::Report_Banks_Kept], kept.Bank1, kept.Bank2);
    else
        table.Rows.push_back({T[Txt::Report_Banks_Kept], QStringLiteral("–"), QStringLiteral("–"),
                              sent ? kept_error : T[Txt::Boot_Changes_First]});
    Add(std::move(block));

    Add(Heading(T[Txt::Boot_Changes_Title], TKind::Subheading));
    if (!now.Ok() || !kept_error.isEmpty()) {
        Add(Lines({T[Txt::Boot_Changes_Unknown]}));
        return;
    }
    if (!sent) {
        Add(Lines({T[Txt::Boot_Changes_First]}));
        return;
    }
    const TBank_Diff diff = Compare_Bank_Pairs(kept, {now.Bank1, now.Bank2, QStringLiteral("compiled")});
    if (!diff.Ok()) {
        Add(Lines({T[Txt::Boot_Changes_Unknown], diff.Error}));
        return;
    }
    if (diff.Changes.empty()) {
        Add(Lines({T[Txt::Boot_Changes_None]}));
        return;
    }
    TChange_Words words;
    words.Added = T[Txt::Boot_Changes_Added];
    words.Removed = T[Txt::Boot_Changes_Removed];
    words.Changed = T[Txt::Boot_Changes_Changed];
    words.Moved = T[Txt::Boot_Changes_Moved];
    TReport_Block changes;
    changes.Kind = TKind::Table;
    changes.Table.Header = {QString(), T[Txt::Boot_Changes_Field], T[Txt::Boot_Changes_Change]};
    changes.Table.Widths = {22, 30, 48};
    changes.Table.Fixed.assign(3, false);
    const Txt::Id sections[] = {Txt::Boot_Changes_Parameters, Txt::Boot_Changes_Header,
                                Txt::Boot_Changes_Secrets, Txt::Boot_Changes_Variables,
                                Txt::Boot_Changes_Known_Certificates};
    std::optional<TChange_Section> section;
    for (const TBank_Change& change : diff.Changes) {
        QString shown_section;
        if (change.Section != section) {
            section = change.Section;
            shown_section = T[sections[int(change.Section)]];
        }
        changes.Table.Rows.push_back(
            {shown_section, Change_Subject(change), Change_Description(change, words)});
    }
    Add(std::move(changes));
}

void TReport_Writer::Records()
{
    Add(Heading(T[Txt::Report_Records]));
    const THistory_Read history = Read_Update_History(In.Config_Dir);
    if (!history.Error.isEmpty()) {
        Add(Lines({history.Error}));
        return;
    }
    if (history.Lines.empty()) {
        Add(Lines({T[Txt::Report_No_Records]}));
        return;
    }
    TReport_Block block;
    block.Kind = TKind::Table;
    block.Table.Header = {T[Txt::Report_Date_Time], T[Txt::Report_Address], T[Txt::Report_Option],
                          T[Txt::Report_Result],    T[Txt::Report_Exit],    T[Txt::Report_Changes]};
    block.Table.Widths = {20, 16, 30, 20, 6, 8};
    block.Table.Fixed.assign(6, false);
    const Txt::Id options[] = {Txt::Boot_Firmware_And_Configuration, Txt::Boot_Firmware,
                               Txt::Boot_Configuration};
    const std::size_t first = history.Lines.size() > std::size_t(Report_Records_Shown)
                                  ? history.Lines.size() - std::size_t(Report_Records_Shown)
                                  : 0;
    for (std::size_t i = first; i < history.Lines.size(); ++i) {
        const THistory_Line& line = history.Lines[i];
        if (!line.Record) {
            // A line that is no record is shown as one, so that the sheet hides nothing.
            block.Table.Rows.push_back(
                {QStringLiteral("–"), QString(), QString(), line.Problem, QString(), QString()});
            continue;
        }
        const TUpdate_Record& r = *line.Record;
        const QString option = r.Option >= 0 && r.Option < int(std::size(options))
                                   ? T[options[r.Option]]
                                   : QString::number(r.Option);
        const auto number = [](const std::optional<int>& n) {
            return n ? QString::number(*n) : QStringLiteral("–");
        };
        block.Table.Rows.push_back({r.Time, r.Address, option, r.Result, number(r.Exit), number(r.Changes)});
    }
    Add(std::move(block));
}

void TReport_Writer::Sign_Off()
{
    TReport_Block block;
    block.Kind = TKind::Sign_Off;
    block.Fields = {{T[Txt::Report_Commissioned_By], T[Txt::Report_Accepted_By]},
                    {T[Txt::Report_Date], T[Txt::Report_Signature]}};
    Add(std::move(block));
}

TReport_Build TReport_Writer::Build()
{
    const QString dir = QDir::cleanPath(In.Config_Dir);
    if (!QFileInfo(dir).isDir()) {
        Out.Error = QDir::toNativeSeparators(dir) + QStringLiteral(": no such folder");
        return Out;
    }
    const TPar_Gen_Read par = Read_ParGen(dir + QStringLiteral("/ParGen.xml"));
    const TIEC61850_Variables_Read variables =
        Read_IEC61850_Variables(dir + QStringLiteral("/IEC61850_Variables.xml"));
    const TData_Array_Map_Read map = Read_Data_Array_Map(dir + QStringLiteral("/IEC61850_Variables.xml"));
    QString tls_error;
    const TTLS_Inspection tls =
        Inspect_TLS(par.Values, dir + QStringLiteral("/TLS_Known_Cert.xml"), In.At, &tls_error);
    for (const QString& error : {par.Error, variables.Error, map.Error, tls_error}) {
        if (!error.isEmpty()) {
            Out.Error = error;
            return Out;
        }
    }
    Header(par.Values);
    Parameters(par.Values);
    TLS_Material(tls);
    Variables(variables.Rows);
    Map(map.Map);
    Known_Certificates(tls);
    Banks();
    Records();
    Sign_Off();
    return Out;
}

} // namespace

TReport_Build Build_Commissioning_Report(const TReport_Input& input, const TLang_Strings& lang)
{
    TReport_Input in = input;
    in.Config_Dir = QDir::cleanPath(input.Config_Dir);
    return TReport_Writer(in, lang).Build();
}

