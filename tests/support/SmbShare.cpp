// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "SmbShare.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Applies to each wait on its own: starting a process and then waiting for it to serve can take
// twice this long.
constexpr int kStartTimeoutMs = 20000;
// Spent at most twice per child: once after SIGTERM and once more after SIGKILL.
constexpr int kStopTimeoutMs = 10000;
constexpr int kPollMs = 50;

QString programPath(const QString &name)
{
    // smbd lies in sbin, which a user's PATH may lack.
    const QString found = QStandardPaths::findExecutable(name);
    const QStringList sbin = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
    return found.isEmpty() ? QStandardPaths::findExecutable(name, sbin) : found;
}

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A port that nothing listens on just now; another program may still take it
// before the server binds it.
quint16 freeLoopbackPort()
{
    // Binding to port 0 makes the kernel choose a free port, which getsockname() then reads back.
    // The socket closes before the number is returned, so nothing reserves it. The result is 0 if
    // any step fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool acceptsConnections(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const sockaddr_in address = loopback(port);
    // Success shows only that some program listens there, so startServer() also checks that its
    // own child is running.
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Ends the child when the test program ends, however it ends.
void endWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

void startChild(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.setProgram(program);
    process.setArguments(arguments);
    // Error output joins standard output, so that outputOf() finds both in one stream.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child between fork and exec, and the setting outlasts the exec. The kernel sends
    // the signal when the thread that forked ends, so the object has to be created on a thread
    // that outlives its use.
    process.setChildProcessModifier(endWithParent);
    process.start();
}

void stopChild(QProcess &process)
{
    // Makes the call harmless for a child that never started or has already ended, which the
    // destructor relies on after an early failure.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(kStopTimeoutMs)) {
        process.kill();
        process.waitForFinished(kStopTimeoutMs);
    }
}

QString outputOf(QProcess &process)
{
    // Reading empties the buffer, so a second call returns only what was printed since. The last
    // 2000 characters are kept, where the reason for an exit tends to stand.
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return output.isEmpty() ? QStringLiteral("(no output)") : output.right(2000);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file counts as empty: isMounted() then finds no mount, and the marker does not
    // match.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A mount point as /proc/self/mountinfo writes it: space, tab, newline and
// backslash as octal escapes.
QByteArray unescaped(const QByteArray &field)
{
    QByteArray result;
    for (qsizetype n = 0; n < field.size(); ++n) {
        // An escape needs three characters after the backslash. In "/a\040b" they are 040, octal
        // for 32, which gives "/a b". Where they are no octal number, the backslash is kept as it
        // stands.
        if (field[n] == '\\' && n + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(n + 1, 3).toInt(&ok, 8);
            if (ok) {
                result += char(code);
                // Skips the digits; the loop's own step then passes the backslash.
                n += 3;
                continue;
            }
        }
        result += field[n];
    }
    return result;
}

} // namespace

