#include "core/startup.h"
#include <QApplication>
#include <QMainWindow>

int runProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle("Tamberly");
    w.show();
    return app.exec();
}
