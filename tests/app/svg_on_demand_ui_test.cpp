// This program links QSvgGenerator through src/app/svg_on_demand.cpp, as the window
// program does: QtSvg comes in with the first SVG picture, which it then writes whole.
#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "tables/data_array_map.h"
#include "tables/data_array_picture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

bool Svg_Loaded()
{
    void* handle = dlopen("libQt6Svg.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Before main: what the loader brought in with the program. (Later tests of this program
// may load QtSvg through Qt's image plugins.)
const bool Svg_Loaded_At_Start = Svg_Loaded();

TEST(Svg_On_Demand, QtSvg_comes_with_the_first_svg_picture)
{
    EXPECT_FALSE(Svg_Loaded_At_Start) << "QtSvg was loaded at start";
    TLang_Strings lang;
    lang.Set(Txt::Vars_Map_Title, QStringLiteral("Map of the array"));
    const TData_Array_Map map = Analyse_Data_Array({});
    const QByteArray svg = Data_Array_Map_Svg(map, lang);
    EXPECT_TRUE(Svg_Loaded());
    // The generator took the size, the view box and the title, and wrote the picture out.
    const QString text = QString::fromUtf8(svg);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml"))) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<title>Map of the array</title>")))
        << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("viewBox=\"0 0 ")));
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("</svg>")));
    // A second picture is the same as the first.
    EXPECT_EQ(Data_Array_Map_Svg(map, lang), svg);
}

} // namespace
