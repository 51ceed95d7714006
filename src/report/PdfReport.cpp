// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "report/PdfReport.h"

#include <QBuffer>
#include <QHash>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <map>

#include <stdexcept>

namespace {

using Doc = ReportDocument;

constexpr double kPageWidth = 595.28; // A4, in points
constexpr double kPageHeight = 841.89;
constexpr double kMarginSide = 48;
constexpr double kMarginTop = 58;
constexpr double kMarginBottom = 54;
constexpr double kCellPadding = 2;

// Lays the blocks out on pages, twice: first to measure every block and
// count the pages, then to draw them with the same breaks and "of n".
class Layout {
public:
    Layout(QPdfWriter &writer, const Doc &document, QString madeText)
        : writer(writer), document(document), made(std::move(madeText)), unit(writer.resolution() / 72.0)
    {
        body = font(8.5);
        bold = font(8.5, true);
        small = font(6.5);
        mono = QFont(QStringLiteral("Liberation Mono"));
        mono.setPointSizeF(7.5);
        code = mono;
        code.setPointSizeF(7);
        headings[1] = font(18, true);
        headings[2] = font(13.5, true);
        headings[3] = font(11, true);
        headings[4] = font(9.5, true);
    }

    int measure()
    {
        painter = nullptr;
        run({});
        return page;
    }

    void draw(QPainter &onto, int pageCount, const PdfReport::Progress &progress)
    {
        painter = &onto;
        pages = pageCount;
        run(progress);
    }

private:
    static QFont font(double points, bool isBold = false)
    {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPointSizeF(points);
        f.setBold(isBold);
        return f;
    }
    double pt(double points) const { return points * unit; }
    double left() const { return pt(kMarginSide); }
    double width() const { return pt(kPageWidth - 2 * kMarginSide); }
    double bottom() const { return pt(kPageHeight - kMarginBottom); }
    double lineHeight(const QFont &f) const { return QFontMetricsF(f, &writer).height(); }

    void run(const PdfReport::Progress &progress)
    {
        page = 1;
        y = pt(kMarginTop);
        nextHeight = 0;
        pageFrame();
        for (size_t i = 0; i < document.blocks.size(); ++i) {
            std::visit([this](const auto &block) { place(block); }, document.blocks[i]);
            if (progress && i % 64 == 0)
                progress(qsizetype(i), qsizetype(document.blocks.size()));
        }
    }

    // A height measured on the first run, read back on the second.
    template <typename Measure>
    double height(Measure measure)
    {
        if (!painter) {
            heights.push_back(measure());
            return heights.back();
        }
        return heights.at(nextHeight++);
    }

    void newPage()
    {
        if (painter && !writer.newPage())
            throw std::runtime_error("the PDF writer could not start a page");
        ++page;
        y = pt(kMarginTop);
        pageFrame();
    }
    void room(double needed)
    {
        if (y + needed > bottom() && y > pt(kMarginTop))
            newPage();
    }

    void pageFrame()
    {
        if (!painter)
            return;
        painter->setFont(small);
        painter->setPen(QColor(90, 90, 90));
        const QFontMetricsF metrics(small, &writer);
        current = &small;
        const double top = pt(kMarginTop - 24);
        painter->drawText(QPointF(left(), top + metrics.ascent()), document.title);
        painter->drawText(QPointF(left() + width() - metrics.horizontalAdvance(made), top + metrics.ascent()), made);
        const QString number = QStringLiteral("Page %1 of %2").arg(page).arg(pages);
        const double foot = pt(kPageHeight - kMarginBottom + 18);
        painter->drawText(QPointF(left() + width() - metrics.horizontalAdvance(number), foot + metrics.ascent()), number);
        painter->setPen(Qt::black);
    }

