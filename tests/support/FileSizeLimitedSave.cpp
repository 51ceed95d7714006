#include "FileSizeLimitedSave.h"

#include <QProcess>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

FileSizeLimitedSave::Outcome FileSizeLimitedSave::run(const QString &program, const QString &workingDirectory,
                                                      const QString &what, int state, qint64 sizeLimit)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("save"), what, QString::number(state)});
    process.setWorkingDirectory(workingDirectory);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setChildProcessModifier([sizeLimit] {
        // Runs between fork and exec: only async-signal-safe calls. An ignored
        // signal stays ignored across exec.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(sizeLimit), rlim_t(sizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(125);
    });
    process.start();
    Outcome outcome;
    outcome.finished = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = process.exitCode();
    outcome.printed = QString::fromUtf8(process.readAllStandardOutput());
    return outcome;
}
