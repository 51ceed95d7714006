// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "process/StandardStream.h"

void StandardStream::write(std::FILE *stream, QByteArrayView utf8)
{
    std::fwrite(utf8.data(), 1, size_t(utf8.size()), stream);
    std::fflush(stream);
}

void StandardStream::writePiece(std::FILE *stream, QByteArrayView utf8)
{
    std::fwrite(utf8.data(), 1, size_t(utf8.size()), stream);
}
