#pragma once

#include "fleet/device_list.h"
#include "params/tls_inspection.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class TLang_Strings;

// Many configurations from one template and a device list: per row, the template's three
// files with the row's values applied through the parameter set's reader and writer.

// The template as read once for every unit.
struct TFleet_Template {
    QString Folder; // absolute, cleaned
    TPar_Gen Par;
    // The table files' bytes, copied unchanged; a file the template lacks is not made.
    std::optional<QByteArray> Variables;
    std::optional<QByteArray> Known_Certificates;
    QString Error; // the template cannot be used; nothing is made from it
};

TFleet_Template Read_Fleet_Template(const QString& folder);

struct TFleet_Create_Request {
    QString Projects_Dir;
    bool Replace_Values = false; // an existing configuration gets only the row's keys
    QDateTime At;                // when the TLS material is judged
};

enum class TFleet_Outcome { Created, Rewritten, Refused };

// A refusal whose way out the caller tells in its own words: an existing configuration
// is rewritten only when asked (an option on the command line, a check box in a window).
enum class TFleet_Refusal { Other, Exists };

struct TFleet_Unit {
    int Line = 0;
    QString Configuration;
    std::optional<QString> Address;
    TFleet_Outcome Outcome = TFleet_Outcome::Refused;
    // Refused: the column at fault (a key name for a failing check) and the reason.
    QString Column;
    QString Reason;
    TFleet_Refusal Refusal = TFleet_Refusal::Other;
    // Not refused: the TLS findings of the unit (warnings), and the reader's message when
    // its known certificates could not be read for them.
    TTLS_Inspection Inspection;
    QString Inspection_Error;
};

// Makes or rewrites one unit for each row of list, in list order; done is told each unit
// as it is finished. A refused row leaves nothing behind: a new configuration is built
// in a hidden folder of PROJECTS and renamed into place whole. The template is never
// written.
QVector<TFleet_Unit> Fleet_Create(const TFleet_Template& fleet_template, const TDevice_List& list,
                                  const TFleet_Create_Request& request, const TLang_Strings& lang,
                                  const std::function<void(const TFleet_Unit&)>& done = {});

// What Fleet_Create would do with the same arguments now, unit by unit, with every one of
// its checks and nothing written: Created and Rewritten say what would be made, Refused
// why not. Only what the disk may still refuse while writing (a full disk, a folder made
// meanwhile) can turn out otherwise.
QVector<TFleet_Unit> Judge_Fleet_Create(const TFleet_Template& fleet_template, const TDevice_List& list,
                                        const TFleet_Create_Request& request, const TLang_Strings& lang);
