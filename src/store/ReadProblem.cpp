// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/ReadProblem.h"

#include "store/RegularFileReader.h"

namespace {

QString bytesText(qint64 bytes)
{
    return QString::number(bytes) + QStringLiteral(" bytes");
}

QString boundText()
{
    return QStringLiteral("%1 (%2 MiB)").arg(bytesText(RegularFileReader::maxBytes)).arg(RegularFileReader::maxBytes >> 20);
}

// What the name is, where it is no regular file.
QString kindText(ReadProblem::Kind kind)
{
    switch (kind) {
    case ReadProblem::Kind::Folder:
        return QStringLiteral("a folder");
    case ReadProblem::Kind::NamedPipe:
        return QStringLiteral("a named pipe");
    case ReadProblem::Kind::Socket:
        return QStringLiteral("a socket");
    case ReadProblem::Kind::Device:
        return QStringLiteral("a device");
    default:
        return QStringLiteral("an entry of a kind that the console cannot read");
    }
}

} // namespace

ReadProblem ReadProblem::of(Kind kind, bool throughLink)
{
    const QString link = throughLink ? QStringLiteral("a link to ") : QString();
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::Missing:
        return {kind, QStringLiteral("there is no such file")};
    case Kind::NoFolderOnTheWay:
        return {kind, QStringLiteral("a part of its path is no folder")};
    case Kind::Folder:
        return {kind, throughLink ? QStringLiteral("it is a link to a folder") : QStringLiteral("it is a folder")};
    case Kind::NamedPipe:
    case Kind::Socket:
    case Kind::Device:
    case Kind::OtherKind:
        return {kind, QStringLiteral("it is ") + link + kindText(kind) + QStringLiteral(", not a regular file")};
    case Kind::LinkLoop:
        return {kind, QStringLiteral("it is a link in a loop of links that lead to each other")};
    case Kind::LinkToNothing:
        return {kind, QStringLiteral("it is a link that leads nowhere")};
    case Kind::LinkAtName:
        return {kind, QStringLiteral("it is a link now, where it was none")};
    case Kind::PermissionDenied:
        return {kind, QStringLiteral("Permission denied")};
    case Kind::TooLarge:
        return tooLarge(-1);
    case Kind::OutOfMemory:
        return outOfMemory(-1);
    case Kind::SystemError:
        return {kind, QStringLiteral("the system could not read it")};
    }
    return {};
}

ReadProblem ReadProblem::system(Kind kind, const QString &systemText)
{
    return {kind, systemText};
}

ReadProblem ReadProblem::tooLarge(qint64 size)
{
    const QString held = size < 0 ? QStringLiteral("it holds more than %1").arg(boundText())
                                  : QStringLiteral("it holds %1, more than the %2").arg(bytesText(size), boundText());
    return {Kind::TooLarge, held + QStringLiteral(" that the console reads of a file")};
}

ReadProblem ReadProblem::outOfMemory(qint64 size)
{
    return {Kind::OutOfMemory,
            size < 0 ? QStringLiteral("there is not enough memory to read it")
                     : QStringLiteral("there is not enough memory to read its %1").arg(bytesText(size))};
}

bool ReadProblem::meansNoFile() const
{
    switch (what) {
    case Kind::Missing:
    case Kind::NoFolderOnTheWay:
    case Kind::Folder:
    case Kind::NamedPipe:
    case Kind::Socket:
    case Kind::Device:
    case Kind::OtherKind:
    case Kind::LinkLoop:
    case Kind::LinkToNothing:
    case Kind::LinkAtName:
        return true;
    default:
        return false;
    }
}
