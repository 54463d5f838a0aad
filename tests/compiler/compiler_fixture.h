#pragma once

#include "compiler/bank_compiler.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <utility>
#include <vector>

// A configuration folder in a temporary directory, with writers for its three files.

struct TKey {
    const char* Name;
    QString Value;
};
using TAttributes = std::vector<std::pair<const char*, QString>>;

class TConfig_Folder {
public:
    QString Path() const { return Dir.path(); }
    QString File(const QString& name) const { return Dir.path() + u'/' + name; }
    TConfig_Paths Paths() const;

    // ParGen.xml as the parameters form writes it: the root, one element per key, the
    // version comment.
    void Write_Par_Gen(const std::vector<TKey>& keys) const;
    void Write_Variables(const std::vector<TAttributes>& rows) const;
    void Write_Known_Certs(const std::vector<TAttributes>& rows) const;
    void Write_Raw(const QString& name, const QByteArray& data) const;

    TCompiled_Banks Compile(QChar separator = u'.') const;

private:
    QTemporaryDir Dir;
};

// An enabled "Int" variable row as the table editor writes it; overrides replace or add
// attributes, a null value removes one.
TAttributes Variable_Row(const QString& name, const TAttributes& overrides = {});
TAttributes Known_Cert_Row(const QString& certificate, const QString& enable = QStringLiteral("Y"));

uint16_t U16(const QByteArray& data, qsizetype offset);
uint32_t U32(const QByteArray& data, qsizetype offset);
// "8E 0D 00 00" -> bytes.
QByteArray Hex(const char* text);

// A test name from a case title: letters and digits kept, everything else '_'.
std::string Case_Name(const char* title);
