#include "compiler/compiled_texts.h"

#include "common/terminal_text.h"

#include "compiler/bank_compiler.h"
#include "compiler/parameter_block.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"

#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cstring>

namespace {

QString Code_Text(char32_t code)
{
    return QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}

QString Stored_Text(const QByteArray& stored)
{
    QStringList bytes;
    for (const char b : stored)
        bytes << QStringLiteral("0x") + QString::number(uint8_t(b), 16).rightJustified(2, u'0').toUpper();
    return bytes.join(u' ');
}

} // namespace

std::vector<TByte_Char> Byte_Text_Chars(QStringView text, qsizetype stored_units)
{
    std::vector<TByte_Char> found;
    const qsizetype size = text.size();
    const qsizetype end = stored_units < 0 ? size : std::min(size, stored_units);
    int place = 0;
    for (qsizetype i = 0; i < end; ++i) {
        ++place;
        const char16_t unit = text[i].unicode();
        if (unit <= 0xFF)
            continue;
        TByte_Char c;
        c.Code = unit;
        c.Place = place;
        c.Stored.append(char(uint8_t(unit)));
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            const char16_t low = text[i + 1].unicode();
            c.Code = QChar::surrogateToUcs4(unit, low);
            // A pair cut by the end of the stored part leaves its first half only.
            if (i + 1 < end)
                c.Stored.append(char(uint8_t(low)));
            ++i;
        }
        found.push_back(std::move(c));
    }
    return found;
}

bool Enable_Is_Plain(QStringView value)
{
    return value == u"Y" || value == u"N";
}

bool Enable_Is_Plain(const char* value)
{
    return value && (std::strcmp(value, "Y") == 0 || std::strcmp(value, "N") == 0);
}

void Add_Byte_Text_Findings(std::vector<TCompile_Finding>& findings, TCompile_File file, int row,
                            const char* key, QStringView text, qsizetype stored_units, bool secret)
{
    for (TByte_Char& c : Byte_Text_Chars(text, stored_units)) {
        TCompile_Finding f;
        f.Kind = TCompile_Finding::TKind::Byte_Char;
        f.File = file;
        f.Row = row;
        f.Key = key;
        f.Secret = secret;
        f.Char = std::move(c);
        findings.push_back(std::move(f));
    }
}

const std::array<TByte_Text_Key, 3>& Par_Gen_Byte_Text_Keys()
{
    static const std::array<TByte_Text_Key, 3> keys = {{
        {"Eth_Conn_Device_Name", &TPar_Gen::Eth_Conn_Device_Name, Parameter_Block::Device_Name_Max, false},
        {"IEC61850_Server_Password", &TPar_Gen::IEC61850_Server_Password, -1, true},
        {"NTP_Server_URL", &TPar_Gen::NTP_Server_URL, qsizetype(Bank2_Layout::NTP_Text_Size), false},
    }};
    return keys;
}

std::vector<TCompile_Finding> Par_Gen_Compile_Findings(const TPar_Gen& par)
{
    std::vector<TCompile_Finding> findings;
    for (const TByte_Text_Key& k : Par_Gen_Byte_Text_Keys())
        Add_Byte_Text_Findings(findings, TCompile_File::Par_Gen, 0, k.Key, par.*k.Value, k.Stored_Units,
                               k.Secret);
    return findings;
}

QString Compile_Finding_Text(const TCompile_Finding& f, const TLang_Strings& lang, const QString& field)
{
    const QString row = QString::number(f.Row);
    switch (f.Kind) {
    case TCompile_Finding::TKind::Enable_Unclear:
        return lang[Txt::Vars_Enable_Unclear].arg(row, Visible_Value(f.Value));
    case TCompile_Finding::TKind::Enable_Missing:
        return lang[Txt::Vars_Enable_Missing].arg(row);
    case TCompile_Finding::TKind::Byte_Char:
        break;
    }
    QString name = field;
    if (name.isEmpty())
        name = f.Row > 0 ? lang[Txt::Vars_Name_Field].arg(row) : QString::fromLatin1(f.Key);
    const QString place = QString::number(f.Char.Place);
    if (f.Secret)
        return lang[f.Refused() ? Txt::Msg_Byte_Secret_Ends : Txt::Msg_Byte_Secret_Changed].arg(name, place);
    if (f.Refused())
        return lang[Txt::Msg_Byte_Char_Ends].arg(name, Code_Text(f.Char.Code), place);
    return lang[Txt::Msg_Byte_Char_Changed].arg(name, Code_Text(f.Char.Code), place,
                                                Stored_Text(f.Char.Stored));
}

QString Compile_Refusal_Text(const TCompile_Finding& f, const QString& file)
{
    const QString name = f.Row > 0 ? QStringLiteral("row %1, %2").arg(f.Row).arg(QString::fromLatin1(f.Key))
                                   : QString::fromLatin1(f.Key);
    const QString place = QString::number(f.Char.Place);
    if (f.Secret)
        return QStringLiteral(
                   "%1: %2 holds a character whose low byte is zero (character %3): the device would "
                   "see the text end there")
            .arg(file, name, place);
    return QStringLiteral(
               "%1: %2 holds U+%3 (character %4), whose low byte is zero: the device would see the "
               "text end there")
        .arg(file, name, Code_Text(f.Char.Code), place);
}

QString Cell_Text(const char* utf8, qsizetype length)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(length < 0 ? QByteArrayView(utf8) : QByteArrayView(utf8, length));
}
