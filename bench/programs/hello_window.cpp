// The reference for the configurator's start-up and memory: the smallest Qt window
// program that shows text, one window of the main window's size with one label.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(694, 440);
    QLabel label(QStringLiteral("Hello"), &window);
    label.move(16, 16);
    window.show();
    return application.exec();
}
