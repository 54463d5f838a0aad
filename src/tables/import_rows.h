#pragma once

#include <QVector>

// The last table row that holds anything (1-based; 0 for an empty table): an empty row
// is one equal to the row a fresh table has there.
template <typename TRow> int Last_Used_Row(const QVector<TRow>& rows, const QVector<TRow>& fresh)
{
    for (int r = int(rows.size()); r > 0; --r) {
        if (r > fresh.size() || rows[r - 1] != fresh[r - 1])
            return r;
    }
    return 0;
}

// The table with the imported rows after its last used row; nothing when they do not fit.
template <typename TRow>
bool Append_Rows(QVector<TRow>& table, const QVector<TRow>& fresh, const QVector<TRow>& imported)
{
    const int after = Last_Used_Row(table, fresh);
    if (after + imported.size() > table.size())
        return false;
    for (int k = 0; k < imported.size(); ++k)
        table[after + k] = imported[k];
    return true;
}
