#include "session/app_state.h"
#include "app/main_window.h"
#include "widgets/message_box_ui.h"
#include "common/curl_http_client.h"
#include "session/program_folder.h"
#include "session/single_instance.h"
#include "common/start_program.h"

#include "common/build_identity.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

namespace {

// --help and --version are answered before any window or display is touched, so they
// work on a console and when the package's manual pages are made.
bool Answer_Console_Option(int argc, char* argv[], int& exit_code)
{
    if (argc < 2)
        return false;
    // Only the first argument is examined. Anything unknown returns false, and the window opens as
    // usual.
    const char* option = argv[1];
    if (std::strcmp(option, "--version") == 0) {
        std::printf("tessara %s (%s, %s)\n", Build_Identity::Software_Version, Build_Identity::Software_Code,
                    Build_Identity::Device_Description);
        // exit_code is written only when the function returns true; otherwise the caller's value
        // stays.
        exit_code = 0;
        return true;
    }
    if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
        std::printf(
            "Usage: tessara [--help | --version]\n"
            "\n"
            "The configurator of the %s: creates configurations (folders of XML\n"
            "files), edits the communication parameters, the IEC 61850 variables and the known\n"
            "TLS client certificates, compiles them into the two bank files and hands them to the\n"
            "updater. It opens one window and takes no other arguments; the same work without a\n"
            "window is done by tessara-cli(1).\n"
            "\n"
            "  --help      show this help and exit\n"
            "  --version   show the version and exit\n"
            "\n"
            "Files: the program keeps its settings (Tessara.xml), the configurations (PROJECTS/),\n"
            "the language files (LANGUAGE/), the firmware image (MASTER/Sim52018.sim) and the\n"
            "updater (Ethernet_Update.exe) in its program folder when that is a portable folder\n"
            "the user can write, otherwise in $XDG_DATA_HOME/Tessara (~/.local/share/Tessara).\n"
            "\n"
            "Exit status: 0 after the window was closed or an option was answered.\n",
            Build_Identity::Device_Description);
        exit_code = 0;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    int exit_code = 0;
    if (Answer_Console_Option(argc, argv, exit_code))
        return exit_code;
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Tessara"));
    application.setOrganizationName(QString());

    TApp_State app;
    TMessage_Boxes messages(&app.Lang);
    TDesktop_Url_Opener url_opener;
    TProcess_Starter program_starter;
    TCurl_Http_Client http_client;

    app.Set_App_Dir(Resolve_App_Dir(Running_Program_Folders()));
    app.Messages = &messages;
    app.Url_Opener = &url_opener;
    app.Program_Starter = &program_starter;
    app.Http_Client = &http_client;

    // One configurator per program folder: a second start shows the first one.
    TSingle_Instance instance(app.App_Dir);
    if (!instance.Is_First()) {
        Tell_Already_Running(app, instance);
        return 0;
    }

    app.Start_Up();
    TFTessaraFirmWare main_window(app);
    instance.Listen([&main_window] {
        main_window.showNormal();
        main_window.raise();
        main_window.activateWindow();
    });
    main_window.show();
    return application.exec();
}
