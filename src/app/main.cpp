#include "session/app_state.h"
#include "app/main_window.h"
#include "widgets/message_box_ui.h"
#include "common/http_client.h"
#include "session/program_folder.h"
#include "session/single_instance.h"
#include "common/start_program.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Tessara"));
    application.setOrganizationName(QString());

    TMessage_Boxes messages;
    TDesktop_Url_Opener url_opener;
    TProcess_Starter program_starter;
    TTcp_Http_Client http_client;

    TApp_State app;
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

    TFTessaraFirmWare main_window(app);
    instance.Listen([&main_window] {
        main_window.showNormal();
        main_window.raise();
        main_window.activateWindow();
    });
    main_window.show();
    return application.exec();
}
