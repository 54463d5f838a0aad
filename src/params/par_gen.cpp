#include "params/par_gen.h"

#include "common/int_reader.h"
#include "common/xml_file.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <optional>

namespace {

using K = TPar_Gen_Kind;
using Par_Gen_Table::Keys;

// The element's text when the root has a usable element of that name.
std::optional<QString> Key_Text(pugi::xml_node root, const char* name)
{
    const pugi::xml_node element = Find_Child_Element(root, name);
    if (!element)
        return std::nullopt;
    return Single_Text(element);
}

void Read_Key(const TPar_Gen_Key& key, pugi::xml_node root, TPar_Gen& par)
{
    if (key.Kind == K::Unread_Flag) {
        par.*key.Flag = false;
        return;
    }
    std::optional<QString> text = Key_Text(root, key.Name);
    if (!text && key.Fallback)
        text = Key_Text(root, key.Fallback);
    switch (key.Kind) {
    case K::Text:
        par.*key.Text = text ? *text : QString::fromLatin1(key.Missing);
        break;
    case K::Flag:
        par.*key.Flag = text ? *text == QLatin1String("1") : key.Missing[0] == '1';
        break;
    case K::Number_Flag:
        // Not a number counts as a missing key, whose value is false.
        par.*key.Flag = text && Read_Integer(*text) == 1;
        break;
    case K::Unread_Flag:
        break;
    }
}

} // namespace

TPar_Gen_Read Read_ParGen(const QString& path)
{
    TPar_Gen_Read result;
    pugi::xml_document doc;
    // A file that opens with a declaration or a comment has no usable root: an error,
    // with the values of a missing file, as for a file that is not well-formed.
    bool missing = false;
    result.Error = Load_Config_Xml_File(path, doc, &missing);
    if (missing || !result.Error.isEmpty())
        return result;
    const pugi::xml_node root = First_Node(doc);
    for (const TPar_Gen_Key& key : Keys)
        Read_Key(key, root, result.Values);
    return result;
}

QString Write_ParGen(const QString& path, const TPar_Gen& par)
{
    // A value the file could not carry is refused before anything is written: saved as a
    // character reference it would make the file unreadable.
    for (const TPar_Gen_Key& key : Keys) {
        if (key.Kind != K::Text)
            continue;
        const QString& value = par.*key.Text;
        if (const qsizetype at = First_Non_Xml_Char(value); at >= 0)
            return QStringLiteral("%1: %2; not written")
                .arg(QDir::toNativeSeparators(path),
                     Non_Xml_Char_Reason(QString::fromLatin1(key.Name), value, at));
    }
    pugi::xml_document doc;
    pugi::xml_node root = New_Xml_Document(doc, "Par_Gen", true);
    for (const TPar_Gen_Key& key : Keys) {
        const QString value =
            key.Kind == K::Text ? par.*key.Text : QString::fromLatin1(par.*key.Flag ? "1" : "0");
        Append_Text_Element(root, key.Name, value);
    }
    return Save_Xml_File(path, doc, File_Limits::Configuration_File, TFile_Access::Owner_Only);
}
