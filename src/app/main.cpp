#include "app/app_state.h"
#include "app/main_window.h"
#include "app/message_box_ui.h"
#include "app/options/http_client.h"
#include "app/start_program.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The icons live in the static window library, whose resources are not registered
    // unless asked for.
    Q_INIT_RESOURCE(resources);
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Tessara"));

    TMessage_Boxes messages;
    TDesktop_Url_Opener url_opener;
    TProcess_Starter program_starter;
    TTcp_Http_Client http_client;

    TApp_State app;
    app.Set_App_Dir(QCoreApplication::applicationDirPath());
    app.Messages = &messages;
    app.Url_Opener = &url_opener;
    app.Program_Starter = &program_starter;
    app.Http_Client = &http_client;

    TFTessaraFirmWare main_window(app);
    main_window.show();
    return application.exec();
}
