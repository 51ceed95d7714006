// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

// A folder opened once and held open while a save works in it. Every name of
// the save is read, made, checked and renamed relative to it, so a folder
// that another program renames, or replaces by a link, in the meantime
// changes nothing about where the save writes. Closed when it goes; moves,
// never copies. HeldFile opens it.
class HeldFolder {
public:
    HeldFolder() = default;
    HeldFolder(HeldFolder &&other) noexcept;
    HeldFolder &operator=(HeldFolder &&other) noexcept;
    ~HeldFolder();
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    bool isOpen() const { return native != -1; }
    // The path by which it was found: relative to the working directory
    // where it lies below it, every link on the way replaced by what it
    // leads to; names carried as NativeFileName carries them.
    const QString &path() const { return folderPath; }
    // As messages show it.
    QString shownPath() const;

    // Gives the entry `from` the name `to`, both in this folder, replacing
    // what `to` names; where replaceExisting is false, fails with EEXIST
    // where `to` is taken (on a file system that cannot refuse by itself,
    // by a look just before). Returns 0, or -1 with errno set.
    int rename(const QString &from, const QString &to, bool replaceExisting) const;

    // Whether the file system keeps a file's identity (FileIdentity) for as
    // long as the file is there. A FUSE client, smbnetfs among them, numbers
    // files itself and may give one that the kernel has forgotten a new
    // number; there a changed identity alone does not tell that the file was
    // replaced.
    bool keepsIdentities() const;

    // The platform's own handle: a descriptor on POSIX. For the store's
    // platform files only.
    qintptr handle() const { return native; }
    // Takes over a handle of an open folder found by that path.
    HeldFolder(qintptr handle, QString path);

private:
    qintptr native = -1;
    QString folderPath;
};
