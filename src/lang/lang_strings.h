#pragma once

#include <QString>
#include <QStringList>

// The interface texts: exactly 4100 entries addressed by fixed indices, the built-in
// English defaults overlaid by a language file.
class TLang_Strings {
public:
    static constexpr int Count = 4100;

    TLang_Strings();

    // The text at index; an index outside the table gives the empty text.
    const QString& operator[](int index) const;
    int Size() const { return int(Texts.size()); }

    // Refills the table with the built-in defaults.
    void Reset_To_Defaults();

    // Resets to the defaults, then applies language_dir/<language>.lng. When that file
    // is missing, language becomes "English" and language_dir/English.lng is applied if
    // it exists.
    void Load_Texts(const QString& language_dir, QString& language);

    // Applies the lines of one language file over the current texts; a later line for
    // the same index wins. Returns false when the file cannot be read.
    bool Apply_Language_File(const QString& path);

    // Applies language-file content already decoded into text.
    void Apply_Language_Text(const QString& text);

    void Set(int index, const QString& text);

private:
    QStringList Texts;
};

// Decodes the bytes of a language file: a byte-order mark selects UTF-8, UTF-16 LE or
// UTF-16 BE; without one the bytes are UTF-8 when they are valid UTF-8, else Windows-1252.
QString Decode_Language_File(const QByteArray& bytes);

// Applies one line of a language file: returns true and sets index and text when the
// line stores a text, false when the line is ignored.
bool Parse_Language_Line(const QString& line, int& index, QString& text);

// The built-in English texts written as a language file (UTF-8 with byte-order mark):
// the template that translators start from. Texts whose blanks at the ends matter are
// framed with "¶".
QByteArray Default_Language_File();
