// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/ConfigFile.h"

#include "store/FileReplacer.h"
#include "store/HeldFile.h"
#include "store/IntegerText.h"
#include "store/RegularFileReader.h"
#include "store/ReplacementMessages.h"
#include "store/StoreError.h"

#include <new>

struct ConfigFile::SaveOrigin {
    HeldFile file;
    FileReading reading;
};

namespace {

// The parsed bytes; running out of memory is a reason to name, like any other.
std::shared_ptr<const ProfileFile> parse(const QByteArray &bytes, const QString &shown)
{
    try {
        return std::make_shared<const ProfileFile>(bytes);
    } catch (const std::bad_alloc &) {
        throw ReadError::unreadable(shown, ReadProblem::outOfMemory(bytes.size()).reason());
    }
}

} // namespace

ConfigFile::ConfigFile(QString path, std::optional<QByteArray> bytes)
    : filePath(std::move(path)), readBytes(std::move(bytes)),
      parsed(parse(readBytes.value_or(QByteArray()), displayName()))
{
    if (!parsed->isDecodable())
        throw ReadError::unreadable(displayName(), ProfileFile::undecodableReason());
}

ConfigFile::ConfigFile(QString path, std::shared_ptr<const SaveOrigin> from)
    : ConfigFile(std::move(path), from->reading.bytes)
{
    origin = std::move(from);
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
    if (!path) {
        const QString looked = ConfigPath::displayName(QStringLiteral("./") + ConfigPath::kRootName + u'/'
                                                       + components.join(u'/'));
        throw FileNotFoundError(notFoundMessage, looked, ReadProblem::of(ReadProblem::Kind::Missing));
    }
    FileReading reading = RegularFileReader::readFile(*path);
    if (!reading.bytes && reading.problem.meansNoFile())
        throw FileNotFoundError(notFoundMessage, ConfigPath::displayName(*path), reading.problem);
    if (!reading.bytes)
        throw ReadError::unreadable(ConfigPath::displayName(*path), reading.problem.reason());
    return ConfigFile(*path, std::move(*reading.bytes));
}

std::shared_ptr<const ConfigFile::SaveOrigin> ConfigFile::findToSave(const QString &path)
{
    auto origin = std::make_shared<SaveOrigin>(SaveOrigin{HeldFile::find(path), FileReading()});
    origin->reading = origin->file.read();
    const ReadProblem &problem = origin->reading.problem;
    if (!origin->reading.bytes && !problem.meansNoFile())
        throw ReadError::unreadable(ConfigPath::displayName(path), problem.reason());
    return origin;
}

ConfigFile ConfigFile::readToSave(const QString &path)
{
    std::shared_ptr<const SaveOrigin> origin = findToSave(path);
    const ReadProblem &problem = origin->reading.problem;
    if (!origin->reading.bytes && problem.kind() != ReadProblem::Kind::Missing)
        throw WriteError::unwritable(ConfigPath::displayName(path), ReplacementMessages::notReadable(problem));
    return ConfigFile(path, std::move(origin));
}

ConfigFile ConfigFile::readToSave(const QString &path, const QString &notFoundMessage)
{
    std::shared_ptr<const SaveOrigin> origin = findToSave(path);
    if (!origin->reading.bytes)
        throw FileNotFoundError(notFoundMessage, ConfigPath::displayName(path), origin->reading.problem);
    return ConfigFile(path, std::move(origin));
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
    if (!origin)
        throw WriteError::unwritable(displayName(), QStringLiteral("it was not read to be saved"));
    FileReplacer().replace(origin->file, bytes, origin->reading);
}
