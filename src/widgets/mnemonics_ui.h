#pragma once

#include <QChar>
#include <QString>

class QAbstractButton;
class QWidget;

// Alt mnemonics taken from the captions as they stand (the translated texts carry no
// '&'): every button, check box, radio button, tab and label with a buddy of the window
// gets one letter, none twice in the window. A letter that starts a word comes first,
// else any free letter or digit; the same captions always get the same letters. The
// buttons that close the window (Btn_OK, Btn_Cancel, Btn_Close, or a button box's accept
// and reject buttons) choose before the others, so they keep their first letters. A '&'
// that belongs to a caption is doubled so that it shows. Call it after the captions are
// set, and again whenever one of them changes: captions already marked keep their text.
// Windows inside the window (its child dialogs) are left to their own call.
void Assign_Mnemonics(QWidget* window);

// One button of ours in a window whose other captions bring their own mnemonics (a file
// dialog of the toolkit's): it takes a letter none of them uses.
void Add_Mnemonic(QAbstractButton* button);

// The caption as the user reads it: the mnemonic mark left out, "&&" back to "&".
QString Plain_Caption(const QString& text);

// The mnemonic letter of a caption in upper case ("&Cancel" gives 'C'), or a null QChar.
QChar Mnemonic_Of(const QString& text);
