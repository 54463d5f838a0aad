// Draws the window icons from their SVG files into PNG pictures at the sizes the windows
// show them, once at build time, so that the program needs no SVG renderer (nor its
// library) when it starts.
//
//   tessara_render_icons OUT_DIR SVG_DIR NAME:SIZE...
// For each NAME:SIZE, draws SVG_DIR/NAME.svg into OUT_DIR/NAME_SIZE.png and, with twice
// the pixels for screens that double them, OUT_DIR/NAME_SIZE@2x.png; then writes
// OUT_DIR/icons.qrc, which puts the pictures under :/icons/.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <cstdio>

namespace {

bool Render(const QString& svg, int pixels, const QString& png)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return false;
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    return pixmap.save(png, "PNG");
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: tessara_render_icons OUT_DIR SVG_DIR NAME:SIZE...\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QDir svgs(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(out.path());
    QByteArray qrc = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/icons\">\n";
    for (int i = 3; i < argc; ++i) {
        const QString wanted = QString::fromLocal8Bit(argv[i]);
        const QString name = wanted.section(u':', 0, 0);
        const int size = wanted.section(u':', 1).toInt();
        if (name.isEmpty() || size <= 0) {
            std::fprintf(stderr, "tessara_render_icons: %s is not NAME:SIZE\n", argv[i]);
            return 2;
        }
        const QString svg = svgs.filePath(name + QStringLiteral(".svg"));
        const QString base = QStringLiteral("%1_%2").arg(name).arg(size);
        for (const auto& [suffix, pixels] :
             {std::pair{QString(), size}, std::pair{QStringLiteral("@2x"), 2 * size}}) {
            const QString file = base + suffix + QStringLiteral(".png");
            if (!Render(svg, pixels, out.filePath(file))) {
                std::fprintf(stderr, "tessara_render_icons: cannot draw %s into %s\n", qPrintable(svg),
                             qPrintable(out.filePath(file)));
                return 1;
            }
            qrc += "  <file>" + file.toUtf8() + "</file>\n";
        }
    }
    qrc += "</qresource>\n</RCC>\n";
    QFile file(out.filePath(QStringLiteral("icons.qrc")));
    if (!file.open(QIODevice::WriteOnly) || file.write(qrc) != qrc.size()) {
        std::fprintf(stderr, "tessara_render_icons: cannot write %s\n", qPrintable(file.fileName()));
        return 1;
    }
    return 0;
}
