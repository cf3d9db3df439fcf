// The yardstick for Varrel's launch: the least a Qt Widgets program does to put a window on screen.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty"));
    window.resize(512, 400);
    window.show();
    return app.exec();
}
