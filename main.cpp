// The program: the editor under its own name, a stand-alone application under any other.
#include <QApplication>

#include "core/app/MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zenvarit 4.0"));
    MainWindow window;
    window.show();
    return app.exec();
}
