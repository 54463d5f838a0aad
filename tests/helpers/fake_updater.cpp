// Stands in for Ethernet_Update.exe: records how it was started, reads the parameter
// file in its own folder as the real updater does, and ends. The record goes to
// updater_record.txt beside it, one "key=value" per line; a file updater_delay_ms
// beside it makes it wait that long before writing the record, a file
// updater_exit_status makes it end with that status. Every start adds a line to
// updater_starts.txt beside it, and every parameter file read a line to updater_runs.txt:
// the device address, then the files it names, separated by tabs.

#include "../support/updater_elements.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <pugixml.hpp>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString own_dir = QCoreApplication::applicationDirPath();
    QStringList record;
    record << QStringLiteral("arguments=%1").arg(argc - 1);
    record << QStringLiteral("working_dir=%1").arg(QDir::currentPath());

    QFile starts(own_dir + QStringLiteral("/updater_starts.txt"));
    if (starts.open(QIODevice::WriteOnly | QIODevice::Append))
        starts.write("started\n");
    starts.close();

    QFile delay(own_dir + QStringLiteral("/updater_delay_ms"));
    if (delay.open(QIODevice::ReadOnly))
        QThread::msleep(QString::fromLatin1(delay.readAll()).trimmed().toULong());

    const QString parameter_path = own_dir + QStringLiteral("/Ethernet_Update.xml");
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(QFile::encodeName(parameter_path).constData());
    record << QStringLiteral("parsed=%1").arg(parsed ? 1 : 0);
    if (parsed) {
        const pugi::xml_node root = doc.document_element();
        record << QStringLiteral("root=%1").arg(QString::fromUtf8(root.name()));
        record << QStringLiteral("ip=%1").arg(QString::fromUtf8(root.child("IP_Address_Dev").text().get()));
        QStringList run_line{QString::fromUtf8(root.child("IP_Address_Dev").text().get())};
        int count = 0;
        bool well_formed = true;
        for (pugi::xml_node op : root.child("Operations").children("Operation")) {
            ++count;
            int k = 0;
            for (pugi::xml_node child : op.children()) {
                if (k >= 20 || QString::fromUtf8(child.name()) != QString::fromLatin1(Operation_Elements[k]))
                    well_formed = false;
                ++k;
            }
            if (k != 20)
                well_formed = false;
            record << QStringLiteral("file=%1").arg(QString::fromUtf8(op.child("Ope_FileName").text().get()));
            run_line << QString::fromUtf8(op.child("Ope_FileName").text().get());
        }
        record << QStringLiteral("operations=%1").arg(count);
        QFile runs(own_dir + QStringLiteral("/updater_runs.txt"));
        if (runs.open(QIODevice::WriteOnly | QIODevice::Append))
            runs.write(run_line.join(u'\t').toUtf8() + '\n');
        record << QStringLiteral("operations_well_formed=%1").arg(well_formed ? 1 : 0);
    }

    QFile out(own_dir + QStringLiteral("/updater_record.txt"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    out.write(record.join(u'\n').toUtf8() + '\n');
    QFile status(own_dir + QStringLiteral("/updater_exit_status"));
    if (status.open(QIODevice::ReadOnly))
        return QString::fromLatin1(status.readAll()).trimmed().toInt();
    return 0;
}
