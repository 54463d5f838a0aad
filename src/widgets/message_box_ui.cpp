#include "widgets/message_box_ui.h"

#include "common/build_identity.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "widgets/mnemonics_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

QWidget* Parent_Window()
{
    // A modal dialog is asked for first, so a box raised from inside it stands over that dialog.
    // With no active window either, the result is null and the box opens without a parent.
    QWidget* w = QApplication::activeModalWidget();
    return w ? w : QApplication::activeWindow();
}

int Show(const TLang_Strings* lang, QMessageBox::Icon icon, const QString& text,
         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    QMessageBox box(icon, QString::fromLatin1(Build_Identity::Software_Code), text, buttons, Parent_Window());
    box.setDefaultButton(default_button);
    box.setEscapeButton(default_button);
    if (lang) {
        const std::pair<QMessageBox::StandardButton, int> captions[] = {
            {QMessageBox::Yes, Txt::Msg_Button_Yes},
            {QMessageBox::No, Txt::Msg_Button_No},
            {QMessageBox::Ok, Txt::Msg_Button_OK},
            {QMessageBox::Cancel, Txt::Msg_Button_Cancel},
        };
        for (const auto& [button, index] : captions) {
            if (QAbstractButton* b = box.button(button))
                b->setText((*lang)[index]);
        }
        Assign_Mnemonics(&box);
    }
    return box.exec();
}

} // namespace

void TMessage_Boxes::Error(const QString& text)
{
    Show(Lang, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

void TMessage_Boxes::Warning(const QString& text)
{
    Show(Lang, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool TMessage_Boxes::Question(const QString& text)
{
    return Show(Lang, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

bool TMessage_Boxes::Question_Default_No(const QString& text)
{
    // Every question here has No as its default.
    return Question(text);
}

int TMessage_Boxes::Choice(const QString& text, const QStringList& choices)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(Build_Identity::Software_Code), text,
                    QMessageBox::Cancel, Parent_Window());
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons.append(box.addButton(choice, QMessageBox::AcceptRole));
    QAbstractButton* cancel = box.button(QMessageBox::Cancel);
    if (Lang) {
        cancel->setText((*Lang)[Txt::Msg_Button_Cancel]);
        Assign_Mnemonics(&box);
    }
    // As with the questions: Enter or Escape alone changes nothing.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}

bool TDesktop_Url_Opener::Open_Url(const QString& url)
{
    return QDesktopServices::openUrl(QUrl(url));
}
