// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

// Why a report was not written, naming the file.
class ReportFileError : public std::runtime_error {
public:
    explicit ReportFileError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The file a report goes to. It is never inside the configuration root
// ./kelvora, however the path is spelt (letter case, "..", links): a file in
// the unit folder would become a unit. It is created new, and a link in its
// place is never followed; a file that is there already is replaced only
// where that is asked for, through a file beside it that is renamed over it,
// so that a crash leaves the old report or the new one.
class ReportFile {
public:
    enum class Existing { Refuse, Replace };

    // Why the path cannot take a report, where it cannot: a folder inside the
    // configuration root, a folder that is not there, a name that is no file's.
    static std::optional<QString> refusal(const QString &path);
    // Throws ReportFileError; nothing is left where it fails.
    static void write(const QString &path, const QByteArray &bytes, Existing existing);
};
