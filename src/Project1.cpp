#include "platform/MemoryReuse.h"
#include "ui/About.h"
#include "ui/KelvoraMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    MemoryReuse::apply();
    QApplication application(argc, argv);
    TForm1 mainWindow;
    Form1 = &mainWindow;
    TFormAbout aboutWindow;
    FormAbout = &aboutWindow;
    mainWindow.show();
    application.exec();
    return 0;
}
