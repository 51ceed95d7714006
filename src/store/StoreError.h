// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/ReadProblem.h"

#include <QString>

#include <exception>
#include <string>

// Every failure of the configuration store. what() holds the message in UTF-8,
// exactly as the operator is to read it.
class StoreError : public std::exception {
public:
    explicit StoreError(const QString &message) : text(message.toStdString()) {}
    const char *what() const noexcept override { return text.c_str(); }
    QString message() const { return QString::fromStdString(text); }

private:
    std::string text;
};

// A configuration file that is not there (or is no regular file). The
// message is the store's own ("File Not Found"); where the store knows the
// file it looked for, the error also says which and why.
class FileNotFoundError : public StoreError {
public:
    explicit FileNotFoundError(const QString &message, const QString &file = QString(),
                               const ReadProblem &why = ReadProblem())
        : StoreError(message), shownFile(file.toStdString()), reasonText(why.reason().toStdString()),
          nothingThere(why.kind() == ReadProblem::Kind::Missing)
    {
    }
    // The file as messages show it, and why it is no file to read; empty where unknown.
    QString file() const { return QString::fromStdString(shownFile); }
    QString reason() const { return QString::fromStdString(reasonText); }
    // Whether nothing at all has the file's name (rather than a folder, a pipe, ...).
    bool isMissing() const { return nothingThere; }
    // "Unable to read kelvora/surveillanceunits/Hall.ini: it is a folder",
    // or the message where the file is unknown.
    QString explanation() const
    {
        return shownFile.empty() ? message() : QStringLiteral("Unable to read %1: %2").arg(file(), reason());
    }

private:
    std::string shownFile;
    std::string reasonText;
    bool nothingThere = false;
};

// A count that must be a whole number and is not.
class ConversionError : public StoreError {
public:
    using StoreError::StoreError;
};

// A list given to the store holds fewer entries than the operation needs.
class ListIndexError : public StoreError {
public:
    using StoreError::StoreError;
    // The message of a list read at an index it lacks.
    static ListIndexError at(qsizetype index)
    {
        return ListIndexError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
};

// A file that could not be written; the message names the file.
class WriteError : public StoreError {
public:
    using StoreError::StoreError;
    // "Unable to write to FILE: REASON".
    static WriteError unwritable(const QString &file, const QString &why)
    {
        return WriteError(QStringLiteral("Unable to write to %1: %2").arg(file, why));
    }
};

// A configuration file that is there but cannot be read.
class ReadError : public StoreError {
public:
    using StoreError::StoreError;
    // "Unable to read FILE: REASON", which reason() gives back alone.
    static ReadError unreadable(const QString &file, const QString &why)
    {
        ReadError error(QStringLiteral("Unable to read %1: %2").arg(file, why));
        error.reasonText = why.toStdString();
        return error;
    }
    // Why, without the file's name; the whole message where it was made without one.
    QString reason() const { return reasonText.empty() ? message() : QString::fromStdString(reasonText); }

private:
    std::string reasonText;
};

// A count in a file so large that its records could not be held in memory.
class CountTooLargeError : public StoreError {
public:
    using StoreError::StoreError;
};

// A name that several files match, none exactly, where they differ only in
// letter case: the message names every one of them.
class AmbiguousNameError : public StoreError {
public:
    using StoreError::StoreError;
};
