// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryLinesBackward.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kSlice = qint64(256) << 10;

} // namespace

HistoryLinesBackward::HistoryLinesBackward(const HistoryFile &file, qint64 maxLineBytes)
    : file(file), maxLine(maxLineBytes), start(file.size())
{
}

HistoryLinesBackward::Previous HistoryLinesBackward::previous(QByteArrayView &line, qint64 &offset)
{
    while (lines.empty()) {
        if (start == 0) {
            // The first line of the file, where it is whole.
            if (carry == 0 || atTail)
                return Previous::Start;
            line = QByteArrayView(segment.constData(), carry - 1);
            offset = 0;
            carry = 0;
            return Previous::Line;
        }
        if (carry > maxLine + 1)
            return Previous::TooLong;
        if (!readSlice())
            return Previous::Failed;
    }
    const auto [at, length] = lines.back();
    if (length > maxLine)
        return Previous::TooLong; // and so again on every later call
    lines.pop_back();
    line = QByteArrayView(segment.constData() + at, length);
    offset = start + at;
    return Previous::Line;
}

bool HistoryLinesBackward::readSlice()
{
    // The slice before the carried bytes, which are kept after it; the lines
    // returned before are dropped.
    const qint64 from = std::max<qint64>(0, start - kSlice);
    const qsizetype sliceBytes = qsizetype(start - from);
    QByteArray next(sliceBytes + carry, Qt::Uninitialized);
    std::memcpy(next.data() + sliceBytes, segment.constData(), size_t(carry));
    qsizetype got = 0;
    while (got < sliceBytes) {
        const qint64 read = file.readAt(from + got, next.data() + got, sliceBytes - got, &failure);
        if (read < 0)
            return false;
        if (read == 0) {
            failure = QStringLiteral("the file became shorter while it was read");
            return false;
        }
        got += qsizetype(read);
    }
    segment = std::move(next);
    start = from;
    // Line ends found forward: the bytes before the first belong to a line
    // that starts further back, and after the last, at the file's end, to a
    // torn one.
    const char *data = segment.constData();
    const qsizetype end = sliceBytes + carry;
    std::vector<qsizetype> ends;
    for (qsizetype at = 0; at < end;) {
        const void *found = std::memchr(data + at, '\n', size_t(end - at));
        if (!found)
            break;
        const qsizetype newline = static_cast<const char *>(found) - data;
        ends.push_back(newline);
        at = newline + 1;
    }
    if (ends.empty()) {
        if (atTail && end > 0)
            torn = true;
        carry = end;
        return true;
    }
    if (atTail) {
        torn = ends.back() + 1 < end;
        atTail = false;
    }
    lines.clear();
    for (size_t n = 1; n < ends.size(); ++n)
        lines.emplace_back(ends[n - 1] + 1, ends[n] - ends[n - 1] - 1);
    carry = ends.front() + 1;
    return true;
}