// Nothing is thrown: a step that fails records its state and reason through fail(), and callers
// look at state() before they use path().
SmbShare::SmbShare()
{
    if (!scratch.isValid()) {
        fail(State::Failed, QStringLiteral("no scratch directory: ") + scratch.errorString());
        return;
    }
    // The server reaches the share as its guest account, not as root.
    QFile::setPermissions(scratch.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                              | QFile::ExeOther);
    // In order: the directory that the server shares, its run-time files, the mount point, and the
    // client's home.
    for (const char *dir : {"share", "run", "mnt", "home/.smb"})
        QDir(scratch.path()).mkpath(QString::fromLatin1(dir));
    // The guest account has to create files here, and the mode given by mkpath() depends on the
    // umask.
    QFile::setPermissions(scratch.filePath(QStringLiteral("share")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                              | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                              | QFile::ExeOther);
    // Opening the device tests both that it exists and that this user may use it, before any
    // process is started.
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
        fail(State::Unavailable,
             QStringLiteral("FUSE is unavailable: /dev/fuse: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    ::close(fuse);
    // The client needs a listening server, hence the order. Both functions call fail() themselves
    // before returning false.
    if (startServer() && mount())
        current = State::Mounted;
}

SmbShare::~SmbShare()
{
    // The client goes while its server still answers. The mount also has to be gone before scratch
    // is destroyed, since deleting the tree would otherwise reach through the mount point into the
    // share. As the first member, scratch is destroyed last.
    unmount();
    stopChild(server);
}

QString SmbShare::path() const
{
    // smbnetfs takes the port from the path: libsmbclient connects to the
    // standard port whatever its configuration says.
    return scratch.filePath(QStringLiteral("mnt/127.0.0.1:%1/site").arg(port));
}

void SmbShare::fail(State state, const QString &problem)
{
    current = state;
    why = problem;
}

void SmbShare::writeServerConfiguration(quint16 serverPort) const
{
    const QByteArray run = QFile::encodeName(scratch.filePath(QStringLiteral("run")));
    const QByteArray share = QFile::encodeName(scratch.filePath(QStringLiteral("share")));
    // Every directory that the server writes to lies in the scratch tree, so it neither needs nor
    // touches the system's Samba files. Clients are all served as the guest account, which matches
    // the anonymous login that mount() configures.
    writeFile(scratch.filePath(QStringLiteral("smb.conf")),
              "[global]\n"
              "server role = standalone server\n"
              "interfaces = 127.0.0.1\n"
              "bind interfaces only = yes\n"
              "hosts allow = 127.0.0.1\n"
              "smb ports = " + QByteArray::number(serverPort) + "\n"
              "disable netbios = yes\n"
              "load printers = no\n"
              "printcap name = /dev/null\n"
              "disable spoolss = yes\n"
              "rpc start on demand helpers = no\n"
              "pid directory = " + run + "\n"
              "lock directory = " + run + "\n"
              "state directory = " + run + "\n"
              "cache directory = " + run + "\n"
              "private dir = " + run + "\n"
              "binddns dir = " + run + "\n"
              "ncalrpc dir = " + run + "/ncalrpc\n"
              "log file = " + run + "/log.%m\n"
              "map to guest = Bad User\n"
              "guest account = nobody\n"
              "[site]\n"
              "path = " + share + "\n"
              "read only = no\n"
              "guest ok = yes\n"
              "guest only = yes\n");
}

bool SmbShare::startServer()
{
    const QString smbd = programPath(QStringLiteral("smbd"));
    if (smbd.isEmpty()) {
        fail(State::Unavailable, QStringLiteral("smbd is not installed (scripts/install-deps installs samba)"));
        return false;
    }
    // Another program can take the port between the probe and smbd's bind, so a clash is tried
    // again with a new port and a rewritten configuration. Other failures would only repeat and
    // end the loop at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port = freeLoopbackPort();
        writeServerConfiguration(port);
        // In a process group of its own: smbd signals its whole group as it ends.
        startChild(server, smbd,
                   {QStringLiteral("--foreground"), QStringLiteral("--debug-stdout"), QStringLiteral("--debuglevel=1"),
                    QStringLiteral("--configfile=") + scratch.filePath(QStringLiteral("smb.conf"))});
        // Tells only that the program was executed; whether it serves is found out by connecting.
        if (!server.waitForStarted(kStartTimeoutMs)) {
            fail(State::Unavailable, QStringLiteral("smbd cannot start: ") + server.errorString());
            return false;
        }
        const QDeadlineTimer deadline(kStartTimeoutMs);
        bool listening = false;
        // waitForFinished() is the pause between attempts, and it also lets QProcess notice an
        // exit and collect output. With no event loop running here, state() would otherwise stay
        // at Running.
        while (server.state() == QProcess::Running && !(listening = acceptsConnections(port)) && !deadline.hasExpired())
            server.waitForFinished(kPollMs);
        if (listening)
            return true;
        // Taken before stopChild(), which ends the process: it separates a server that hung from
        // one that gave up by itself.
        const bool running = server.state() == QProcess::Running;
        stopChild(server);
        const QString output = outputOf(server);
        if (running) {
            // The output is filled in last, so that a "%1" within it is not taken for a
            // placeholder.
            fail(State::Unavailable, QStringLiteral("smbd does not listen on port %1 within %2 s: %3")
                                         .arg(port).arg(kStartTimeoutMs / 1000).arg(output));
            return false;
        }
        if (!output.contains(QLatin1String("Address already in use"))) {
            fail(State::Unavailable, QStringLiteral("smbd cannot start: ") + output);
            return false;
        }
    }
    fail(State::Unavailable, QStringLiteral("smbd found no free port on the loopback interface"));
    return false;
}

bool SmbShare::mount()
{
    const QString smbnetfs = programPath(QStringLiteral("smbnetfs"));
    if (smbnetfs.isEmpty()) {
        fail(State::Failed, QStringLiteral("smbnetfs is not installed; scripts/install-deps installs it"));
        return false;
    }
    // libsmbclient reads ~/.smb/smb.conf, and with it there, not the system's.
    const QString home = scratch.filePath(QStringLiteral("home"));
    writeFile(home + QStringLiteral("/.smb/smb.conf"), "[global]\n");
    writeFile(home + QStringLiteral("/.smb/smbnetfs.conf"),
              "auth \"anonymous\" \"\"\n"
              "smb_query_browsers \"false\"\n"
              "smb_timeout \"10000\"\n");
    for (const char *name : {"/.smb/smb.conf", "/.smb/smbnetfs.conf"})
        QFile::setPermissions(home + QString::fromLatin1(name), QFile::ReadOwner | QFile::WriteOwner);

    // What the server's directory holds, read back through the mount, shows
    // that the share there is this server's.
    const QString marker = scratch.filePath(QStringLiteral("share/.mounted"));
    // A new value for each object, so a share of another server cannot match it by chance.
    const QByteArray expected = QUuid::createUuid().toByteArray();
    writeFile(marker, expected);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Changes only the copy handed to the client; the test program keeps its own HOME.
    environment.insert(QStringLiteral("HOME"), home);
    client.setProcessEnvironment(environment);
    // With -f the client stays in the foreground. Otherwise it would detach, and its QProcess
    // would report an exit while the mount lived on.
    startChild(client, smbnetfs, {scratch.filePath(QStringLiteral("mnt")), QStringLiteral("-f")});
    if (!client.waitForStarted(kStartTimeoutMs)) {
        fail(State::Failed, QStringLiteral("smbnetfs cannot start: ") + client.errorString());
        return false;
    }
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        // A foreground client that has ended has no mount to offer, so waiting longer is
        // pointless.
        if (client.state() != QProcess::Running) {
            const QString output = outputOf(client);
            // Mounting a FUSE file system takes rights that this user may not have.
            const bool denied = output.contains(QLatin1String("Permission denied"))
                || output.contains(QLatin1String("Operation not permitted"))
                || output.contains(QLatin1String("fusermount"));
            // Missing rights are a property of the machine and give Unavailable; another cause
            // gives Failed.
            fail(denied ? State::Unavailable : State::Failed,
                 QStringLiteral("smbnetfs cannot mount the share: ") + output);
            return false;
        }
        // The mount can be listed before the server's files are reachable through it, so both are
        // required. Until it is listed, the path lies in a plain empty directory and is not read.
        if (isMounted() && readFile(path() + QStringLiteral("/.mounted")) == expected) {
            // Removed on the server's side, so that tests start with an empty share.
            QFile::remove(marker);
            return true;
        }
        client.waitForFinished(kPollMs);
    }
    // The client may still be running here; the destructor stops it.
    fail(State::Failed, QStringLiteral("the share did not appear at %1 within %2 s: %3")
                            .arg(path()).arg(kStartTimeoutMs / 1000).arg(outputOf(client)));
    return false;
}

bool SmbShare::isMounted() const
{
    const QByteArray mountPoint = QFile::encodeName(scratch.filePath(QStringLiteral("mnt")));
    const QList<QByteArray> lines = readFile(QStringLiteral("/proc/self/mountinfo")).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // In "36 35 98:0 / /mnt rw" the mount point is field 4, counted from 0. The size check
        // also passes over the empty piece after the last newline.
        if (fields.size() > 4 && unescaped(fields[4]) == mountPoint)
            return true;
    }
    return false;
}

void SmbShare::unmount()
{
    // On SIGTERM, smbnetfs unmounts the share itself.
    stopChild(client);
    // Still mounted if the client had to be killed, for instance. MNT_DETACH takes the mount out
    // of the tree even while files on it are open.
    if (isMounted())
        ::umount2(QFile::encodeName(scratch.filePath(QStringLiteral("mnt"))).constData(), MNT_DETACH);
}
