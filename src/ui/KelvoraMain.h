#pragma once

#include "store/GUIControl.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QModelIndex;
class StringGrid;

namespace Ui {
class KelvoraMain;
}

// The main window: the unit tree, the four pages and the "Latest Alarms"
// strip. Its methods hold the window's logic; every file goes through the
// configuration store GUIControl1, and every handler runs under ErrorGuard.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Frame, clock and menu.
    void FormCreate(QObject *Sender);
    void Timer1Timer(QObject *Sender);
    void Exit1Click(QObject *Sender);
    void About2Click(QObject *Sender);
    void CommunicationSettings1Click(QObject *Sender);

    // Unit tree and page switching.
    void CreateTree(const QStringList &unitFileNames);
    QStringList GetSubNodeNames(const QString &unitFileName) const;
    void TreeView1Click(QObject *Sender);

    // Device settings page.
    void DeviceAlarmLimits();
    void ChangeDeviceDatasToDeviceSettings(const QModelIndex &node);
    void ShowAlarmLimitsStringGrid();
    void HideAlarmLimitsStringGrid();
    void PutAlarmLimitToStringGrid(const QStringList &limits);
    void ClearStringGrid(StringGrid *grid);
    QStringList GetValuesFromStringGrid(const StringGrid *grid, int row) const;
    void ButtonSaveDeviceSettingsClick(QObject *Sender);
    void Button3Click(QObject *Sender);

    // Alarm unit configuration page.
    void ShowPriorities();
    void ShowAlarmTargets();
    void PutValuesToStringGridTarget(StringGrid *grid, const QStringList &values, int n);
    void ButtonAlarmUnitConfSaveClick(QObject *Sender);
    void ButtonAlarmUntiConfCancelClick(QObject *Sender);

    // Log search page.
    void ComboBoxSurveillanceUnitsSelect(QObject *Sender);
    void PutDevicesToComboBox();

private:
    void connectHandlers();
    void showDeviceFromFile(const QString &unitFile, const QString &deviceName);
    QStringList alarmLimitRowsToSave() const;
    bool askToOverwrite(const QString &change, const std::function<void()> &overwrite);
    void reportUnreadableUnitFiles();
    QString unitFileOfSelector() const;
    void setTabShown(QWidget *sheet, bool shown);

    std::unique_ptr<Ui::KelvoraMain> ui;
    std::unique_ptr<TGUIControl> GUIControl1;
    QTimer *Timer1 = nullptr;
    // The listing entry of each unit node, by its row: a node stands for that
    // file, whatever its text.
    QStringList unitFiles;
    // Unit files that could not be read while the tree was built, with why.
    QStringList unreadableUnitFiles;
    // The device the settings page shows, set only once it was read whole;
    // the only device that "Save new settings" and "Cancel" address.
    std::optional<TGUIControl::ShownDevice> shownDevice;
    // A digest of what the alarm target page shows of its file; empty while
    // it shows nothing of it.
    QByteArray shownTargets;
};

extern TForm1 *Form1;
