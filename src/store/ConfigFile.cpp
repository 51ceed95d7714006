// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/ConfigFile.h"

#include "store/FileReplacer.h"
#include "store/IntegerText.h"
#include "store/RegularFileReader.h"
#include "store/StoreError.h"

ConfigFile::ConfigFile(QString path, std::optional<QByteArray> bytes)
    : filePath(std::move(path)), readBytes(std::move(bytes)),
      parsed(std::make_shared<const ProfileFile>(readBytes.value_or(QByteArray())))
{
    if (!parsed->isDecodable())
        throw ReadError(QStringLiteral("Unable to read %1: %2").arg(displayName(), ProfileFile::undecodableReason()));
}

ConfigFile::ConfigFile(QString path, QByteArray bytes, ProfileFile parsedBytes)
    : filePath(std::move(path)), readBytes(std::move(bytes)),
      parsed(std::make_shared<const ProfileFile>(std::move(parsedBytes)))
{
}

ConfigFile ConfigFile::read(const QStringList &components, const QString &notFoundMessage,
                            ConfigPath::CaseRule lastRule)
{
    const std::optional<QString> path = ConfigPath::find(components, lastRule);
    std::optional<QByteArray> bytes = path ? RegularFileReader::read(*path) : std::nullopt;
    if (!bytes)
        throw FileNotFoundError(notFoundMessage);
    return ConfigFile(*path, std::move(*bytes));
}

QString ConfigFile::displayName() const
{
    return ConfigPath::displayName(filePath);
}

qint32 ConfigFile::numberOf() const
{
    return IntegerText::parse(parsed->readString(QStringLiteral("general"), QStringLiteral("NumberOf"), QString()))
        .value_or(0);
}

qint32 ConfigFile::recordCount(qint32 count, const QString &key) const
{
    if (count > maxRecords)
        throw CountTooLargeError(
            QStringLiteral("%1 of %2 is too large: %3").arg(key, displayName(), QString::number(count)));
    return count;
}

void ConfigFile::replace(const QByteArray &bytes) const
{
    FileReplacer().replace(filePath, bytes, readBytes);
}
