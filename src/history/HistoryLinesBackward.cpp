// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryLinesBackward.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kSlice = qint64(256) << 10;

} // namespace

HistoryLinesBackward::HistoryLinesBackward(const HistoryFile &file, qint64 maxLineBytes, qint64 before)
    : file(file), maxLine(maxLineBytes), fromTail(before < 0), start(before < 0 ? file.size() : before),
      pendingEnd(start)
{
}

HistoryLinesBackward::Previous HistoryLinesBackward::previous(QByteArrayView &line, qint64 &offset)
{
    while (lines.empty()) {
        // A torn tail longer than the bound counts as a forward reading counts it.
        if (pendingLength() > maxLine || tornTooLong)
            return Previous::TooLong; // and so again on every later call
        if (start == 0) {
            // The first line of the file, where it is whole.
            if (pendingIsTail || firstLineTaken)
                return Previous::Start;
            firstLineTaken = true;
            line = QByteArrayView(buffer.constData() + head, pendingLength());
            offset = 0;
            return Previous::Line;
        }
        if (!readSlice())
            return Previous::Failed;
    }
    const auto [at, length] = lines.back();
    if (length > maxLine)
        return Previous::TooLong;
    lines.pop_back();
    line = QByteArrayView(buffer.constData() + at, length);
    offset = start + (at - head);
    return Previous::Line;
}

bool HistoryLinesBackward::readSlice()
{
    // The slice goes in front of the pending bytes. Where there is no room
    // there, they move to the end of the buffer, which doubles where they
    // and the slice do not fit: a line of any length is moved a few times at
    // the most, and never scanned again.
    const qint64 from = std::max<qint64>(0, start - kSlice);
    const qsizetype sliceBytes = qsizetype(start - from);
    // A tail after the last line end is never returned: none of it is kept.
    const qsizetype kept = pendingIsTail ? 0 : qsizetype(pendingLength());
    if (head < sliceBytes) {
        const qsizetype needed = kept + sliceBytes;
        if (buffer.size() < needed) {
            const qsizetype grown =
                std::max(needed, std::min<qsizetype>(buffer.size() * 2, qsizetype(maxLine + 1 + kSlice)));
            QByteArray larger(grown, Qt::Uninitialized);
            std::memcpy(larger.data() + grown - kept, buffer.constData() + head, size_t(kept));
            buffer = std::move(larger);
        } else {
            std::memmove(buffer.data() + buffer.size() - kept, buffer.constData() + head, size_t(kept));
        }
        head = buffer.size() - kept;
    }
    char *slice = buffer.data() + head - sliceBytes;
    qsizetype got = 0;
    while (got < sliceBytes) {
        const qint64 read = file.readAt(from + got, slice + got, sliceBytes - got, &failure);
        if (read < 0)
            return false;
        if (read == 0) {
            failure = QStringLiteral("the file became shorter while it was read");
            return false;
        }
        got += qsizetype(read);
    }
    head -= sliceBytes;
    start = from;
    scanned += sliceBytes;
    // Line ends found forward in the new bytes alone: the bytes before the
    // first belong to a line that starts further back.
    std::vector<qsizetype> ends;
    for (qsizetype at = head; at < head + sliceBytes;) {
        const void *found = std::memchr(buffer.constData() + at, '\n', size_t(head + sliceBytes - at));
        if (!found)
            break;
        const qsizetype newline = static_cast<const char *>(found) - buffer.constData();
        ends.push_back(newline);
        at = newline + 1;
    }
    if (ends.empty()) {
        if (pendingIsTail && fromTail)
            torn = pendingLength() > 0;
        return true;
    }
    lines.clear();
    for (size_t n = 1; n < ends.size(); ++n)
        lines.emplace_back(ends[n - 1] + 1, ends[n] - ends[n - 1] - 1);
    const qsizetype lastStart = ends.back() + 1;
    const qsizetype lastLength = qsizetype(pendingEnd - (start + (lastStart - head)));
    if (pendingIsTail) {
        // After the file's last line end: torn where anything is there.
        if (fromTail)
            torn = lastLength > 0;
        pendingIsTail = false;
        if (lastLength > maxLine) {
            tornTooLong = true;
            lines.clear();
            return true;
        }
    } else {
        lines.emplace_back(lastStart, lastLength);
    }
    pendingEnd = start + (ends.front() - head);
    return true;
}
