#include "session/version_check.h"

#include "common/build_identity.h"
#include "common/http_client.h"
#include "common/value_helpers.h"

#include <QMetaObject>
#include <QObject>

namespace {

bool Is_Digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// "VER. 1.001" is cut after its first blank to "1.001" and gives 1001. Characters after the fifth
// are ignored, so "1.001b" gives 1001 as well.
int Conv_Version(const QString& ver_str)
{
    const qsizetype blank = ver_str.indexOf(u' ');
    const QString t = Trim_Blanks(blank >= 0 ? ver_str.mid(blank + 1) : ver_str);
    if (t.size() < 5)
        return -1;
    // The second character, normally the point, is skipped.
    const QChar digits[] = {t[0], t[2], t[3], t[4]};
    int value = 0;
    for (const QChar c : digits) {
        if (!Is_Digit(c))
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool Is_Newer_Version(const std::optional<QByteArray>& answer)
{
    if (!answer)
        return false;
    const QString text = Trim_Blanks(QString::fromUtf8(*answer));
    if (text.isEmpty() || text.toUpper() == QStringLiteral("VER. 0.000"))
        return false;
    const int own = Conv_Version(QString::fromLatin1(Build_Identity::Software_Version));
    const int remote = Conv_Version(text);
    // -1 marks an unreadable number and is tested on both sides, as an unreadable own version
    // would otherwise be lower than any remote one.
    return own != -1 && remote != -1 && own < remote;
}

QString Version_Request_Url(const QString& site)
{
    return site + QStringLiteral("/home/download/GetversionSW.asp?nomesw=")
           + QString::fromLatin1(Build_Identity::Software_Code);
}

QString Download_Page_Url(const QString& site)
{
    return site + QStringLiteral("/Home/download/download.asp#GW52018");
}

QString Notice_Link(const QString& site, const QString& text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(Download_Page_Url(site).toHtmlEscaped(), text.toHtmlEscaped());
}

TVersion_Answer Version_Answer(const std::optional<QByteArray>& answer)
{
    if (!answer)
        return TVersion_Answer::Unreachable;
    return Is_Newer_Version(answer) ? TVersion_Answer::Newer : TVersion_Answer::Not_Newer;
}

TVersion_Answer Ask_Version(THttp_Client* client, const QString& site)
{
    if (!client)
        return TVersion_Answer::Unreachable;
    return Version_Answer(client->Get(Version_Request_Url(site)));
}

bool Check_Version(THttp_Client* client, const QString& site)
{
    return Ask_Version(client, site) == TVersion_Answer::Newer;
}

void Check_Version_Async(THttp_Client* client, const QString& site, QObject* context,
                         std::function<void(bool newer)> done)
{
    // Without a client the answer is still queued, so done does not run before this call has
    // returned.
    if (!client) {
        QMetaObject::invokeMethod(
            context, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    client->Get_Async(Version_Request_Url(site), context,
                      [done](const std::optional<QByteArray>& body) { done(Is_Newer_Version(body)); });
}
