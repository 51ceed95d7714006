// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "check/DeviceRoutes.h"
#include "store/AlarmUnitFiles.h"
#include "store/GUIControl.h"
#include "store/UnitFile.h"
#include "ui/RouteState.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CheckWindow;
struct CheckFinding;
class ConsoleHistory;
class HistoryWindow;
class QLabel;
class QMenu;
class QTimer;
struct HistoryEntry;
class QModelIndex;
class StringGrid;
class TFormAbout;

namespace Ui {
class KelvoraMain;
}

// The main window: the unit tree, the four pages and the "Latest Alarms"
// strip. Its methods hold the window's logic; every file goes through the
// configuration store GUIControl1, and every handler runs under ErrorGuard.
// It owns the About window, made once the start-up has run.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The one About window, hidden until "About" shows it.
    TFormAbout *aboutWindow() const;
    // The "Check Installation" window, once the command has opened it.
    CheckWindow *checkWindow() const;
    // The route check of the whole installation behind the tree's marks.
    RouteState *routes() const { return routeState; }
    // The History window, made when "History" first opens it.
    HistoryWindow *historyWindow() const;
    // The console's side of the change history.
    ConsoleHistory &consoleHistory() const { return *history; }

    // Unit tree and page switching.
    void CreateTree(const QStringList &unitFileNames);
    QStringList GetSubNodeNames(const QString &unitFileName) const;

    // Device settings page.
    void DeviceAlarmLimits();
    void ChangeDeviceDatasToDeviceSettings(const QModelIndex &node);
    void ShowAlarmLimitsStringGrid();
    void HideAlarmLimitsStringGrid();
    void PutAlarmLimitToStringGrid(const QStringList &limits);
    void ClearStringGrid(StringGrid *grid);
    QStringList GetValuesFromStringGrid(const StringGrid *grid, int row) const;

    // Alarm unit configuration page.
    void ShowPriorities();
    void ShowAlarmTargets();
    void PutValuesToStringGridTarget(StringGrid *grid, const QStringList &values, int n);

    // Log search page.
    void PutDevicesToComboBox();

private slots:
    // The handlers of the window's signals, each run under ErrorGuard.
    void Timer1Timer();
    void Exit1Click();
    void About2Click();
    void CommunicationSettings1Click();
    void TreeView1Click();
    void ButtonSaveDeviceSettingsClick();
    void Button3Click();
    void ButtonAlarmUnitConfSaveClick();
    void ButtonAlarmUntiConfCancelClick();
    void ComboBoxSurveillanceUnitsSelect();
    void CheckInstallationClick();
    void HistoryClick();
    void ReportClick();

private:
    // The start-up sequence, run once as the window is made.
    void FormCreate();
    void connectHandlers();
    // What showDeviceFromFile does where the file no longer holds the device:
    // the system's error, as a click in the tree has always met it, or, once the
    // operator was told that another program changed it, an empty page and why.
    enum class WhenGone { ListIndexError, EmptyThePage };
    void showDeviceFromFile(const QString &unitFile, const QString &deviceName,
                            WhenGone whenGone = WhenGone::ListIndexError);
    void showDevice(const DeviceReading &device);
    void emptyDeviceSettingsPage();
    QStringList alarmLimitRowsToSave() const;
    bool askToOverwrite(const QString &change, const std::function<void()> &overwrite);
    bool askBeforeSaving(const QString &question, const std::function<void()> &overwrite);
    void showAlarmTargetsRead(AlarmTargetsReading targets);
    void reportUnreadableFiles();
    QString unitFileOfSelector() const;
    void setTabShown(QWidget *sheet, bool shown);
    // The menu of the commands beyond the original ones, last on the bar.
    QMenu *toolsMenu();
    // The device of a finding on the device settings page, its limit row
    // selected, or the priority or target record on the alarm unit page.
    void showFinding(const CheckFinding &finding);
    // Each shown limit row's "Priority" tells its route, and a broken one is marked.
    void markRoutes();
    // After a save: the routes' state of the installation (the tree's
    // marks, the check window) for what the save changed.
    void refreshCheckWindow(InstallationFindings::Saved saved);
    // A route check's outcome shown in the tree and the check window.
    void showRouteState();
    // Tools > Report...: the installation's report to the file chosen, made
    // on a thread while a progress bar shows, then opened in the desktop's viewer.
    void writeReport(const QString &path);
    // The change history's side of a save: the entry, and the box where it
    // could not be written (the save is done all the same).
    void recordSave(const std::function<std::optional<QString>()> &record);
    void showEntryValues(const HistoryEntry &entry);
    void showRestoredNote(QWidget *page, const HistoryEntry &entry, const QString &unwritable = QString());
    static QString unwritableRowsNote(const QList<qsizetype> &rows);
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

    std::unique_ptr<Ui::KelvoraMain> ui;
    std::unique_ptr<TGUIControl> GUIControl1;
    QTimer *Timer1 = nullptr;
    // The listing entry of each unit node, by its row: a node stands for that
    // file, whatever its text.
    QStringList unitFiles;
    // Files that the start-up could not read (unit files while the tree was
    // built, the priority file), with why.
    QStringList unreadableFiles;
    // The device the settings page shows, set only once it was read whole;
    // the only device that "Save new settings" and "Cancel" address.
    std::optional<ShownDevice> shownDevice;
    // The routes that the Priority cells of the shown device tell.
    DeviceRoutes deviceRoutes;
    // The alarm targets as the page read them from their file (records and
    // a digest), set only once they were read whole; "Save" compares its rows
    // with them.
    std::optional<AlarmTargetsReading> shownTargets;
    std::unique_ptr<TFormAbout> FormAbout;
    QMenu *tools = nullptr;
    std::unique_ptr<CheckWindow> checks;
    // The whole installation's route check, on a thread; its last outcome.
    RouteState *routeState = nullptr;
    std::shared_ptr<const RouteState::Outcome> routeOutcome;
    bool routeCheckStarted = false;
    std::unique_ptr<ConsoleHistory> history;
    std::unique_ptr<HistoryWindow> FormHistory;
    // Which history entry the page shows the values of, until the next click.
    QLabel *restoredNote = nullptr;
};
