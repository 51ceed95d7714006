// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "KillableWriters.h"

#include <csignal>
#include <functional>

namespace {

// Generous: sanitizers on a busy machine make everything slow.
constexpr int kTimeoutMs = 60000;

} // namespace

KillableWriters::KillableWriters(const QString &program, const QString &workingDirectory)
{
    server.setProgram(program);
    server.setArguments({QStringLiteral("serve")});
    server.setWorkingDirectory(workingDirectory);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start();
    server.waitForStarted(kTimeoutMs);
}

KillableWriters::~KillableWriters()
{
    if (writer > 0)
        kill();
    server.closeWriteChannel(); // it ends at the end of its input
    if (!server.waitForFinished(kTimeoutMs))
        server.kill();
}

bool KillableWriters::readWhile(const std::function<bool()> &incomplete)
{
    while (incomplete()) {
        if (!server.waitForReadyRead(kTimeoutMs))
            return false;
        printed += server.readAllStandardOutput();
    }
    return true;
}

bool KillableWriters::start()
{
    printed.clear();
    writer = 0;
    if (server.state() != QProcess::Running || server.write("cycle\n") != 6 || !server.waitForBytesWritten(kTimeoutMs)
        || !readWhile([this] { return !printed.contains('\n'); }))
        return false;
    if (!printed.startsWith("writing "))
        return false;
    writer = pid_t(printed.mid(8, printed.indexOf('\n') - 8).toLong());
    printed.remove(0, printed.indexOf('\n') + 1);
    return writer > 0;
}

bool KillableWriters::waitForSaves(qsizetype count)
{
    // A line end means the writer has ended.
    return readWhile([&] { return savesMade() < count && !printed.contains('\n'); }) && savesMade() >= count;
}

bool KillableWriters::kill()
{
    if (writer <= 0)
        return false;
    // The server reaps the writer only after this, so its number is still its own.
    ::kill(writer, SIGKILL);
    writer = 0;
    // A writer prints no line end of its own: the line that ends its output
    // is the server's word on how it ended, written at once.
    return readWhile([this] { return !printed.endsWith('\n'); }) && printed.endsWith("\nkilled\n");
}
