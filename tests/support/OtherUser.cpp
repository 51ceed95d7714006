// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "OtherUser.h"

#include <QByteArray>

#include <cerrno>
#include <exception>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

QString OtherUser::run(const std::function<void()> &call) const
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child < 0)
        return QStringLiteral("no child");
    if (child == 0) {
        ::close(channel[0]);
        QByteArray message;
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0
            || ::setresuid(uid, uid, uid) != 0) {
            message = "the child cannot take the user's identity";
        } else {
            ::umask(umask);
            try {
                call();
            } catch (const std::exception &error) {
                message = error.what();
            }
        }
        for (qsizetype done = 0; done < message.size();) {
            const ssize_t written = ::write(channel[1], message.constData() + done, size_t(message.size() - done));
            if (written <= 0)
                break;
            done += written;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray message;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            message.append(buffer, got);
        else if (errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the child ended abnormally");
    return QString::fromUtf8(message);
}

std::optional<OtherUser::Known> OtherUser::known()
{
    std::optional<Known> found;
    ::setpwent();
    while (const passwd *entry = ::getpwent()) {
        const group *primary = entry->pw_gid != 0 ? ::getgrgid(entry->pw_gid) : nullptr;
        if (entry->pw_uid != 0 && primary) {
            found = Known{entry->pw_uid, entry->pw_gid, QString::fromLocal8Bit(entry->pw_name),
                          QString::fromLocal8Bit(primary->gr_name)};
            break;
        }
    }
    ::endpwent();
    return found;
}
