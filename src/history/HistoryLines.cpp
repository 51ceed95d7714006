// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryLines.h"

#include <algorithm>
#include <cstring>

namespace {

// What one read asks for: large enough that a long file costs few calls.
constexpr qsizetype kSlice = qsizetype(256) << 10;

} // namespace

HistoryLines::HistoryLines(const HistoryFile &file, qint64 offset, qint64 maxLineBytes)
    : file(file), maxLine(maxLineBytes), consumed(offset), readTo(offset)
{
}

HistoryLines::Next HistoryLines::next(QByteArrayView &line)
{
    for (;;) {
        const char *data = buffer.constData();
        if (const void *found = std::memchr(data + searched, '\n', size_t(end - searched))) {
            const qsizetype at = static_cast<const char *>(found) - data;
            if (at - begin > maxLine)
                return Next::TooLong;
            line = QByteArrayView(data + begin, at - begin);
            consumed += at + 1 - begin;
            begin = searched = at + 1;
            return Next::Line;
        }
        searched = end;
        if (end - begin > maxLine)
            return Next::TooLong;
        if (atEnd)
            return end > begin ? Next::Torn : Next::End;
        if (!fill())
            return Next::Failed;
    }
}

bool HistoryLines::fill()
{
    // The unread part moves to the front; the buffer grows only for a long line.
    if (begin > 0) {
        std::memmove(buffer.data(), buffer.constData() + begin, size_t(end - begin));
        end -= begin;
        searched -= begin;
        begin = 0;
    }
    const qsizetype wanted = std::min<qint64>(kSlice, maxLine + 1 - end + 1);
    if (buffer.size() < end + wanted)
        buffer.resize(std::max(end + wanted, std::min<qsizetype>(buffer.size() * 2, qsizetype(maxLine) + 2)));
    const qint64 got = file.readAt(readTo, buffer.data() + end, buffer.size() - end, &failure);
    if (got < 0)
        return false;
    if (got == 0)
        atEnd = true;
    end += got;
    readTo += got;
    return true;
}
