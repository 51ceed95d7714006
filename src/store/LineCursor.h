#pragma once

#include <QByteArrayView>

// Walks the lines of a byte range: the one place that knows where a line ends.
// A line ends in CR LF, LF or a lone CR; the cursor remembers where the next CR
// and LF are, so that walking a file whose lines all end the same way stays
// linear.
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
    // Moves to the next line whose first byte after blanks is first and takes
    // it as line, that byte being at at; false when there is none. The search
    // leaps from one such byte to the next instead of walking every line.
    bool nextLineStartingWith(char first, Line &line, qsizetype &at);

private:
    qsizetype find(char byte, qsizetype from) const;
    bool startsLine(qsizetype lineBegin) const;

    QByteArrayView data;
    qsizetype rangeBegin;
    qsizetype position;
    qsizetype limit;
    qsizetype nextCr = -1;
    qsizetype nextLf = -1;
};
