// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "SaveSteps.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

using Step = SaveSteps::Step;
using Kind = SaveSteps::Kind;

bool isAnyOf(const QByteArray &name, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char *candidate) { return name == candidate; });
}

QString describe(const Step &step)
{
    return QStringLiteral("%1 of %2").arg(QString::fromLatin1(step.call), QString::fromLocal8Bit(step.path));
}

} // namespace

SaveSteps::SaveSteps(const QList<SyscallTrace::Call> &calls, const QByteArray &workingDirectory, QByteArray target,
                     const QList<QByteArray> &others)
    : cwd(workingDirectory)
    , file(std::move(target))
    , directory(directoryOf(file))
    , followed(QList<QByteArray>{directory} + others)
{
    for (const SyscallTrace::Call &call : calls)
        add(call);
}

QByteArray SaveSteps::resolve(const QByteArray &directoryPrinted, const QByteArray &printedPath) const
{
    const QByteArray path = SyscallTrace::string(printedPath);
    // A link from /proc/self/fd/N names the file open as N.
    static const QRegularExpression ownDescriptor(QStringLiteral("^/proc/(self|\\d+)/fd/(\\d+)$"));
    if (const QRegularExpressionMatch match = ownDescriptor.match(QString::fromLatin1(path)); match.hasMatch())
        return openPaths.value(match.captured(2).toLongLong(), path);
    if (path.startsWith('/'))
        return QFile::encodeName(QDir::cleanPath(QFile::decodeName(path)));
    const QByteArray base = SyscallTrace::descriptorPath(directoryPrinted);
    return QFile::encodeName(QDir::cleanPath(QFile::decodeName((base.isEmpty() ? cwd : base) + '/' + path)));
}

QByteArray SaveSteps::directoryOf(const QByteArray &path)
{
    return path.first(std::max<qsizetype>(path.lastIndexOf('/'), 1));
}

bool SaveSteps::concerns(const QByteArray &path) const
{
    return followed.contains(path) || followed.contains(directoryOf(path));
}

