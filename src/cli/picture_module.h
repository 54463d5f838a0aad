#pragma once

// The map's pictures and the commissioning report are drawn with QtGui and QtSvg, which
// with their own libraries (X11, fontconfig, OpenGL...) cost a few milliseconds to load.
// tessara-cli does not link them: the picture code is a module of its own, which only
// "map --svg/--png" and "report" load.
// Both sides come from one build; the version says when a stale module lies beside a newer
// program.

class QByteArray;
class QCoreApplication;
class TData_Array_Map;
class TLang_Strings;
struct TCommissioning_Report;

inline constexpr int Picture_Module_Version = 2;
inline constexpr const char* Picture_Module_Entry = "Tessara_Picture_Module";

enum class TPicture_Format { Png, Svg };

struct TPicture_Module {
    int Version;
    // The application object the pictures need (QGuiApplication, for the fonts).
    QCoreApplication* (*Make_Application)(int& argc, char** argv);
    QByteArray (*Draw)(const TData_Array_Map& map, const TLang_Strings& lang, TPicture_Format format);
    // The report as an A4 PDF.
    QByteArray (*Report_Pdf)(const TCommissioning_Report& report, const TLang_Strings& lang);
};
