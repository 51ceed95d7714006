// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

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

// A configuration file that is not there (or is no regular file).
class FileNotFoundError : public StoreError {
public:
    using StoreError::StoreError;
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
};

// A configuration file that is there but cannot be read.
class ReadError : public StoreError {
public:
    using StoreError::StoreError;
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
