#pragma once

#include "compiler/bank_diff.h"

#include <QChar>
#include <QString>

class TLang_Strings;

// The changes list of the update dialog in the words of the forms: a field is named by the
// label the user sees for it in Step 2 (a variable's field by its column in Step 3, a known
// certificate by its column in Step 4), in the interface language; a field no form shows
// keeps the decoder's name. Where two fields share a label ("IP Address" of the server
// and of the Ethernet side), the panel's title follows in brackets. The comparison itself
// and what tessara-cli prints from it stay as they are.

// The form's label of a change's field; empty where no form has one.
QString Change_Field_Label(const TBank_Change& change, const TLang_Strings& texts);

// What changed, as Change_Subject but with the form's label: "Port",
// "Current: Molt. Factor", "Voltage" (a variable added or removed).
QString Change_Subject_Shown(const TBank_Change& change, const TLang_Strings& texts);

// The change with its numbers written with the user's decimal separator: a factor of 0.5
// shows "0,5" where the separator is ",". Texts (addresses, names) are left alone.
TBank_Change Change_In_User_Numbers(const TBank_Change& change, QChar decimal_separator);
