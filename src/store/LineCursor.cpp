#include "store/LineCursor.h"

#include "store/NameCharacters.h"

#include <cstring>

LineCursor::LineCursor(QByteArrayView bytes, qsizetype begin, qsizetype end)
    : data(bytes), rangeBegin(begin), position(begin), limit(end)
{
}

qsizetype LineCursor::find(char byte, qsizetype from) const
{
    if (from >= limit)
        return limit;
    const void *hit = std::memchr(data.data() + from, byte, size_t(limit - from));
    return hit ? static_cast<const char *>(hit) - data.data() : limit;
}

LineCursor::Line LineCursor::nextLine()
{
    if (nextCr < position)
        nextCr = find('\r', position);
    if (nextLf < position)
        nextLf = find('\n', position);
    Line line{position, 0, 0};
    if (nextCr < nextLf) {
        line.contentEnd = nextCr;
        line.next = (nextCr + 1 == nextLf && nextLf < limit) ? nextLf + 1 : nextCr + 1;
    } else {
        line.contentEnd = nextLf;
        line.next = nextLf < limit ? nextLf + 1 : limit;
    }
    position = line.next;
    return line;
}

bool LineCursor::startsLine(qsizetype lineBegin) const
{
    return lineBegin == rangeBegin || data[lineBegin - 1] == '\n' || data[lineBegin - 1] == '\r';
}

bool LineCursor::nextLineStartingWith(char first, Line &line, qsizetype &at)
{
    for (qsizetype from = position; (at = find(first, from)) < limit; from = at + 1) {
        qsizetype lineBegin = at;
        while (lineBegin > rangeBegin && NameCharacters::isBlank(data[lineBegin - 1]))
            --lineBegin;
        if (!startsLine(lineBegin))
            continue; // inside a line
        position = at;
        line = nextLine();
        line.begin = lineBegin;
        return true;
    }
    position = limit;
    return false;
}
