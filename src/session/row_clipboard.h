#pragma once

#include <QStringList>
#include <QVector>

// The last table row copied: one text per data column, and for tables whose cells carry
// a check box of their own, one flag per data column telling which were check boxes.
struct TRow_Clipboard {
    QStringList Texts;
    QVector<bool> Check_Columns;
};
