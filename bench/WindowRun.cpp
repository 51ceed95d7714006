// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "WindowRun.h"

#include "MedianTimer.h"
#include "ReadingFloor.h"
#include "SaveFloor.h"

#include "platform/ErrorGuard.h"
#include "platform/StringGrid.h"
#include "store/GUIControl.h"
#include "support/ConsoleHarness.h"
#include "ui/CheckWindow.h"
#include "ui/RouteState.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QWindow>

#include <memory>
#include <stdexcept>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

void require(bool condition, const QString &what)
{
    if (!condition)
        throw std::runtime_error(what.toStdString());
}

// The length of the last line of the history files in the folder, line end included.
qsizetype lastHistoryLineBytes(const QString &folder)
{
    qsizetype bytes = 0;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files)) {
        QFile file(folder + u'/' + name);
        require(file.open(QIODevice::ReadOnly), QStringLiteral("cannot read %1").arg(name));
        const QByteArray text = file.readAll();
        bytes = std::max(bytes, text.size() - (text.lastIndexOf('\n', text.size() - 2) + 1));
    }
    require(bytes > 0, QStringLiteral("the save left no history line"));
    return bytes;
}

// The console harness of the tests, as the benchmark drives it: an error box
// would wait for a click that never comes, so every error fails the run.
class Console : public ConsoleHarness {
public:
    // Shown and painted once, as the event loop would show it.
    void show() const
    {
        form->show();
        while (!form->windowHandle() || !form->windowHandle()->isExposed())
            QCoreApplication::processEvents();
        form->repaint();
    }

    QModelIndex node(const QString &unit, const QString &device = QString()) const
    {
        const QModelIndex found = device.isEmpty() ? unitNode(unit) : deviceNode(unit, device);
        require(found.isValid(), QStringLiteral("no node %1/%2").arg(unit, device));
        return found;
    }

    // Brings the node into sight, as the operator does before clicking it.
    QPoint reveal(const QModelIndex &node) const
    {
        const std::optional<QPoint> place = ConsoleHarness::reveal(node);
        require(place.has_value(), QStringLiteral("the node %1 is out of sight").arg(node.data().toString()));
        QCoreApplication::processEvents();
        return *place;
    }

    void click(const QPoint &where) const
    {
        clickTreeAt(where);
        QCoreApplication::processEvents();
    }

    void clickButton(const char *name) const
    {
        ConsoleHarness::clickButton(name);
        QCoreApplication::processEvents();
    }
};

// Errors that reach the error box, which must stay empty.
QStringList shownErrors;

void requireNoError(const char *step)
{
    require(shownErrors.isEmpty(),
            QStringLiteral("%1 showed the error box: %2").arg(QLatin1StringView(step), shownErrors.join(u'|')));
}

double peakResidentKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss); // kilobytes on Linux
}

// Pages of memory touched for the first time: each costs a page fault, which
// on some virtual machines costs as much as reading several kilobytes.
double freshPages()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

double processorMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs the event loop until the window has had one more route check's outcome.
void awaitRouteCheck(QSignalSpy &checked, qsizetype before)
{
    while (checked.size() <= before)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

double floorOf(const QStringList &paths)
{
    static ReadingFloor floor;
    qsizetype lines = 0;
    const double milliseconds = MedianTimer::once([&] {
        for (const QString &path : paths)
            lines += floor.readAndSplit(path);
    });
    require(lines > 0, QStringLiteral("the floor read no lines"));
    return milliseconds;
}

} // namespace

WindowRun::Figures WindowRun::measure()
{
    require(!runPlan.deviceNames.isEmpty(), QStringLiteral("no device to click"));
    ErrorGuard::setPresenter([](const QString &, const QString &text) { shownErrors << text; });
    Figures figures;
    measureDevicePage(figures);
    if (!runPlan.alarmInstallation.isEmpty())
        measureAlarmUnitPage(figures);
    ErrorGuard::setPresenter(nullptr);
    return figures;
}

