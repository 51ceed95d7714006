#pragma once

#include <QMainWindow>
#include <QStringList>

#include <memory>

class QTimer;
class QModelIndex;
class StringGrid;
class TGUIControl;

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
    void showDeviceFromFile(const QString &unitName, const QString &deviceName);
    void setTabShown(QWidget *sheet, bool shown);

    std::unique_ptr<Ui::KelvoraMain> ui;
    std::unique_ptr<TGUIControl> GUIControl1;
    QTimer *Timer1 = nullptr;
    bool deviceShown = false;
};

extern TForm1 *Form1;
