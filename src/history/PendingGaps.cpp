// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/PendingGaps.h"

#include "history/HistoryEntry.h"
#include "history/HistoryFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <map>

namespace {

const QString kSuffix = QStringLiteral(".pending");

QByteArray gapLine(const PendingGaps::Gap &gap)
{
    const QJsonObject object{
        {QStringLiteral("console"), gap.console},
        {QStringLiteral("host"), gap.host},
        {QStringLiteral("operator"), gap.operatorName},
        {QStringLiteral("pid"), gap.processId},
        {QStringLiteral("missing"), gap.missing},
        {QStringLiteral("from"), withOffset(gap.from).toString(Qt::ISODateWithMs)},
        {QStringLiteral("to"), withOffset(gap.to).toString(Qt::ISODateWithMs)},
        {QStringLiteral("reason"), gap.reason},
        {QStringLiteral("closed"), gap.closed},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The gap as it stood at the last whole line of a gap file.
std::optional<PendingGaps::Gap> lastGap(const QByteArray &bytes)
{
    qsizetype end = bytes.lastIndexOf('\n');
    while (end >= 0) {
        const qsizetype begin = bytes.lastIndexOf('\n', end - 1) + 1;
        const QJsonDocument document = QJsonDocument::fromJson(bytes.sliced(begin, end - begin));
        const QJsonObject object = document.object();
        PendingGaps::Gap gap{object.value(QStringLiteral("console")).toString(),
                             object.value(QStringLiteral("host")).toString(),
                             object.value(QStringLiteral("operator")).toString(),
                             object.value(QStringLiteral("pid")).toInteger(),
                             object.value(QStringLiteral("missing")).toInteger(),
                             QDateTime::fromString(object.value(QStringLiteral("from")).toString(), Qt::ISODateWithMs),
                             QDateTime::fromString(object.value(QStringLiteral("to")).toString(), Qt::ISODateWithMs),
                             object.value(QStringLiteral("reason")).toString(),
                             object.value(QStringLiteral("closed")).toBool()};
        if (document.isObject() && !gap.console.isEmpty() && gap.missing > 0)
            return gap;
        end = begin - 1;
    }
    return std::nullopt;
}

// The operator's own folder for the gaps of the history folders it uses;
// none where the system names no data folder for the user.
QString ownDataFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/kelvora/pending-gaps");
}

// A history folder's part of the names there.
QString folderKey(const HistoryFolder &folder)
{
    const QByteArray path = QFileInfo(folder.path()).absoluteFilePath().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(16));
}

bool isOwnLeftBehind(const PendingGaps::Gap &gap, const QString &ownConsole)
{
    if (gap.console == ownConsole || gap.operatorName != HistoryFolder::loginName())
        return false;
    return gap.closed || (gap.host == QSysInfo::machineHostName() && !HistoryFolder::processRunning(gap.processId));
}

} // namespace

QString PendingGaps::Gap::text() const
{
    return QStringLiteral("%1 entries missing between %2 and %3: %4. The console %5 could not write them, and it "
                          "ended before it could write the history again")
        .arg(missing)
        .arg(withOffset(from).toString(Qt::ISODate), withOffset(to).toString(Qt::ISODate), reason, console);
}

PendingGaps::PendingGaps(HistoryFolder &folder, QString console) : folder(folder), console(std::move(console))
{
}

QString PendingGaps::folderName(const QString &of) const
{
    return of + kSuffix;
}

QString PendingGaps::ownDataFile(const QString &of) const
{
    return ownDataFolder() + u'/' + folderKey(folder) + u'-' + of + kSuffix;
}

void PendingGaps::keep(Gap gap)
{
    gap.console = console;
    const QByteArray line = gapLine(gap);
    if (!folderFileMade)
        folderFileMade = folder.createFile(folderName(console)).ok();
    if (folderFileMade && folder.append(folderName(console), line).ok())
        return;
    // The operator's own folder: nobody else writes there.
    if (ownDataFolder().isEmpty() || !QDir().mkpath(ownDataFolder()))
        return;
    QSaveFile file(ownDataFile(console));
    if (file.open(QIODevice::WriteOnly) && file.write(line) == line.size() && file.commit())
        ownDataFileMade = true;
}

void PendingGaps::recorded()
{
    if (folderFileMade) {
        folder.release(folderName(console));
        folder.remove(folderName(console));
        folderFileMade = false;
    }
    if (ownDataFileMade) {
        QFile::remove(ownDataFile(console));
        ownDataFileMade = false;
    }
}

QList<PendingGaps::Gap> PendingGaps::leftBehind() const
{
    std::map<QString, Gap> found;
    const auto take = [&](const std::optional<Gap> &gap) {
        if (!gap || !isOwnLeftBehind(*gap, console))
            return;
        auto [at, added] = found.emplace(gap->console, *gap);
        // The copy written last holds the most: more entries, or the close.
        if (!added && (gap->missing > at->second.missing || (gap->missing == at->second.missing && gap->closed)))
            at->second = *gap;
    };
    for (const QString &name : folder.names(kSuffix)) {
        HistoryFolder::Outcome outcome;
        if (const std::optional<QByteArray> bytes = folder.readTail(name, maxTailBytes, outcome))
            take(lastGap(*bytes));
    }
    const QString prefix = folderKey(folder) + u'-';
    const QFileInfoList own = ownDataFolder().isEmpty()
        ? QFileInfoList()
        : QDir(ownDataFolder()).entryInfoList({prefix + u'*' + kSuffix}, QDir::Files);
    for (const QFileInfo &info : own) {
        QFile file(info.filePath());
        if (info.size() <= maxTailBytes && file.open(QIODevice::ReadOnly))
            take(lastGap(file.read(maxTailBytes)));
    }
    QList<Gap> gaps;
    for (const auto &[name, gap] : found)
        gaps << gap;
    return gaps;
}

void PendingGaps::forget(const Gap &gap)
{
    folder.remove(folderName(gap.console));
    if (!ownDataFolder().isEmpty())
        QFile::remove(ownDataFile(gap.console));
}
