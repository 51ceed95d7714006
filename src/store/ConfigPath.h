#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Paths below the configuration root ./kelvora. Every component is matched
// against its directory's entries without regard to letter case (an exact match
// wins), so the files keep working when copied from a case-blind file system.
// "." and ".." and names holding a separator match no entry: a name can never
// lead out of its directory.
class ConfigPath {
public:
    static constexpr QLatin1StringView kRootName{"kelvora"};

    // The path of the entry of dir whose name matches, or nothing.
    static std::optional<QString> findEntry(const QString &dir, const QString &name);
    // The path of ./kelvora/components..., or nothing when one is missing.
    static std::optional<QString> find(const QStringList &components);
    // A path as the messages show it, relative to the working directory.
    static QString displayName(const QString &path);
    static bool isPlainName(const QString &name);
};