void WindowRun::measureDevicePage(Figures &figures)
{
    require(QDir::setCurrent(runPlan.installation), QStringLiteral("no directory %1").arg(runPlan.installation));
    const QString unitName = TGUIControl().CutFileExtension(runPlan.unitFileName);

    // Start-up first, so that the peak memory is that of the start-up alone.
    std::unique_ptr<Console> console;
    const double processorBefore = processorMilliseconds();
    const double pagesBefore = freshPages();
    figures[QStringLiteral("created")] = MedianTimer::once([&] { console = std::make_unique<Console>(); });
    figures[QStringLiteral("startup")] = figures[QStringLiteral("created")] + MedianTimer::once([&] { console->show(); });
    figures[QStringLiteral("startup_cpu")] = processorMilliseconds() - processorBefore;
    figures[QStringLiteral("startup_pages")] = freshPages() - pagesBefore;
    figures[QStringLiteral("peak_kb")] = peakResidentKilobytes();
    requireNoError("the start-up");
    // The tree's marks follow the window, from a whole check on a thread.
    QSignalSpy routeChecks(console->form->routes(), &RouteState::checked);
    figures[QStringLiteral("marks")] = figures[QStringLiteral("startup")] + MedianTimer::once([&] {
        awaitRouteCheck(routeChecks, 0);
    });
    figures[QStringLiteral("marks_peak_kb")] = peakResidentKilobytes();
    const qsizetype unitFiles = QDir(QStringLiteral("kelvora/surveillanceunits")).entryList(QDir::Files).size();
    require(console->tree()->model()->rowCount() == unitFiles + 1,
            QStringLiteral("the tree does not show every unit"));
    const QString lastDevice = runPlan.deviceNames.last();
    require(console->tree()->model()->rowCount(console->node(unitName)) > 0, QStringLiteral("the unit %1 shows no devices").arg(unitName));
    // Right after the start-up, while the history's first reading may still
    // go on: a click, and a save of what it shows.
    const QPoint firstPlace = console->reveal(console->node(unitName, lastDevice));
    figures[QStringLiteral("click_first")] = MedianTimer::once([&] { console->click(firstPlace); });
    requireNoError("the first device click");
    figures[QStringLiteral("save_first")] =
        MedianTimer::once([&] { console->clickButton("ButtonSaveDeviceSettings"); });
    requireNoError("the first \"Save new settings\"");

    // The floors are read more than once: the first reading sizes the buffers.
    const QStringList everyFile = ReadingFloor::filesBelow(QStringLiteral("kelvora"));
    std::vector<double> floors;
    for (int i = 0; i < 4; ++i)
        floors.push_back(floorOf(everyFile));
    floors.erase(floors.begin());
    figures[QStringLiteral("floor_all")] = MedianTimer::medianOf(floors);
    const QString unitPath = QStringLiteral("kelvora/surveillanceunits/") + runPlan.unitFileName;
    floors.clear();
    for (int i = 0; i < runPlan.repeats; ++i)
        floors.push_back(floorOf({unitPath}));
    figures[QStringLiteral("floor_unit")] = MedianTimer::medianOf(floors);

    // Clicks on the devices in turn, so that each click shows another device.
    // Between them a device of another unit is shown, untimed, so that the
    // click that counts finds the caches filled with another file.
    QModelIndex elsewhere;
    for (const QString &unit : console->childTexts())
        if (unit != unitName && console->tree()->model()->rowCount(console->node(unit)) > 0) {
            elsewhere = console->tree()->model()->index(0, 0, console->node(unit));
            break;
        }
    std::vector<double> clicks;
    double clickPages = 0;
    for (int i = 0; i < runPlan.repeats; ++i) {
        if (elsewhere.isValid())
            console->click(console->reveal(elsewhere));
        const QString &device = runPlan.deviceNames[i % runPlan.deviceNames.size()];
        const QPoint place = console->reveal(console->node(unitName, device));
        const double pages = freshPages();
        clicks.push_back(MedianTimer::once([&] { console->click(place); }));
        clickPages += freshPages() - pages;
        requireNoError("a device click");
        require(console->find<QLabel>("LabelDeviceSettingsDeviceName")->text() == device,
                QStringLiteral("the click did not show %1").arg(device));
    }
    figures[QStringLiteral("click")] = MedianTimer::medianOf(clicks);
    figures[QStringLiteral("click_pages")] = clickPages / runPlan.repeats;

    // "Save new settings" on the last device, with one start time changed each
    // time as the operator would change it.
    console->click(console->reveal(console->node(unitName, lastDevice)));
    console->find<QTabWidget>("PageControl1")->setCurrentWidget(console->find<QWidget>("TabSheet2"));
    auto *grid = console->find<StringGrid>("StringGridDeviceAlarmLimits");
    require(!grid->cell(0, 1).isEmpty(), QStringLiteral("%1 shows no alarm limits").arg(lastDevice));
    // The save floor takes turns with the saves, so that the disk's passing
    // moods fall on both alike; its pages are not counted as the save's.
    std::vector<double> saves;
    std::vector<double> saveFloors;
    // The console's history folder, made by its first save, holds the floor's
    // scratch history file too; its line is as long as the console's last one.
    console->clickButton("ButtonSaveDeviceSettings");
    requireNoError("the first \"Save new settings\"");
    SaveFloor saveFloor(unitPath, QStringLiteral("kelvora-history"), lastHistoryLineBytes(QStringLiteral("kelvora-history")));
    QString startTime;
    double savePages = 0;
    for (int i = 0; i < runPlan.repeats; ++i) {
        saveFloors.push_back(saveFloor.measure());
        startTime = i % 2 ? QStringLiteral("7:00") : QStringLiteral("7:30");
        grid->setCell(1, 1, startTime);
        const double pages = freshPages();
        saves.push_back(MedianTimer::once([&] { console->clickButton("ButtonSaveDeviceSettings"); }));
        savePages += freshPages() - pages;
        requireNoError("\"Save new settings\"");
    }
    figures[QStringLiteral("save")] = MedianTimer::medianOf(saves);
    figures[QStringLiteral("floor_save")] = MedianTimer::medianOf(saveFloors);
    figures[QStringLiteral("save_first_to_floor")] = figures[QStringLiteral("save_first")] / figures[QStringLiteral("floor_save")];
    figures[QStringLiteral("save_to_floor")] = SaveFloor::medianRatio(saves, saveFloors);
    figures[QStringLiteral("save_pages")] = savePages / runPlan.repeats;
    require(TGUIControl().GetAlarmLimits(runPlan.unitFileName, lastDevice).value(1) == startTime,
            QStringLiteral("\"Save new settings\" did not reach %1").arg(unitPath));

    // The same saves with the Check Installation window open: the save, and
    // apart from it the time until the window shows what the save changed.
    console->find<QAction>("CheckInstallation1")->trigger();
    require(console->form->checkWindow() && console->form->checkWindow()->isVisible(),
            QStringLiteral("the Check Installation window did not open"));
    awaitRouteCheck(routeChecks, 0);
    saves.clear();
    saveFloors.clear();
    std::vector<double> shown;
    for (int i = 0; i < runPlan.repeats; ++i) {
        saveFloors.push_back(saveFloor.measure());
        startTime = i % 2 ? QStringLiteral("7:15") : QStringLiteral("7:45");
        grid->setCell(1, 1, startTime);
        const qsizetype before = routeChecks.size();
        saves.push_back(MedianTimer::once([&] { console->clickButton("ButtonSaveDeviceSettings"); }));
        shown.push_back(saves.back() + MedianTimer::once([&] { awaitRouteCheck(routeChecks, before); }));
        requireNoError("\"Save new settings\" with the Check Installation window open");
    }
    figures[QStringLiteral("save_checking")] = MedianTimer::medianOf(saves);
    figures[QStringLiteral("save_checking_to_floor")] = SaveFloor::medianRatio(saves, saveFloors);
    figures[QStringLiteral("save_checked")] = MedianTimer::medianOf(shown);
}

