// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>
#include <QStringView>

// A digest of the values that a page shows, taken when it shows them and again
// from the file at its save: where the two differ, another program changed
// what the operator sees, and the save must not silently overwrite it.
class ValueDigest {
public:
    void add(QStringView text);
    void add(const QStringList &texts);
    QByteArray result() const { return hash.result(); }

private:
    QCryptographicHash hash{QCryptographicHash::Sha256};
};
