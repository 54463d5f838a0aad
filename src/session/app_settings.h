#pragma once

#include <QList>
#include <QString>
#include <vector>

// Where a window stood when it last closed: its client rectangle in the screen's
// coordinates, and a table's column widths. One entry per window kind.
struct TWindow_Place {
    QString Name; // the window's object name ("FParGen")
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::vector<int> Columns; // empty: no table, or none remembered

    bool operator==(const TWindow_Place&) const = default;
};

// What the settings file keeps of the windows: a handful of kinds, each a few numbers, so
// the file stays far below its reader's limit whatever a hand-edited file holds.
namespace Window_Place_Limits {
inline constexpr int Entries = 32;
inline constexpr int Name_Length = 64;
inline constexpr int Columns = 64;
inline constexpr int Coordinate = 100000; // |Left|, |Top| at most; Width, Height, a column 1 to this
} // namespace Window_Place_Limits

// The values the configurator remembers from one run to the next (Tessara.xml).
struct TApp_Settings {
    QString Project_Name; // remembered configuration
    QString Device_Address = QStringLiteral("192.168.2.205");
    QString Language = QStringLiteral("English");
    bool Internet_Enabled = false;
    bool Update_Check_Enabled = false;
    bool Jump_On_Enter = false;
    bool Auto_Size_On_Double_Click = false;
    // Written only when there is one, so a file without them is saved as before.
    QList<TWindow_Place> Window_Places;

    bool operator==(const TApp_Settings&) const = default;
};

inline constexpr const char* Settings_File_Name = "Tessara.xml";

// Reads the settings file. A missing or malformed file gives the defaults silently; so
// does a file whose first node is not the settings root. A file that is there but cannot
// be read (no permission, a FIFO or device in its place, beyond the size limit) gives the
// defaults too, and error (when given) says why.
TApp_Settings Read_Settings(const QString& path, QString* error = nullptr);

// Writes every value, replacing the file. Returns an empty text on success, otherwise
// the message for the error box.
QString Save_Settings(const QString& path, const TApp_Settings& settings);

// The remembered place of a window kind, or nullptr.
const TWindow_Place* Find_Window_Place(const TApp_Settings& settings, const QString& name);
// Keeps place as its kind's entry: replaces the earlier one, or is added while there is
// room. A place outside the limits is not kept.
void Remember_Window_Place(TApp_Settings& settings, const TWindow_Place& place);
// True when place is within Window_Place_Limits (a name of letters, digits and "_").
bool Valid_Window_Place(const TWindow_Place& place);