void WindowRun::measureAlarmUnitPage(Figures &figures)
{
    require(QDir::setCurrent(runPlan.alarmInstallation),
            QStringLiteral("no directory %1").arg(runPlan.alarmInstallation));
    const Console console;
    console.show();
    console.click(console.reveal(console.node(QStringLiteral("Alarm Unit"))));
    requireNoError("opening the alarm unit page");

    const QString targetPath = QStringLiteral("kelvora/config/alarmtarget.ini");
    auto *grid = console.find<StringGrid>("StringGridAlarmTarget");
    std::vector<double> saves;
    std::vector<double> floors;
    QString name;
    for (int i = 0; i < runPlan.repeats; ++i) {
        name = i % 2 ? QStringLiteral("Operator on duty") : QStringLiteral("Operator on call");
        grid->setCell(1, 1, name);
        saves.push_back(MedianTimer::once([&] { console.clickButton("ButtonAlarmUnitConfSave"); }));
        requireNoError("\"Save\" on the alarm unit page");
        floors.push_back(floorOf({targetPath}));
    }
    figures[QStringLiteral("alarm_save")] = MedianTimer::medianOf(saves);
    figures[QStringLiteral("floor_alarm")] = MedianTimer::medianOf(floors);
    figures[QStringLiteral("alarm_targets")] = TGUIControl().GetNumberOf(QStringLiteral("\\config\\AlarmTarget.ini"));
    require(TGUIControl().GetAlarmTarget(0).value(1) == name,
            QStringLiteral("\"Save\" did not reach %1").arg(targetPath));
}

QByteArray WindowRun::format(const Figures &figures)
{
    QByteArray text;
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        text += it.key().toUtf8() + ' ' + QByteArray::number(it.value(), 'g', 12) + '\n';
    return text;
}

WindowRun::Figures WindowRun::parse(const QByteArray &text)
{
    Figures figures;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        bool ok = false;
        const double value = parts.size() == 2 ? parts[1].toDouble(&ok) : 0;
        if (ok)
            figures[QString::fromUtf8(parts[0])] = value;
    }
    return figures;
}
