/*
 * Sets the main window's title and its initial size.
 */
#include "core/app/MainWindow.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Zenvarit 4.0"));
    resize(800, 600);
}
