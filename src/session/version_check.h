#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QObject;
class THttp_Client;

// The check for a newer version of this program on the maker's version service.

// The version number of a text "d.ddd" (after a first blank when there is one, e.g.
// "VER. 1.001"): the four digits as one decimal number, or -1.
int Conv_Version(const QString& ver_str);

// Decides from the service's answer (nullopt when the GET failed) whether it names a
// version newer than this build's.
bool Is_Newer_Version(const std::optional<QByteArray>& answer);

// The version service's address for this program, on the given site ("http://host").
QString Version_Request_Url(const QString& site);
// The download page that the notice links lead to.
QString Download_Page_Url(const QString& site);
// The notice link: an anchor to the download page with text as its visible text.
QString Notice_Link(const QString& site, const QString& text);

// What the service said: a newer version, none, or no answer at all (the request failed,
// or there is no client to ask with).
enum class TVersion_Answer { Newer, Not_Newer, Unreachable };
TVersion_Answer Version_Answer(const std::optional<QByteArray>& answer);

// Asks the service and waits for its answer.
TVersion_Answer Ask_Version(THttp_Client* client, const QString& site);
// The same as a flag: a missing client or a failed request means no newer version.
bool Check_Version(THttp_Client* client, const QString& site);
// The same without waiting: done(newer) runs later, unless context is destroyed first.
void Check_Version_Async(THttp_Client* client, const QString& site, QObject* context,
                         std::function<void(bool newer)> done);
