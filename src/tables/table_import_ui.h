#pragma once

#include "common/messages.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "tables/import_rows.h"

#include <QVector>

// How an import meets a table that already holds data: the user chooses Replace or
// Append (Cancel, the default, keeps the table).
enum class TImport_Way { Cancelled, Replace, Append };

// Asks when rows hold anything beyond a fresh table; an empty table is replaced without a
// question. Append puts imported after the last used row of rows; when they do not fit,
// the error is shown and the import is cancelled.
template <typename TRow>
TImport_Way Choose_Import_Way(TMessages& messages, const TLang_Strings& lang, QVector<TRow>& rows,
                              const QVector<TRow>& fresh, const QVector<TRow>& imported, int table_rows)
{
    if (rows == fresh)
        return TImport_Way::Replace;
    const int after = Last_Used_Row(rows, fresh);
    const int how = messages.Choice(lang[Txt::Msg_Csv_Replace_Or_Append].arg(after),
                                    {lang[Txt::Msg_Csv_Replace], lang[Txt::Msg_Csv_Append]});
    if (how == 0)
        return TImport_Way::Replace;
    if (how != 1)
        return TImport_Way::Cancelled;
    if (!Append_Rows(rows, fresh, imported)) {
        messages.Error(lang[Txt::Msg_Csv_Append_Too_Many]
                           .arg(imported.size())
                           .arg(after)
                           .arg(after + imported.size())
                           .arg(table_rows));
        return TImport_Way::Cancelled;
    }
    return TImport_Way::Append;
}
