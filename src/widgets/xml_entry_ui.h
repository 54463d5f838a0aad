#pragma once

class QLineEdit;
class QPlainTextEdit;

// Fields and cells drop the characters that no XML file can carry (a control character
// other than tab, line feed and carriage return, U+FFFE, U+FFFF) as soon as they are typed
// or pasted, so what the user sees is what OK saves.
void Drop_Non_Xml_On_Entry(QLineEdit* edit);
void Drop_Non_Xml_On_Entry(QPlainTextEdit* edit);