    // The lines of a text in a box of the width, wrapped at word boundaries
    // and, for a word too long for a line, anywhere. Kept for texts that come
    // again (times, limits, the route of a priority), as laying out is most
    // of the report's work.
    const QStringList &linesOf(const QFont &f, const QString &content, double boxWidth)
    {
        QHash<QString, QStringList> &cache = wrapped[{&f, qRound(boxWidth)}];
        auto found = cache.constFind(content);
        if (found != cache.cend())
            return *found;
        QStringList lines;
        const QFontMetricsF &metrics = metricsOf(f);
        for (const QString &paragraph : content.split(u'\n')) {
            if (metrics.horizontalAdvance(paragraph) <= boxWidth) {
                lines << paragraph;
                continue;
            }
            QTextLayout layout(paragraph, f, &writer);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(boxWidth);
                lines << paragraph.mid(line.textStart(), line.textLength());
            }
            layout.endLayout();
        }
        return *cache.insert(content, lines);
    }

    const QFontMetricsF &metricsOf(const QFont &f)
    {
        auto found = metrics.find(&f);
        if (found == metrics.end())
            found = metrics.emplace(&f, QFontMetricsF(f, &writer)).first;
        return found->second;
    }

    // Plain text in a box of the width; returns its height.
    double text(const QFont &f, const QString &content, double x, double top, double boxWidth, bool drawIt)
    {
        const QStringList &lines = linesOf(f, content, boxWidth);
        const QFontMetricsF &fontMetrics = metricsOf(f);
        if (drawIt && painter) {
            if (current != &f) {
                painter->setFont(f);
                current = &f;
            }
            double base = top + fontMetrics.ascent();
            for (const QString &line : lines) {
                painter->drawText(QPointF(x, base), line);
                base += fontMetrics.height();
            }
        }
        return fontMetrics.height() * double(lines.size());
    }

    void place(const Doc::Heading &heading)
    {
        const QFont &f = headings[qBound(1, heading.level, 4)];
        const double space = pt(heading.level <= 2 ? 10 : 6);
        const double h = height([&] { return text(f, heading.text, 0, 0, width(), false); });
        // A heading stays with the lines after it.
        room(space + h + 3 * lineHeight(body));
        if (y > pt(kMarginTop))
            y += space;
        text(f, heading.text, left(), y, width(), true);
        y += h + pt(2);
    }

    void place(const Doc::Paragraph &paragraph)
    {
        const double h = height([&] { return text(body, paragraph.text, 0, 0, width(), false); });
        room(h);
        if (painter && paragraph.muted)
            painter->setPen(QColor(90, 90, 90));
        text(body, paragraph.text, left(), y, width(), true);
        if (painter)
            painter->setPen(Qt::black);
        y += h + pt(3);
    }

    void place(const Doc::Fields &fields)
    {
        if (fields.oneLine) {
            QStringList pairs;
            for (const auto &[label, value] : fields.lines)
                pairs << label + QStringLiteral(": ") + value;
            place(Doc::Paragraph{pairs.join(QStringLiteral("  \u00b7  "))});
            return;
        }
        const double labelWidth = width() * 0.22;
        for (const auto &[label, value] : fields.lines) {
            const double h = height([&] { return text(body, value, 0, 0, width() - labelWidth, false); });
            room(h);
            text(bold, label, left(), y, labelWidth, true);
            text(body, value, left() + labelWidth, y, width() - labelWidth, true);
            y += h + pt(1.5);
        }
        y += pt(3);
    }

    double rowHeight(const QStringList &cells, const std::vector<double> &columns, const QFont &f, int codeColumn = -1)
    {
        double h = 0;
        for (qsizetype c = 0; c < cells.size(); ++c)
            h = std::max(h, text(c == codeColumn ? code : f, cells[c], 0, 0, columns[size_t(c)] - 2 * pt(kCellPadding), false));
        return h + 2 * pt(kCellPadding);
    }

    void drawRow(const QStringList &cells, const std::vector<double> &columns, const QFont &f, double h,
                 const QColor &background, int codeColumn = -1)
    {
        if (painter) {
            if (background.isValid())
                painter->fillRect(QRectF(left(), y, width(), h), background);
            painter->setPen(QPen(QColor(185, 185, 185), pt(0.4)));
            painter->drawLine(QPointF(left(), y + h), QPointF(left() + width(), y + h));
            painter->setPen(Qt::black);
        }
        double x = left();
        for (qsizetype c = 0; c < cells.size(); ++c) {
            text(c == codeColumn ? code : f, cells[c], x + pt(kCellPadding), y + pt(kCellPadding),
                 columns[size_t(c)] - 2 * pt(kCellPadding), true);
            x += columns[size_t(c)];
        }
        y += h;
    }

