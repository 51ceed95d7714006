#include "store/ConfigPath.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

bool ConfigPath::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/')
        && !name.contains(u'\\') && !name.contains(QChar(0));
}

std::optional<QString> ConfigPath::findEntry(const QString &dir, const QString &name)
{
    if (!isPlainName(name))
        return std::nullopt;
    const QString exact = dir + u'/' + name;
    const QFileInfo exactInfo(exact);
    if (exactInfo.exists() || exactInfo.isSymLink())
        return exact;
    const QStringList entries = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::optional<QString> match;
    for (const QString &entry : entries) {
        // Of several that match, take the least by plain order, so the
        // choice does not depend on the order of the listing.
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && (!match || entry < *match))
            match = entry;
    }
    if (!match)
        return std::nullopt;
    return dir + u'/' + *match;
}

std::optional<QString> ConfigPath::find(const QStringList &components)
{
    // Where the path exists as written, each component matches itself
    // exactly, as the search component by component would find it: one look
    // at the file system instead of one per component.
    if (std::all_of(components.begin(), components.end(), isPlainName)) {
        QString exact = QStringLiteral("./") + kRootName;
        for (const QString &component : components)
            exact += u'/' + component;
        if (QFileInfo::exists(exact))
            return exact;
    }
    std::optional<QString> path = findEntry(QStringLiteral("."), kRootName);
    for (const QString &component : components) {
        if (!path)
            break;
        path = findEntry(*path, component);
    }
    return path;
}

QString ConfigPath::displayName(const QString &path)
{
    return QDir::toNativeSeparators(path.startsWith(u"./") ? path.mid(2) : path);
}
