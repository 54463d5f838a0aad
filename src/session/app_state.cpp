#include "session/app_state.h"

#include "session/config_store.h"

#include "common/messages.h"
#include "common/url_opener.h"
#include "lang/text_ids.h"

#include <QDir>

void TApp_State::Set_App_Dir(const QString& dir)
{
    // Drops a trailing separator: "/opt/app/" gives "/opt/app/MASTER", without a double slash.
    App_Dir = QDir::cleanPath(dir);
    Master_Dir = App_Dir + QStringLiteral("/MASTER");
    Projects_Dir = App_Dir + QStringLiteral("/PROJECTS");
    Language_Dir = App_Dir + QStringLiteral("/LANGUAGE");
}

void TApp_State::Create_App_Folders() const
{
    for (const QString& folder : {Master_Dir, Projects_Dir, Language_Dir})
        QDir().mkpath(folder);
}

QString TApp_State::Settings_Path() const
{
    return App_Dir + u'/' + QString::fromLatin1(Settings_File_Name);
}

void TApp_State::Set_Files()
{
    // The separator is added only to a real folder; otherwise "/ParGen.xml" would point at the
    // file system's root.
    const QString base = Project_Dir.isEmpty() ? QString() : Project_Dir + u'/';
    Files.Par_Gen = base + QStringLiteral("ParGen.xml");
    Files.TLS_Known_Cert = base + QStringLiteral("TLS_Known_Cert.xml");
    Files.IEC61850_Variables = base + QStringLiteral("IEC61850_Variables.xml");
}

QString TApp_State::Load_Texts()
{
    return Lang.Load_Texts(Language_Dir, Settings.Language);
}

void TApp_State::Start_Up()
{
    Create_App_Folders();
    Active_Config_Name.clear();
    Read_Back = true;
    Start_Up_Errors.clear();
    QString settings_error;
    Settings = Read_Settings(Settings_Path(), &settings_error);
    Active_Config_Name = Settings.Project_Name;
    // Needs Settings.Language, so it comes after Read_Settings.
    const QString texts_error = Load_Texts();
    for (const QString& error : {settings_error, texts_error}) {
        if (!error.isEmpty())
            Start_Up_Errors << error;
    }
    // The remembered configuration, when its folder still exists and its name stays
    // inside PROJECTS.
    Project_Dir = Remembered_Config_Folder(Projects_Dir, Active_Config_Name);
    // Also needed when Project_Dir came back empty. Active_Config_Name keeps the remembered name
    // even then.
    Set_Files();
    Row_Clipboard = {};
}

void TApp_State::Open_Link(const QString& url) const
{
    if (!Url_Opener)
        return;
    if (!Url_Opener->Open_Url(url) && Messages)
        Messages->Error(Lang[Txt::Msg_No_Browser].arg(url));
}