void SaveSteps::add(const SyscallTrace::Call &call)
{
    const QList<QByteArray> &args = call.arguments;
    const auto argument = [&](qsizetype i) { return args.value(i); };
    const auto record = [&](Step step) {
        if (step.call.isEmpty())
            step.call = call.name;
        if (concerns(step.path) || (!step.to.isEmpty() && concerns(step.to)))
            all << step;
    };
    if (isAnyOf(call.name, {"open", "openat", "openat2", "creat"})) {
        if (call.failed())
            return;
        const bool at = call.name.startsWith("openat");
        const QByteArray flags = call.name == "creat" ? QByteArray("O_WRONLY|O_CREAT|O_TRUNC") : argument(at ? 2 : 1);
        const QByteArray named = resolve(at ? argument(0) : QByteArray(), argument(at ? 1 : 0));
        const QByteArray opened = SyscallTrace::descriptorPath(call.result);
        positions[call.returned()] = 0;
        openPaths[call.returned()] = opened.isEmpty() ? named : opened;
        if (flags.contains("O_CREAT") || flags.contains("O_TMPFILE"))
            record({Kind::Create, flags.contains("O_TMPFILE") ? opened : named, {}, 0, {},
                    flags.contains("O_EXCL") || flags.contains("O_TMPFILE"), {}});
        if (flags.contains("O_WRONLY") || flags.contains("O_RDWR") || flags.contains("O_TRUNC"))
            record({Kind::Change, opened.isEmpty() ? named : opened, {}, 0, {}, false, "open for writing"});
    } else if (isAnyOf(call.name, {"write", "pwrite64"})) {
        const qint64 fd = SyscallTrace::number(argument(0));
        const qint64 done = call.returned();
        const qint64 offset = call.name == "write" ? positions.value(fd) : SyscallTrace::number(argument(3));
        if (done <= 0)
            return;
        if (call.name == "write")
            positions[fd] = offset + done;
        record({Kind::Write, SyscallTrace::descriptorPath(argument(0)), {}, offset,
                SyscallTrace::string(argument(1)).first(done), false, {}});
    } else if (call.name == "lseek") {
        positions[SyscallTrace::number(argument(0))] = call.returned();
    } else if (isAnyOf(call.name, {"fsync", "fdatasync"})) {
        if (call.failed())
            return;
        const QByteArray path = SyscallTrace::descriptorPath(argument(0));
        const bool holdsFollowed = std::any_of(followed.cbegin(), followed.cend(),
                                               [&](const QByteArray &folder) { return directoryOf(folder) == path; });
        if (holdsFollowed && !followed.contains(path))
            all << Step{Kind::SyncDirectory, path, {}, 0, {}, false, call.name};
        else
            record({followed.contains(path) ? Kind::SyncDirectory : Kind::Sync, path, {}, 0, {}, false, {}});
    } else if (isAnyOf(call.name, {"mkdir", "mkdirat"})) {
        if (!call.failed()) {
            const bool at = call.name == "mkdirat";
            const QByteArray path = resolve(at ? argument(0) : QByteArray(), argument(at ? 1 : 0));
            if (followed.contains(path))
                all << Step{Kind::MakeDirectory, path, {}, 0, {}, false, call.name};
        }
    } else if (isAnyOf(call.name, {"rename", "renameat", "renameat2"})) {
        if (call.failed())
            return;
        const bool at = call.name != "rename";
        Step rename{Kind::Rename, resolve(at ? argument(0) : QByteArray(), argument(at ? 1 : 0)),
                    resolve(at ? argument(2) : QByteArray(), argument(at ? 3 : 1)), 0, {}, false, {}};
        const QList<QByteArray> names = namesOf(rename.path, all.size()) << rename.to;
        rename.whileOpen = std::any_of(openPaths.cbegin(), openPaths.cend(),
                                       [&](const QByteArray &open) { return names.contains(open); });
        record(rename);
    } else if (isAnyOf(call.name, {"link", "linkat"})) {
        if (call.failed())
            return;
        const bool at = call.name == "linkat";
        // linkat(fd, "", ..., AT_EMPTY_PATH) names the file open as fd.
        const QByteArray from = at && argument(4).contains("AT_EMPTY_PATH")
            ? SyscallTrace::descriptorPath(argument(0))
            : resolve(at ? argument(0) : QByteArray(), argument(at ? 1 : 0));
        record({Kind::Link, from, resolve(at ? argument(2) : QByteArray(), argument(at ? 3 : 1)), 0, {}, false, {}});
    } else if (isAnyOf(call.name, {"symlink", "unlink", "truncate"})) {
        if (!call.failed())
            record({Kind::Change, resolve({}, argument(call.name == "symlink" ? 1 : 0)), {}, 0, {}, false, {}});
    } else if (isAnyOf(call.name, {"unlinkat", "symlinkat"})) {
        if (!call.failed()) {
            const bool second = call.name == "symlinkat";
            record({Kind::Change, resolve(argument(second ? 1 : 0), argument(second ? 2 : 1)), {}, 0, {}, false, {}});
        }
    } else if (isAnyOf(call.name, {"ftruncate", "fallocate", "writev", "pwritev", "pwritev2", "copy_file_range",
                                   "sendfile", "splice"})) {
        // Writes whose bytes the trace does not show: a change in any case.
        const qsizetype fd = call.name == "copy_file_range" || call.name == "splice" ? 2 : 0;
        record({Kind::Change, SyscallTrace::descriptorPath(argument(fd)), {}, 0, {}, false, {}});
    } else if (call.name == "mmap") {
        if (argument(2).contains("PROT_WRITE") && argument(3).contains("MAP_SHARED"))
            record({Kind::Change, SyscallTrace::descriptorPath(argument(4)), {}, 0, {}, false, "shared writable map"});
    } else if (call.name == "umask") {
        ++maskChanges;
    } else if (call.name == "close") {
        positions.remove(SyscallTrace::number(argument(0)));
        openPaths.remove(SyscallTrace::number(argument(0)));
    }
}

QList<QByteArray> SaveSteps::namesOf(const QByteArray &name, qsizetype before) const
{
    QList<QByteArray> names = {name};
    for (qsizetype i = 0; i < before && i < all.size(); ++i) {
        if (all[i].kind == Kind::Link && all[i].to == name)
            names << all[i].path;
    }
    return names;
}

std::optional<QByteArray> SaveSteps::written(const QList<Step> &writes)
{
    QByteArray bytes;
    QList<bool> covered;
    for (const Step &write : writes) {
        const qint64 end = write.offset + write.bytes.size();
        if (end > bytes.size()) {
            bytes.resize(end, '\0');
            covered.resize(end, false);
        }
        std::copy(write.bytes.cbegin(), write.bytes.cend(), bytes.begin() + write.offset);
        std::fill(covered.begin() + write.offset, covered.begin() + end, true);
    }
    if (std::find(covered.cbegin(), covered.cend(), false) != covered.cend())
        return std::nullopt;
    return bytes;
}

