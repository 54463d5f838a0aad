/*
 * Shows errors, warnings and yes/no questions as modal boxes titled with the software code, each
 * over the window in use when it opens, and hands web addresses to the desktop.
 */
#include "widgets/message_box_ui.h"

#include "common/build_identity.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace {

QWidget* Parent_Window()
{
    // A modal dialog is asked for first, so a box raised from inside it stands over that dialog.
    // With no active window either, the result is null and the box opens without a parent.
    QWidget* w = QApplication::activeModalWidget();
    return w ? w : QApplication::activeWindow();
}

} // namespace

void TMessage_Boxes::Error(const QString& text)
{
    QMessageBox::critical(Parent_Window(), QString::fromLatin1(Build_Identity::Software_Code), text);
}

void TMessage_Boxes::Warning(const QString& text)
{
    QMessageBox::warning(Parent_Window(), QString::fromLatin1(Build_Identity::Software_Code), text);
}

bool TMessage_Boxes::Question(const QString& text)
{
    return QMessageBox::question(Parent_Window(), QString::fromLatin1(Build_Identity::Software_Code), text,
                                 QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

bool TMessage_Boxes::Question_Default_No(const QString& text)
{
    // The last argument makes No the default button, so pressing Enter straight away returns
    // false.
    return QMessageBox::question(Parent_Window(), QString::fromLatin1(Build_Identity::Software_Code), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void TDesktop_Url_Opener::Open_Url(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url));
}
