#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

// The program's options: --help, --version and --directory DIR (-C DIR).
// --help and --version must work where there is no display, so the command
// line is read before the application object connects to one. Qt's own options
// (-platform, -style, ...) are known only once QApplication has taken them off
// the command line: when the first reading meets an option it does not know,
// a second reading after QApplication decides.
class CommandLine {
public:
    static constexpr int usageError = 2;

    static QStringList arguments(int argc, char **argv);

    explicit CommandLine(const QString &program);

    // Each returns the exit code when the program is to end here: 0 after
    // --help or --version, usageError after a wrong command line or a DIR that
    // cannot be entered. Otherwise the working directory is DIR from then on.
    std::optional<int> beforeApplication(const QStringList &arguments);
    std::optional<int> afterApplication(const QStringList &arguments);

private:
    std::optional<int> settle(bool parsed);
    std::optional<int> refuse(const QString &message) const;
    QString helpText() const;

    QString program;
    QCommandLineParser parser;
    QCommandLineOption helpOption;
    QCommandLineOption versionOption;
    QCommandLineOption directoryOption;
    bool settled = false;
};