    void place(const Doc::Table &table)
    {
        std::vector<double> columns;
        for (const double share : table.widths)
            columns.push_back(share * width());
        const QFont &cellFont = table.monospace ? mono : body;
        const double headerHeight = height([&] { return rowHeight(table.columns, columns, bold); });
        const auto header = [&] { drawRow(table.columns, columns, bold, headerHeight, QColor(235, 235, 235)); };
        for (size_t r = 0; r < table.rows.size(); ++r) {
            const double h = height([&] { return rowHeight(table.rows[r], columns, cellFont, table.codeColumn); });
            if (r == 0) {
                room(headerHeight + h);
                header();
            } else if (y + h > bottom()) {
                newPage();
                header();
            }
            drawRow(table.rows[r], columns, cellFont, h, table.marked[r] ? QColor(253, 226, 224) : QColor(),
                    table.codeColumn);
        }
        y += pt(5);
    }

    void place(const Doc::DayBar &bar)
    {
        const double barWidth = width() * 0.6;
        const double barHeight = pt(7);
        const double captionHeight = height([&] { return text(small, bar.caption, 0, 0, width(), false); });
        room(barHeight + pt(2) + captionHeight);
        if (painter) {
            const QRectF frame(left(), y, barWidth, barHeight);
            painter->fillRect(frame, QColor(244, 244, 244));
            for (const auto &[first, last] : bar.covered)
                painter->fillRect(QRectF(left() + barWidth * first / DayCoverage::minutesPerDay, y,
                                         barWidth * (last - first + 1) / DayCoverage::minutesPerDay, barHeight),
                                  QColor(58, 125, 68));
            painter->setPen(QPen(QColor(120, 120, 120), pt(0.4)));
            painter->drawRect(frame);
            for (int hour = 6; hour < 24; hour += 6) {
                const double x = left() + barWidth * hour / 24;
                painter->drawLine(QPointF(x, y + barHeight), QPointF(x, y + barHeight + pt(2)));
            }
            painter->setPen(Qt::black);
        }
        y += barHeight + pt(2.5);
        if (painter)
            painter->setPen(QColor(70, 70, 70));
        text(small, bar.caption, left(), y, width(), true);
        if (painter)
            painter->setPen(Qt::black);
        y += captionHeight + pt(3);
    }

    void place(const Doc::PageBreak &)
    {
        if (y > pt(kMarginTop))
            newPage();
    }

    void place(const Doc::Signature &)
    {
        const double h = pt(80);
        room(h);
        y += pt(40);
        if (painter) {
            const double half = (width() - pt(40)) / 2;
            painter->setPen(QPen(Qt::black, pt(0.6)));
            painter->drawLine(QPointF(left(), y), QPointF(left() + half, y));
            painter->drawLine(QPointF(left() + half + pt(40), y), QPointF(left() + width(), y));
            painter->setFont(body);
            current = &body;
            const double base = y + pt(3) + QFontMetricsF(body, &writer).ascent();
            painter->drawText(QPointF(left(), base), QStringLiteral("Signature"));
            painter->drawText(QPointF(left() + half + pt(40), base), QStringLiteral("Date"));
        }
        y += h - pt(40);
    }

    QPdfWriter &writer;
    const Doc &document;
    QString made;
    double unit;
    QFont body, bold, small, mono, code;
    QFont headings[5];
    QPainter *painter = nullptr;
    int page = 1;
    int pages = 0;
    double y = 0;
    std::vector<double> heights;
    size_t nextHeight = 0;
    // The lines of texts laid out, by font and width; the fonts are members.
    std::map<std::pair<const QFont *, int>, QHash<QString, QStringList>> wrapped;
    std::map<const QFont *, QFontMetricsF> metrics;
    const QFont *current = nullptr; // the painter's font
};

} // namespace

QByteArray PdfReport::write(const ReportDocument &document, const QString &madeText, const Progress &progress)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(600);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("kelvora " KELVORA_VERSION));
        Layout layout(writer, document, madeText);
        const int pages = layout.measure();
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("the PDF writer could not be started");
        layout.draw(painter, pages, progress);
        painter.end();
    }
    return bytes;
}
