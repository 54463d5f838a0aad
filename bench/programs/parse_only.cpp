// The reference for the whole-process compile: a QtCore program that does nothing but
// parse the given XML files with pugixml, with the options the configurator loads them
// with. Exit status 0 when every file parsed.
#include <QCoreApplication>
#include <cstdio>
#include <pugixml.hpp>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    constexpr unsigned options = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi
                                 | pugi::parse_comments | pugi::parse_ws_pcdata_single;
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        pugi::xml_document doc;
        const pugi::xml_parse_result result = doc.load_file(argv[i], options);
        if (!result) {
            std::fprintf(stderr, "%s: %s\n", argv[i], result.description());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
