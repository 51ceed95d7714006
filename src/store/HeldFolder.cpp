// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/HeldFolder.h"

#include "store/ConfigPath.h"

#include <utility>

HeldFolder::HeldFolder(qintptr handle, QString path) : native(handle), folderPath(std::move(path)) {}

HeldFolder::HeldFolder(HeldFolder &&other) noexcept
    : native(std::exchange(other.native, -1)), folderPath(std::move(other.folderPath))
{
}

HeldFolder &HeldFolder::operator=(HeldFolder &&other) noexcept
{
    if (this != &other) {
        HeldFolder old(std::move(*this));
        native = std::exchange(other.native, -1);
        folderPath = std::move(other.folderPath);
    }
    return *this;
}

QString HeldFolder::shownPath() const
{
    return ConfigPath::displayName(folderPath.isEmpty() ? QStringLiteral(".") : folderPath);
}
