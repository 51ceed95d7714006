#pragma once

#include <QByteArrayView>

// Walks the lines of a byte range. A line ends in CR LF, LF or a lone CR; the
// cursor remembers where the next CR and LF are, so that walking a file whose
// lines all end the same way stays linear.
class LineCursor {
public:
    struct Line {
        qsizetype begin;
        qsizetype contentEnd; // before the line end
        qsizetype next;       // after the line end
    };

    LineCursor(QByteArrayView data, qsizetype begin, qsizetype end);

    bool atEnd() const { return position >= limit; }
    Line nextLine();

private:
    qsizetype find(char byte, qsizetype from) const;

    QByteArrayView data;
    qsizetype position;
    qsizetype limit;
    qsizetype nextCr = -1;
    qsizetype nextLf = -1;
};
