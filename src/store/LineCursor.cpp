#include "store/LineCursor.h"

#include <cstring>

LineCursor::LineCursor(QByteArrayView bytes, qsizetype begin, qsizetype end)
    : data(bytes), position(begin), limit(end)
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
