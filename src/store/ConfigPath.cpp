// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/ConfigPath.h"

#include "store/DirectoryListing.h"
#include "store/NativeFileName.h"
#include "store/StoreError.h"

#include <QDir>

#include <algorithm>

namespace {

[[noreturn]] void refuseAmbiguous(const QString &dir, const QString &name, QStringList candidates)
{
    std::sort(candidates.begin(), candidates.end());
    for (QString &candidate : candidates)
        candidate = ConfigPath::displayName(dir + u'/' + candidate);
    throw AmbiguousNameError(QStringLiteral("%1 is ambiguous: %2 differ only in letter case")
                                 .arg(ConfigPath::displayName(dir + u'/' + name), candidates.join(QStringLiteral(", "))));
}

} // namespace

bool ConfigPath::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/')
        && !name.contains(u'\\') && !name.contains(QChar(0));
}

std::optional<QString> ConfigPath::findEntry(const QString &dir, const QString &name, CaseRule rule)
{
    if (!isPlainName(name))
        return std::nullopt;
    const QString exact = dir + u'/' + name;
    if (rule == CaseRule::ExactWins && entryExists(exact))
        return exact;
    QStringList matches;
    for (const QString &entry : DirectoryListing::names(dir).value_or(QStringList())) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            matches << entry;
    }
    if (matches.size() > 1)
        refuseAmbiguous(dir, name, matches);
    if (matches.isEmpty())
        return std::nullopt;
    return dir + u'/' + matches.first();
}

std::optional<QString> ConfigPath::find(const QStringList &components, CaseRule lastRule)
{
    // Where the path exists as written, each component matches itself
    // exactly, as the search component by component would find it: one look
    // at the file system instead of one per component.
    if (lastRule == CaseRule::ExactWins && std::all_of(components.begin(), components.end(), isPlainName)) {
        QString exact = QStringLiteral("./") + kRootName;
        for (const QString &component : components)
            exact += u'/' + component;
        if (leadsSomewhere(exact))
            return exact;
    }
    std::optional<QString> path = findEntry(QStringLiteral("."), kRootName);
    for (qsizetype i = 0; i < components.size() && path; ++i)
        path = findEntry(*path, components[i], i + 1 == components.size() ? lastRule : CaseRule::ExactWins);
    return path;
}

QString ConfigPath::displayName(const QString &path)
{
    return QDir::toNativeSeparators(NativeFileName::forDisplay(path.startsWith(u"./") ? path.mid(2) : path));
}
