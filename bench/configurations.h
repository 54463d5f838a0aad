// Configurations the benchmarks measure, written into a folder:
// - the large hand-edited one (10,000 variables, 10 known certificates, every TLS text):
//   what the compile benchmarks compile;
// - the full one the forms show (every parameter filled, 50 variables, 10 certificates).
#pragma once

#include "common/xml_file.h"
#include "compiler/bank_compiler.h"
#include "params/par_gen.h"
#include "tables/iec61850_variables_file.h"
#include "tables/tls_known_cert_file.h"

#include <QDir>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Bench_Configurations {

inline constexpr int Large_Variable_Count = 10000;
inline constexpr int Large_Certificate_Count = 10;

// A PEM-like certificate of about 1.4 KB, different for each n.
inline QString Certificate_Text(int n)
{
    QString text = QStringLiteral("-----BEGIN CERTIFICATE-----\n");
    for (int line = 0; line < 16; ++line)
        text += QStringLiteral("MIIDdzCCAl+gAwIBAgIEbm9yd2lrMA0GCSqGSIb3DQEBCwUAMGwx%1\n")
                    .arg(n * 100 + line, 12, 10, QLatin1Char('0'));
    return text + QStringLiteral("-----END CERTIFICATE-----");
}

inline void Check(const QString& error)
{
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::abort();
    }
}

inline TConfig_Paths Paths_In(const QString& dir)
{
    return {dir + QStringLiteral("/ParGen.xml"), dir + QStringLiteral("/IEC61850_Variables.xml"),
            dir + QStringLiteral("/TLS_Known_Cert.xml")};
}

// The large configuration, as a hand-edited file would hold it (attributes the editor
// does not write in its order, disabled rows, every kind of cell value).
inline TConfig_Paths Write_Large_Configuration(const QString& dir)
{
    QDir().mkpath(dir);
    const TConfig_Paths paths = Paths_In(dir);
    {
        pugi::xml_document doc;
        pugi::xml_node root = New_Xml_Document(doc, "Par_Gen", true);
        const std::pair<const char*, QString> keys[] = {
            {"IEC61850_Server_IP1", QStringLiteral("10")},
            {"IEC61850_Server_IP2", QStringLiteral("0")},
            {"IEC61850_Server_IP3", QStringLiteral("0")},
            {"IEC61850_Server_IP4", QStringLiteral("7")},
            {"IEC61850_Server_EN_GAT", QStringLiteral("1")},
            {"IEC61850_Server_Port", QStringLiteral("102")},
            {"IEC61850_Server_Password", QStringLiteral("password")},
            {"Eth_Conn_Device_Name", QStringLiteral("bench")},
            {"Eth_Conn_Enable_DNS", QStringLiteral("1")},
            {"TLS_Server_Enable", QStringLiteral("1")},
            {"TLS_Server_Key", Certificate_Text(99)},
            {"TLS_Server_Key_Password", QStringLiteral("secret")},
            {"TLS_Server_Server_Certificate", Certificate_Text(98)},
            {"TLS_Server_Root_Certificate", Certificate_Text(97)},
            {"TLS_Server_Enable_Known_Cert", QStringLiteral("1")},
            {"NTP_Server_URL", QStringLiteral("pool.ntp.org")},
            {"NTP_Poll_Time", QStringLiteral("3600")}};
        for (const auto& [name, value] : keys)
            Append_Text_Element(root, name, value);
        Check(Save_Xml_File(paths.Par_Gen, doc, File_Limits::Configuration_File));
    }
    {
        pugi::xml_document doc;
        pugi::xml_node root = New_Xml_Document(doc, "IEC61850_Variables", true);
        static const char* const types[] = {"Int", "Float", "Digital (Bit)"};
        static const char* const conversions[] = {"None", "Int to Float", "Float to Int"};
        static const char* const factors[] = {"None", "0,5", "1.25"};
        for (int i = 0; i < Large_Variable_Count; ++i) {
            pugi::xml_node row = root.append_child("row");
            const std::string name = "Var_" + std::to_string(i);
            row.append_attribute("Enable").set_value(i % 50 == 49 ? "N" : "Y");
            row.append_attribute("Name").set_value(name.c_str());
            row.append_attribute("Type").set_value(types[i % 3]);
            row.append_attribute("Length").set_value("4");
            row.append_attribute("ReadOnly").set_value(i % 2 ? "Y" : "N");
            row.append_attribute("Position").set_value(std::to_string(i % 1438).c_str());
            row.append_attribute("StartBit").set_value(std::to_string(i % 8).c_str());
            row.append_attribute("Conversion").set_value(conversions[i % 3]);
            row.append_attribute("MultiplicationFactor").set_value(factors[i % 3]);
            row.append_attribute("Swap").set_value(i % 4 ? "N" : "Y");
            row.append_attribute("SwapWord").set_value(i % 5 ? "N" : "Y");
            row.append_attribute("Mnemonic").set_value("hand-edited row");
        }
        Check(Save_Xml_File(paths.IEC61850_Variables, doc, File_Limits::Configuration_File));
    }
    {
        pugi::xml_document doc;
        pugi::xml_node root = New_Xml_Document(doc, "TLS_Server_Known_Cert", true);
        for (int i = 0; i < Large_Certificate_Count; ++i) {
            pugi::xml_node row = root.append_child("row");
            row.append_attribute("Enable").set_value("Y");
            row.append_attribute("Certificate").set_value(Certificate_Text(i).toUtf8().constData());
            row.append_attribute("Mnemonic").set_value("client");
        }
        Check(Save_Xml_File(paths.TLS_Known_Cert, doc, File_Limits::Configuration_File));
    }
    return paths;
}

