#include "CommandLine.h"
#include "platform/MemoryReuse.h"
#include "ui/About.h"
#include "ui/KelvoraMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    MemoryReuse::apply();
    CommandLine commandLine(QString::fromLocal8Bit(argv[0]));
    // --help, --version and a wrong command line are answered before the
    // application object needs a display.
    if (const std::optional<int> exitCode = commandLine.beforeApplication(CommandLine::arguments(argc, argv)))
        return *exitCode;
    QApplication application(argc, argv);
    if (const std::optional<int> exitCode = commandLine.afterApplication(QCoreApplication::arguments()))
        return *exitCode;
    // Lets the desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kelvora.Console"));
    TForm1 mainWindow;
    Form1 = &mainWindow;
    TFormAbout aboutWindow;
    FormAbout = &aboutWindow;
    mainWindow.show();
    application.exec();
    return 0;
}
