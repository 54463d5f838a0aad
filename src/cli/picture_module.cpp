// The picture module of tessara-cli (see picture_module.h); built apart from the program.
#include "cli/picture_module.h"

#include "tables/data_array_picture.h"
#include "update/commissioning_report_picture.h"

#include <QGuiApplication>

namespace {

QCoreApplication* Make_Application(int& argc, char** argv)
{
    return new QGuiApplication(argc, argv);
}

QByteArray Draw(const TData_Array_Map& map, const TLang_Strings& lang, TPicture_Format format)
{
    return format == TPicture_Format::Svg ? Data_Array_Map_Svg(map, lang) : Data_Array_Map_Png(map, lang);
}

const TPicture_Module Module{Picture_Module_Version, Make_Application, Draw, Commissioning_Report_Pdf};

} // namespace

extern "C" __attribute__((visibility("default"))) const TPicture_Module* Tessara_Picture_Module()
{
    return &Module;
}