// Real TLS material for the forms, so that opening Step 2 reads a key and certificates
// as it does with a user's configuration: an EC P-256 key encrypted with "key-password"
// and its self-signed certificate (valid for a hundred years), made once with
// `openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -days 36500`.
inline constexpr char Bench_Key_Pem[] = "-----BEGIN ENCRYPTED PRIVATE KEY-----\n"
                                        "MIHjME4GCSqGSIb3DQEFDTBBMCkGCSqGSIb3DQEFDDAcBAiSBOmeaiOR0wICCAAw\n"
                                        "DAYIKoZIhvcNAgkFADAUBggqhkiG9w0DBwQIdQaLy6wGLBAEgZBw5uhe9zIdmO0I\n"
                                        "3ddAGmCeXfeLTMbcXKtO1JUlHV4DBA51ia6igkoRKiIirJzo1T3+3gi9WOo2+jxG\n"
                                        "FlMzj3Oue4c09AgzyuoRF+x5e8y+CltOnbKSbJDwcXbY4Yr1uYatX/0/5tsjWd69\n"
                                        "cilzcxhM7jeZeOEagiiZk+m6+S048NstgKfFBkxQnIT2fRAsXgo=\n"
                                        "-----END ENCRYPTED PRIVATE KEY-----";
inline constexpr char Bench_Certificate_Pem[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBszCCAVmgAwIBAgIUG9nrrS5zJO+q0pCNop8/5MUOhtwwCgYIKoZIzj0EAwIw\n"
    "LjEWMBQGA1UECgwNVGVzc2FyYSBiZW5jaDEUMBIGA1UEAwwLY29udmVydGVyLTcw\n"
    "IBcNMjYxMjIxMDQ0NzM0WhgPMjEyNjExMjcwNDQ3MzRaMC4xFjAUBgNVBAoMDVRl\n"
    "c3NhcmEgYmVuY2gxFDASBgNVBAMMC2NvbnZlcnRlci03MFkwEwYHKoZIzj0CAQYI\n"
    "KoZIzj0DAQcDQgAEoc5VWjNbe1XsTMPD02SNjIohaNATBySoJLR2yyufOM6I54D0\n"
    "8TuRYKfhr8+4kKrsgiEyBruU1YsG58JLDgMom6NTMFEwHQYDVR0OBBYEFKvlmQU/\n"
    "sfoe6qgd0jsSvvY0WeytMB8GA1UdIwQYMBaAFKvlmQU/sfoe6qgd0jsSvvY0Weyt\n"
    "MA8GA1UdEwEB/wQFMAMBAf8wCgYIKoZIzj0EAwIDSAAwRQIhAOCjU6qSkQ9WFFDv\n"
    "1rW+Io30qC80ejCvQrqECX+YPYWOAiAnsac4it1T5aV8pPGwhyb4I12Yl42t32wX\n"
    "h5eV9i+Z6Q==\n"
    "-----END CERTIFICATE-----";

// The configuration the forms show at their fullest: every parameter filled and every
// option on, the variables and certificates tables full.
inline TConfig_Paths Write_Full_Form_Configuration(const QString& dir)
{
    QDir().mkpath(dir + QStringLiteral("/bin"));
    const TConfig_Paths paths = Paths_In(dir);
    TPar_Gen par;
    par.IEC61850_Server_EN_GAT = true;
    par.IEC61850_Server_Password = QStringLiteral("server-password");
    par.Eth_Conn_Device_Name = QStringLiteral("converter-7");
    par.Eth_Conn_DHCP_Cable = true;
    par.Eth_Conn_Enable_DNS = true;
    par.TLS_Server_Enable = true;
    par.TLS_Server_Key = QString::fromLatin1(Bench_Key_Pem);
    par.TLS_Server_Key_Password = QStringLiteral("key-password");
    par.TLS_Server_Server_Certificate = QString::fromLatin1(Bench_Certificate_Pem);
    par.TLS_Server_Root_Certificate = QString::fromLatin1(Bench_Certificate_Pem);
    par.TLS_Server_Enable_Known_Cert = true;
    par.Ethernet_EN_GAT = true;
    par.NTP_Server_URL = QStringLiteral("pool.ntp.org");
    par.NTP_Poll_Time = QStringLiteral("3600");
    Check(Write_ParGen(paths.Par_Gen, par));

    static const char* const types[] = {"Int", "Float", "Digital (Bit)"};
    static const char* const conversions[] = {"None", "Int to Float", "Float to Int"};
    QVector<TIEC61850_Variable_Row> variables;
    for (int i = 0; i < IEC61850_Table_Rows; ++i) {
        TIEC61850_Variable_Row row = New_IEC61850_Row();
        using namespace IEC61850_Col;
        row[Name] = QStringLiteral("Variable_%1").arg(i);
        row[Type] = QString::fromLatin1(types[i % 3]);
        row[Length] = i % 3 == 2 ? QStringLiteral("1") : QStringLiteral("4");
        row[Read_Only] = i % 2 ? QStringLiteral("Y") : QStringLiteral("N");
        row[Position] = QString::number(i * 4);
        row[Start_Bit] = i % 3 == 2 ? QString::number(i % 8) : QString();
        row[Conversion] = QString::fromLatin1(conversions[i % 3]);
        row[Multiplication_Factor] = i % 2 ? QStringLiteral("None") : QStringLiteral("0.5");
        row[Swap] = i % 4 ? QStringLiteral("N") : QStringLiteral("Y");
        row[Swap_Word] = i % 5 ? QStringLiteral("N") : QStringLiteral("Y");
        row[Mnemonic] = QStringLiteral("measurement %1").arg(i);
        variables.append(row);
    }
    Check(Save_IEC61850_Variables(paths.IEC61850_Variables, variables));

    QVector<TTLS_Known_Cert_Row> certificates;
    for (int i = 0; i < TLS_Known_Cert_Table_Rows; ++i)
        certificates.append(
            {true, QString::fromLatin1(Bench_Certificate_Pem), QStringLiteral("client %1").arg(i)});
    Check(Save_TLS_Known_Cert(paths.TLS_Known_Cert, certificates));
    return paths;
}

} // namespace Bench_Configurations
