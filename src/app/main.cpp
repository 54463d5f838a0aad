#include "session/app_state.h"
#include "app/main_window.h"
#include "widgets/message_box_ui.h"
#include "common/http_client.h"
#include "session/program_folder.h"
#include "common/start_program.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Tessara"));
    application.setOrganizationName(QString());

    TApp_State app;
    TMessage_Boxes messages(&app.Lang);
    TDesktop_Url_Opener url_opener;
    TProcess_Starter program_starter;
    TTcp_Http_Client http_client;

    app.Set_App_Dir(Resolve_App_Dir(Running_Program_Folders()));
    app.Messages = &messages;
    app.Url_Opener = &url_opener;
    app.Program_Starter = &program_starter;
    app.Http_Client = &http_client;

    TFTessaraFirmWare main_window(app);
    main_window.show();
    return application.exec();
}
