#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <vector>

// The interface texts: exactly 4100 entries addressed by fixed indices, the built-in
// English defaults overlaid by a language file.
class TLang_Strings {
public:
    static constexpr int Count = 4100;
    // The longest text a language file sets; a line with a longer one is ignored and the
    // entry keeps its text.
    static constexpr int Max_Text_Length = 4096;
    // A line longer than this is not kept at all (ignored whole), so that one huge line
    // costs no memory.
    static constexpr int Max_Line_Length = 16384;

    TLang_Strings();

    // The text at index; an index outside the table gives the empty text.
    const QString& operator[](int index) const;
    int Size() const { return int(Texts.size()); }

    // Refills the table with the built-in defaults.
    void Reset_To_Defaults();

    // Resets to the defaults, then applies language_dir/<language>.lng. When that file
    // does not exist, language becomes "English" and language_dir/English.lng is applied
    // if it exists. A file that is there but cannot be read (no permission, a FIFO or a
    // device in its place, a dangling link, beyond the size limit) leaves the defaults;
    // the returned text then names the file and the reason (empty otherwise).
    QString Load_Texts(const QString& language_dir, QString& language);

    // Applies the lines of one language file over the current texts; a later line for
    // the same index wins. The file is read in pieces, never whole. Returns false (and
    // the reason in error) when the file cannot be read; the texts are then unchanged.
    bool Apply_Language_File(const QString& path, QString* error = nullptr);

    // Applies language-file content already decoded into text.
    void Apply_Language_Text(const QString& text);

    void Set(int index, const QString& text);

private:
    QStringList Texts;
    bool At_Defaults = false; // Texts holds exactly the built-in defaults
};

// A language file read piece by piece: the pieces may be cut anywhere, and the result is
// that of the whole file at once. Holds at most one line of the file.
class TLanguage_File_Reader {
public:
    TLanguage_File_Reader();

    // The next bytes of the file.
    void Feed(QByteArrayView bytes);
    // Text already decoded (Apply_Language_Text).
    void Feed_Text(QStringView text);
    // After the last bytes: true when the file has been read. False when the bytes
    // turned out to be neither marked nor valid UTF-8: feed the file once more from its
    // first byte, which is then read as Windows-1252.
    bool Finish();
    // Stop reading: the rest of this pass changes nothing (a second pass follows).
    bool Needs_Second_Pass() const { return Not_Utf8 && !Second_Pass; }
    // Stores the texts found into texts.
    void Apply_To(TLang_Strings& texts) const;

private:
    enum class TEncoding { Unknown, Utf8_Marked, Utf16_LE, Utf16_BE, Utf8, Windows_1252 };
    void Choose_Encoding();
    void Decode(QByteArrayView bytes);
    void End_Line();
    void Start_Pass();

    TEncoding Encoding = TEncoding::Unknown;
    bool Second_Pass = false;
    bool Not_Utf8 = false;
    QByteArray Head;  // the first bytes, until the byte-order mark is known
    QByteArray Carry; // an unmarked UTF-8 sequence cut by the end of a piece
    QStringDecoder Decoder;
    QString Line;
    bool Overlong = false;
    bool After_CR = false;
    QStringList Found;
    std::vector<bool> Is_Found;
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
