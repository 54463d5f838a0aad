#pragma once

#include "update/commissioning_report.h"

#include <QByteArray>
#include <QString>

class TLang_Strings;

// The commissioning report as an A4 PDF, drawn with Qt's own PDF writer: its text is
// real text (the fonts are embedded), so that it can be searched and copied. Every page
// ends with "Page N of M"; a table that does not fit breaks onto the next page with its
// header repeated. lang gives the texts of the map's picture.
QByteArray Commissioning_Report_Pdf(const TCommissioning_Report& report, const TLang_Strings& lang);

// Builds the report of input and writes it to path (a file replaced atomically, or a
// FIFO or character device written into). Returns an empty text or the error message.
QString Save_Commissioning_Report(const QString& path, const TReport_Input& input, const TLang_Strings& lang);
