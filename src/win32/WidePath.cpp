// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "win32/WidePath.h"

#include <QDir>

std::wstring WidePath::of(const QString &path)
{
    QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (absolute.startsWith(u"//?/"))
        return QDir::toNativeSeparators(absolute).toStdWString();
    if (absolute.startsWith(u"//"))
        absolute = QStringLiteral("//?/UNC/") + absolute.mid(2);
    else
        absolute.prepend(QStringLiteral("//?/"));
    // A drive's root keeps its backslash: \\?\C: is the drive's device.
    if (absolute.size() == 6 && absolute.endsWith(u':'))
        absolute += u'/';
    return QDir::toNativeSeparators(absolute).toStdWString();
}

QString WidePath::toQt(std::wstring_view path)
{
    QString text = QString::fromWCharArray(path.data(), qsizetype(path.size()));
    if (text.startsWith(u"\\\\?\\UNC\\", Qt::CaseInsensitive))
        text = QStringLiteral("\\\\") + text.mid(8);
    else if (text.startsWith(u"\\\\?\\"))
        text = text.mid(4);
    return QDir::fromNativeSeparators(text);
}