QStringList SaveSteps::violations(const std::optional<QByteArray> &saved) const
{
    QStringList found;
    if (maskChanges > 0)
        found << QStringLiteral("umask changed the file creation mask of the whole process %1 times").arg(maskChanges);
    qsizetype rename = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Step &step = all[i];
        if (step.kind == Kind::Rename && step.whileOpen)
            found << QStringLiteral("%1 to %2 was made while a file that it renames or replaces was open")
                         .arg(describe(step), QString::fromLocal8Bit(step.to));
        if (step.kind == Kind::Create && !step.exclusive && directoryOf(step.path) == directory)
            found << QStringLiteral("%1 did not create its file exclusively (O_EXCL or O_TMPFILE)").arg(describe(step));
        if (step.kind == Kind::Rename) {
            if (rename >= 0 || !saved || step.to != file)
                found << QStringLiteral("%1 to %2 is not the one rename of a saved file")
                             .arg(describe(step), QString::fromLocal8Bit(step.to));
            rename = i;
        }
        const bool replacesTarget = step.kind == Kind::Rename && step.to == file;
        if ((step.path == file || step.to == file) && step.kind != Kind::Sync && !replacesTarget)
            found << QStringLiteral("%1 changed the file outside its replacement").arg(describe(step));
    }
    if (!saved)
        return found;
    if (rename < 0)
        return found << QStringLiteral("the save replaced no file by a rename");

    // The renamed file, by every path that reached it before the rename.
    const QList<QByteArray> names = namesOf(all[rename].path, rename);
    const auto stepsOf = [&](Kind kind, qsizetype from, qsizetype to) {
        QList<qsizetype> at;
        for (qsizetype i = from; i < to; ++i) {
            if (all[i].kind == kind && names.contains(all[i].path))
                at << i;
        }
        return at;
    };
    if (stepsOf(Kind::Create, 0, rename).size() != 1 || directoryOf(all[rename].path) != directory)
        found << QStringLiteral("the renamed file %1 was not created once beside the file")
                     .arg(QString::fromLocal8Bit(all[rename].path));
    const QList<qsizetype> writeSteps = stepsOf(Kind::Write, 0, rename);
    QList<Step> writes;
    for (const qsizetype i : writeSteps)
        writes << all[i];
    const std::optional<QByteArray> bytes = written(writes);
    if (!bytes || *bytes != *saved)
        found << QStringLiteral("the temporary file was written %1 bytes, not the %2 of the new file, byte for byte")
                     .arg(bytes ? bytes->size() : -1).arg(saved->size());
    const QList<qsizetype> syncs = stepsOf(Kind::Sync, 0, rename);
    if (syncs.isEmpty() || (!writeSteps.isEmpty() && syncs.last() < writeSteps.last()))
        found << QStringLiteral("the temporary file was not flushed after its last write and before the rename");
    for (const Kind kind : {Kind::Write, Kind::Change}) {
        for (const qsizetype i : stepsOf(kind, rename + 1, all.size()))
            found << QStringLiteral("%1 changed the file after it replaced the file").arg(describe(all[i]));
    }
    const bool directorySynced = std::any_of(all.cbegin() + rename + 1, all.cend(), [&](const Step &step) {
        return step.kind == Kind::SyncDirectory && step.path == directory;
    });
    if (!directorySynced)
        found << QStringLiteral("the directory was not flushed after the rename");
    return found;
}

QStringList SaveSteps::appendViolations(const QByteArray &appended, bool created) const
{
    const auto first = [&](qsizetype from, auto matches) {
        for (qsizetype i = std::max<qsizetype>(from, 0); i < all.size(); ++i) {
            if (matches(all[i]))
                return i;
        }
        return qsizetype(-1);
    };
    const auto last = [&](auto matches) {
        for (qsizetype i = all.size() - 1; i >= 0; --i) {
            if (matches(all[i]))
                return i;
        }
        return qsizetype(-1);
    };
    const QString name = QString::fromLocal8Bit(appended);
    const auto writes = [&](const Step &step) { return step.kind == Kind::Write && step.path == appended; };
    const qsizetype firstWrite = first(0, writes);
    const qsizetype lastWrite = last(writes);
    if (firstWrite < 0)
        return {QStringLiteral("nothing was appended to %1").arg(name)};
    QStringList found;
    const qsizetype rename = first(0, [&](const Step &step) { return step.kind == Kind::Rename && step.to == file; });
    const qsizetype durable = rename < 0 ? -1 : first(rename + 1, [&](const Step &step) {
        return step.kind == Kind::SyncDirectory && step.path == directory;
    });
    if (durable < 0 || firstWrite < durable)
        found << QStringLiteral("%1 was written to before the rename and the directory's flush after it").arg(name);
    if (first(lastWrite + 1, [&](const Step &step) { return step.kind == Kind::Sync && step.path == appended; }) < 0)
        found << QStringLiteral("%1 was not flushed after its last write").arg(name);
    if (created) {
        const qsizetype creation = first(0, [&](const Step &step) {
            return step.kind == Kind::Create && step.path == appended;
        });
        const QByteArray folder = directoryOf(appended);
        if (creation < 0 || first(creation + 1, [&](const Step &step) {
                return step.kind == Kind::SyncDirectory && step.path == folder;
            }) < 0)
            found << QStringLiteral("%1 was not created, or its folder not flushed after that").arg(name);
        const qsizetype made = first(0, [&](const Step &step) {
            return step.kind == Kind::MakeDirectory && step.path == folder;
        });
        if (made >= 0 && first(made + 1, [&](const Step &step) {
                return step.kind == Kind::SyncDirectory && step.path == directoryOf(folder);
            }) < 0)
            found << QStringLiteral("%1 was made, but the folder it is in was not flushed after that")
                         .arg(QString::fromLocal8Bit(folder));
    }
    return found;
}
