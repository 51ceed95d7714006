// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Paths below the configuration root ./kelvora. Every component is matched
// against its directory's entries without regard to letter case (an exact match
// wins), so the files keep working when copied from a case-blind file system.
// Where several entries match a name that none matches exactly, the name is
// ambiguous: AmbiguousNameError names them all, and nothing is read or written.
// "." and ".." and names holding a separator match no entry: a name can never
// lead out of its directory. Paths carry names as NativeFileName does.
class ConfigPath {
public:
    static constexpr QLatin1StringView kRootName{"kelvora"};

    // How a name is matched where entries differ from it in letter case only.
    enum class CaseRule {
        ExactWins,   // an entry of exactly that name is the one meant
        AnyCaseAlike // every letter case names the same file: several entries are ambiguous
    };

    // The path of the entry of dir whose name matches, or nothing.
    static std::optional<QString> findEntry(const QString &dir, const QString &name,
                                            CaseRule rule = CaseRule::ExactWins);
    // The path of ./kelvora/components..., or nothing when one is missing; the
    // last component is matched by lastRule.
    static std::optional<QString> find(const QStringList &components, CaseRule lastRule = CaseRule::ExactWins);
    // A path as the messages show it, relative to the working directory.
    static QString displayName(const QString &path);
    static bool isPlainName(const QString &name);

private:
    // Whether the entry is there, a link that leads nowhere included.
    static bool entryExists(const QString &path);
    // Whether the path leads to something, links followed.
    static bool leadsSomewhere(const QString &path);
};
