// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "ui/RouteMarks.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

namespace {

// Drawn here rather than taken from the style, so that every platform shows
// the same three marks, at the height of a node's text.
QIcon drawnIcon(RouteMarks::Level level)
{
    QIcon icon;
    // Shapes are laid out on a 12 by 12 grid and scaled by unit: at size 24 unit is 2, so the 11
    // unit disc is 22 pixels wide with a 1 pixel margin.
    for (const int size : {12, 24, 48}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const double unit = size / 12.0;
        switch (level) {
        case RouteMarks::Level::Broken: {
            // A red disc with a white bar: the alarm reaches nobody.
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(200, 30, 30));
            painter.drawEllipse(QRectF(0.5 * unit, 0.5 * unit, 11 * unit, 11 * unit));
            painter.setBrush(Qt::white);
            painter.drawRect(QRectF(2.5 * unit, 5 * unit, 7 * unit, 2 * unit));
            break;
        }
        case RouteMarks::Level::Suspect: {
            // An amber triangle's outline: the alarm may misfire.
            QPainterPath triangle;
            triangle.moveTo(6 * unit, 1 * unit);
            triangle.lineTo(11 * unit, 10.5 * unit);
            triangle.lineTo(1 * unit, 10.5 * unit);
            triangle.closeSubpath();
            painter.setPen(QPen(QColor(200, 130, 0), 1.5 * unit));
            painter.setBrush(QColor(255, 236, 180));
            painter.drawPath(triangle);
            break;
        }
        case RouteMarks::Level::Unreadable: {
            // A grey page struck through: the file cannot be read.
            painter.setPen(QPen(QColor(90, 90, 90), 1.2 * unit));
            painter.setBrush(QColor(225, 225, 225));
            painter.drawRect(QRectF(2 * unit, 1 * unit, 8 * unit, 10 * unit));
            painter.setPen(QPen(QColor(200, 30, 30), 1.5 * unit));
            painter.drawLine(QPointF(1 * unit, 11 * unit), QPointF(11 * unit, 1 * unit));
            break;
        }
        }
        // The painter must let go of the pixmap before the icon takes its copy.
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

// Gathers the findings of one node into its mark. While no finding has been raised, set stays
// false and the mark is empty.
struct Worst {
    bool set = false;
    CheckFinding::Severity severity = CheckFinding::Severity::Note;
    QString note;

    // The strict comparison keeps the first of equals: Suspect A, then Broken B, then Broken C
    // leaves B's message.
    void raise(const CheckFinding &finding)
    {
        if (finding.severity == CheckFinding::Severity::Note)
            return;
        // Broken comes before suspect; the first finding of the worst kind speaks.
        if (!set || finding.severity < severity) {
            set = true;
            severity = finding.severity;
            note = finding.message;
        }
    }
    NodeTreeModel::Mark mark() const
    {
        if (!set)
            return {};
        return RouteMarks::mark(severity == CheckFinding::Severity::Broken ? RouteMarks::Level::Broken
                                                                             : RouteMarks::Level::Suspect,
                                note);
    }
};

} // namespace

// The icons are drawn once, at the first call, and shared by later marks. That call needs the GUI
// application to exist, since pixmaps cannot be made before it. Unreadable leaves the switch for
// the last return.
NodeTreeModel::Mark RouteMarks::mark(Level level, const QString &note)
{
    static const QIcon broken = drawnIcon(Level::Broken);
    static const QIcon suspect = drawnIcon(Level::Suspect);
    static const QIcon unreadable = drawnIcon(Level::Unreadable);
    switch (level) {
    case Level::Broken:
        return {broken, QStringLiteral("Broken alarm route: ") + note, note};
    case Level::Suspect:
        return {suspect, QStringLiteral("Suspect alarm route: ") + note, note};
    case Level::Unreadable:
        break;
    }
    return {unreadable, QStringLiteral("Unit file that cannot be read: ") + note, note};
}

// Gathers the findings by place first and changes the tree only afterwards, so that the order of
// findings from different devices cannot lower a unit's mark.
void RouteMarks::apply(NodeTreeModel *nodes, const QStringList &unitFiles, const std::vector<CheckFinding> &findings)
{
    QHash<QString, int> rowOf;
    for (int row = 0; row < int(unitFiles.size()); ++row)
        rowOf.insert(unitFiles[row], row);
    std::map<int, Worst> units;
    std::map<std::pair<int, int>, Worst> devices;
    std::map<int, QString> unreadable;
    Worst alarmUnit;
    for (const CheckFinding &finding : findings) {
        // No skip here: a finding that also names a listed unit file goes on to that unit's node
        // below.
        if (finding.fileKind != CheckFinding::File::Unit)
            alarmUnit.raise(finding);
        const int row = finding.unitFile.isEmpty() ? -1 : rowOf.value(finding.unitFile, -1);
        if (row < 0)
            continue;
        // A negative number means that the finding is put on the unit rather than on a device. For
        // an unreadable file, emplace keeps the first message.
        if (finding.deviceNumber < 0) {
            if (finding.kind == CheckFinding::Kind::FileUnreadable)
                unreadable.emplace(row, finding.message);
            else
                units[row].raise(finding);
            continue;
        }
        const QModelIndex device = nodes->index(finding.deviceNumber, 0, nodes->index(row, 0));
        if (!device.isValid() || device.data().toString() != finding.device)
            continue;
        // The unit takes the same finding: device 0 Suspect and device 2 Broken make the unit
        // Broken, with the message of device 2.
        devices[{row, finding.deviceNumber}].raise(finding);
        units[row].raise(finding);
    }
    // Marks of the previous check go first, or a node without findings this time would keep its
    // old one.
    nodes->clearMarks();
    for (const auto &[place, worst] : devices)
        nodes->setMark(place.first, place.second, worst.mark());
    for (const auto &[row, worst] : units)
        nodes->setMark(row, -1, worst.mark());
    // Set after the units' marks on the same nodes, so that an unreadable file has the last word.
    for (const auto &[row, note] : unreadable)
        nodes->setMark(row, -1, mark(Level::Unreadable, note));
    // An empty tree would give row -1 here. With nothing raised, the mark set is the empty one.
    if (nodes->rowCount() > 0)
        nodes->setMark(nodes->rowCount() - 1, -1, alarmUnit.mark());
}
