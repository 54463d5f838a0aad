#pragma once

#include <QString>
#include <QStringList>

// The language files of the LANGUAGE folder as the Options dialog pages them.

inline constexpr int Lang_Slots_Per_Page = 6;

// File names (with ".lng") of the plain language files: regular files ending in ".lng",
// hidden ones included; folders, special files and read-only files (no owner write bit,
// or not writable by this user) are left out. Sorted in the locale's order without regard
// to letter case.
QStringList Create_Lang_List(const QString& language_dir);

// (count + 5) div 6: no page at all without languages.
int Lang_Page_Count(int language_count);

// How many slots page (from 1) shows: 0 to 6.
int Lang_Slots_On_Page(int language_count, int page);

// The language name of a file name: without its last four characters (".lng").
QString Lang_Name_Of(const QString& file_name);

// The flag picture of a language: <name>.bmp, else <name>.png, else DefaultFlag.bmp,
// else DefaultFlag.png; empty when none of them exists.
QString Lang_Flag_Picture(const QString& language_dir, const QString& name);

// The bytes of a flag picture (Lang_Flag_Picture); empty when it is no regular file of a
// picture's size (a FIFO or device in its place is not opened).
QByteArray Read_Flag_Picture(const QString& path);
