// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The time as it shows with the offset from UTC that it was taken with
// ("2026-12-15T09:30:00+02:00").
QDateTime withOffset(const QDateTime &time);

// One key whose text a change altered, as the file holds it: everything after
// the first "=" of its line, blanks and quotes kept. Nothing stands for a key
// (or a whole section) that was not there.
struct KeyChange {
    QString section;
    QString key;
    std::optional<QString> oldText;
    std::optional<QString> newText;

    bool operator==(const KeyChange &) const = default;
};

// What a page showed of a device or of the alarm targets after a change: the
// device record and its alarm limit records, or NumberOf and the target
// records, each record's fields in the store's order.
struct ShownState {
    QString section; // the device's section; empty for the alarm targets
    QStringList record; // the device record, or NumberOf alone
    QList<QStringList> records; // alarm limit or target records

    bool operator==(const ShownState &) const = default;
    // The same for equal states, whatever their origin.
    QByteArray digest() const;
};

// One entry of the change history: one save, one change seen that was made
// outside the console, or the note of saves that went unrecorded.
struct HistoryEntry {
    // The longest line the history writes or reads. An entry longer than this
    // is not written (the gap it leaves is recorded), so a reader never meets
    // a longer one from a console; a longer line is another program's.
    static constexpr qint64 maxLineBytes = qint64(64) << 20;

    enum class Kind { DeviceSave, AlarmTargetsSave, Overwrite, OutsideChange, Gap };
    static QString kindName(Kind kind);

    Kind kind = Kind::DeviceSave;
    qint64 sequence = 0;        // within its file, from 1
    QString previousDigest;     // hex SHA-256 of the line before it in its file; empty for the first
    QDateTime time;             // with the local offset of the console that wrote it
    QString operatorName;       // the login name of the console's user
    QString host;
    QString programVersion;
    QString file;               // relative to the configuration root, as the tree names it
    QString unit;               // the unit's name; empty for the alarm targets
    QString deviceName;         // empty for the alarm targets
    QList<KeyChange> changes;
    QStringList sectionsAdded;
    QStringList sectionsRemoved;
    QString digestBefore;       // hex SHA-256 of the whole file; empty where there was none
    QString digestAfter;
    ShownState state;           // what the page showed after it
    QString gap;                // Gap: which entries are missing, and why
    QString seal;               // the seal's digits as the line held them; empty where it had none

    bool isDeviceEntry() const { return !deviceName.isEmpty(); }
    bool isAlarmTargetsEntry() const { return deviceName.isEmpty() && kind != Kind::Gap; }
    // "unit / device", or "alarm targets".
    QString subject() const;
    // One line on what changed, for lists.
    QString summary() const;

    // The entry as one line of JSON, without its line end, and back; nothing
    // for a line that is no entry. A seal read comes back as it was read,
    // last, so that an entry read prints as its line held it. Heading leaves
    // out the changes, the sections and the state, which listings of lines
    // never look at.
    enum class Detail { Whole, Heading };
    QByteArray jsonLine() const;
    static std::optional<HistoryEntry> fromJsonLine(QByteArrayView line, Detail detail = Detail::Whole);
    // The digest that the entry after a line names.
    static QString lineDigest(QByteArrayView line);

    // The line with its seal: a member "seal" holding the SHA-256 of the
    // line with that member's text empty. No later line hashes a file's last
    // one, so the seal is what shows an edit of a last line; whoever can
    // write the file can make a new seal, as a new chain.
    static QByteArray sealed(const QByteArray &line);
    // What the seal adds to a line.
    static constexpr qsizetype sealBytes = 74;
    // Whether a line's seal holds; nothing for a line without one (written
    // before lines were sealed, or with its seal taken out).
    static std::optional<bool> sealHolds(QByteArrayView line);
    // Whether a line has a seal, holding or not.
    static bool hasSeal(QByteArrayView line);
};
