// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "ui/KelvoraMain.h"

#include "check/CheckFinding.h"
#include "check/DeviceRoutes.h"
#include "platform/CaptionLabel.h"
#include "platform/DesignFonts.h"
#include "platform/ErrorGuard.h"
#include "platform/FocusOrder.h"
#include "platform/MenuAccessKeys.h"
#include "platform/OuterGeometry.h"
#include "platform/QuestionBox.h"
#include "platform/RegionalClock.h"
#include "platform/StringGrid.h"
#include "platform/VisibleTabs.h"
#include "store/AlarmUnitFiles.h"
#include "store/GUIControl.h"
#include "store/RecordDefinition.h"
#include "store/StoreError.h"
#include "store/UnitFile.h"
#include "history/ConsoleHistory.h"
#include "ui/RecordGrid.h"
#include "ui/About.h"
#include "ui/CheckWindow.h"
#include "ui/HistoryWindow.h"
#include "ui/RouteMarks.h"
#include "report/ReportJob.h"
#include "ui_KelvoraMain.h"

#include <QApplication>
#include <QChart>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QUrl>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <exception>
#include <stdexcept>
#include <utility>

namespace {
const QString alarmUnitNodeText = QStringLiteral("Alarm Unit");
const QString cameraType = QStringLiteral("Camera");
constexpr int alarmLimitGridRows = 4;
constexpr int priorityGridRows = 6;
constexpr int alarmTargetGridRows = 4;

// The text up to its first "="; empty when it holds none.
QString namePart(const QString &text)
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : text.left(equals);
}

// A column for each field of the grid's records, headed by its name.
// Room for every record, plus one empty row to add one where the grid is edited.
int rowsToShow(int records, int designRows, bool withEmptyRow)
{
    return qMax(designRows, 1 + records + (withEmptyRow ? 1 : 0));
}
}

TForm1::TForm1(QWidget *parent) : QMainWindow(parent), ui(std::make_unique<Ui::KelvoraMain>())
{
    Q_INIT_RESOURCE(kelvora);
    ui->setupUi(this);
    DesignFonts::apply(this);
    CaptionLabel::fitAll(this);
    MenuAccessKeys::apply(ui->MainMenu1);
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Light));
    setPalette(background);
    OuterGeometry::apply(this, QRect(43, 121, 1045, 761));
    // Tab goes from the tree to the tab row, through the shown page's
    // controls (each page in its own order), to the strip below and round.
    FocusOrder::apply({ui->TreeView1, ui->PageControl1,
                       ui->Button5,
                       ui->ButtonSaveDeviceSettings, ui->Button3, ui->EditDeviceCaptureInterval,
                       ui->StringGridDeviceAlarmLimits,
                       ui->Button4, ui->ComboBoxDevices, ui->ComboBoxSurveillanceUnits, ui->Chart1,
                       ui->StringGridPriorities, ui->StringGridAlarmTarget, ui->ButtonAlarmUnitConfSave,
                       ui->ButtonAlarmUntiConfCancel,
                       ui->StringGridLatestAlarms, ui->Button1});
    VisibleTabs::apply(ui->PageControl1);

    ui->StringGridPriorities->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->StringGridDeviceAlarmLimits->setGrowsForInput(true);
    ui->StringGridAlarmTarget->setGrowsForInput(true);

    // The view's own chart: a chart handed over with setChart() would orphan it.
    QChart *chart = ui->Chart1->chart();
    chart->setTitle(QStringLiteral("TChart"));
    chart->legend()->hide();
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    QAction *checkInstallation = toolsMenu()->addAction(QStringLiteral("&Check Installation"));
    checkInstallation->setObjectName(QStringLiteral("CheckInstallation1"));
    ErrorGuard::connect(checkInstallation, &QAction::triggered, this, &TForm1::CheckInstallationClick);
    connectHandlers();
    Timer1->start();

    // Read once here, and followed from then on.
    history = std::make_unique<ConsoleHistory>();
    // A save's entry that waited for the history's first reading and could
    // not be written then is said when it is found.
    history->onLateFailure(this, [](const QString &text) {
        ErrorGuard::run([&] { throw std::runtime_error(text.toStdString()); });
    });
    FormCreate();
    // Made after the start-up, as the program has always made its windows.
    FormAbout = std::make_unique<TFormAbout>();
    // The routes' state follows once the window shows (see event()).
    routeState = new RouteState(this);
    connect(routeState, &RouteState::checked, this, [this](const std::shared_ptr<const RouteState::Outcome> &outcome) {
        routeOutcome = outcome;
        showRouteState();
    });
}

bool TForm1::event(QEvent *event)
{
    // The whole check starts once the window is painted: the operator sees
    // the window first, and its marks follow.
    if (event->type() == QEvent::Paint && !routeCheckStarted) {
        routeCheckStarted = true;
        QTimer::singleShot(0, routeState, &RouteState::checkAllLater);
    }
    return QMainWindow::event(event);
}

TForm1::~TForm1()
{
    // The check on its thread ends first: its outcome must not reach a
    // window that is going.
    delete std::exchange(routeState, nullptr);
}

TFormAbout *TForm1::aboutWindow() const
{
    return FormAbout.get();
}

CheckWindow *TForm1::checkWindow() const
{
    return checks.get();
}

HistoryWindow *TForm1::historyWindow() const
{
    return FormHistory.get();
}

QMenu *TForm1::toolsMenu()
{
    if (!tools) {
        // After the original entries, whose access keys stay as they are.
        tools = ui->MainMenu1->addMenu(QStringLiteral("&Tools"));
        tools->setObjectName(QStringLiteral("Tools1"));
    }
    return tools;
}

void TForm1::connectHandlers()
{
    ErrorGuard::connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    ErrorGuard::connect(ui->Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    ErrorGuard::connect(ui->About2, &QAction::triggered, this, &TForm1::About2Click);
    ErrorGuard::connect(ui->CommunicationSettings1, &QAction::triggered, this, &TForm1::CommunicationSettings1Click);
    ErrorGuard::connect(ui->TreeView1, &ClickTreeView::treeClicked, this, &TForm1::TreeView1Click);
    ErrorGuard::connect(ui->ButtonSaveDeviceSettings, &QPushButton::clicked, this,
                        &TForm1::ButtonSaveDeviceSettingsClick);
    ErrorGuard::connect(ui->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    ErrorGuard::connect(ui->ButtonAlarmUnitConfSave, &QPushButton::clicked, this,
                        &TForm1::ButtonAlarmUnitConfSaveClick);
    ErrorGuard::connect(ui->ButtonAlarmUntiConfCancel, &QPushButton::clicked, this,
                        &TForm1::ButtonAlarmUntiConfCancelClick);
    ErrorGuard::connect(ui->ComboBoxSurveillanceUnits, &CompletingComboBox::itemChosen, this,
                        &TForm1::ComboBoxSurveillanceUnitsSelect);
    QAction *historyCommand = toolsMenu()->addAction(QStringLiteral("&History"));
    historyCommand->setObjectName(QStringLiteral("History1"));
    ErrorGuard::connect(historyCommand, &QAction::triggered, this, &TForm1::HistoryClick);
    QAction *reportCommand = toolsMenu()->addAction(QStringLiteral("&Report..."));
    reportCommand->setObjectName(QStringLiteral("Report1"));
    ErrorGuard::connect(reportCommand, &QAction::triggered, this, &TForm1::ReportClick);
}

// ---- Frame, clock and menu

void TForm1::FormCreate()
{
    // One guard for the whole sequence: a failing step skips the rest, and
    // the window opens with what the steps before it filled in.
    ErrorGuard::run([this] {
        setTabShown(ui->TabSheet5, false);
        GUIControl1 = std::make_unique<TGUIControl>();
        CreateTree(GUIControl1->GetSurveillanceUnitFiles());
        try {
            ShowPriorities();
        } catch (const ReadError &error) {
            // Told with the unreadable unit files: the targets are shown all the same.
            unreadableFiles << error.message();
        }
        ShowAlarmTargets();
        DeviceAlarmLimits();
    });
    // Once the window is filled, one box for all the files that could not be
    // read: unit nodes stand without devices, the priorities grid stays empty.
    ErrorGuard::run([this] { reportUnreadableFiles(); });
}

void TForm1::reportUnreadableFiles()
{
    const QStringList reasons = std::exchange(unreadableFiles, {});
    if (!reasons.isEmpty())
        throw ReadError(reasons.join(QStringLiteral(".\n")));
}

void TForm1::Timer1Timer()
{
    CaptionLabel::setCaption(ui->LabelDateAndTime, RegionalClock::text(QDateTime::currentDateTime(), QLocale::system()));
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::About2Click()
{
    FormAbout->show();
    FormAbout->raise();
    FormAbout->activateWindow();
}

void TForm1::CommunicationSettings1Click()
{
}

void TForm1::CheckInstallationClick()
{
    if (!checks) {
        checks = std::make_unique<CheckWindow>();
        connect(checks.get(), &CheckWindow::findingChosen, this,
                [this](const CheckFinding &finding) { ErrorGuard::run([&] { showFinding(finding); }); });
    }
    // What changed since the last check, checked before the window shows.
    routeState->refreshNow();
    checks->show();
    checks->raise();
    checks->activateWindow();
}

void TForm1::showFinding(const CheckFinding &finding)
{
    const NodeTreeModel *nodes = ui->TreeView1->nodes();
    if (finding.fileKind != CheckFinding::File::Unit) {
        ui->TreeView1->clickNode(nodes->index(nodes->rowCount() - 1, 0)); // "Alarm Unit"
        ui->PageControl1->setCurrentWidget(ui->TabSheet5);
        StringGrid *grid = finding.fileKind == CheckFinding::File::Priority ? ui->StringGridPriorities
                                                                             : ui->StringGridAlarmTarget;
        if (finding.recordRow > 0 && finding.recordRow < grid->gridRowCount())
            grid->setCurrentCell(finding.recordRow - 1, 0);
        grid->setFocus();
        activateWindow();
        return;
    }
    const qsizetype unitRow = unitFiles.indexOf(finding.unitFile);
    if (unitRow < 0)
        throw std::runtime_error(QStringLiteral("%1 is not in the unit tree: it was added after the console started")
                                     .arg(finding.unit)
                                     .toStdString());
    const QModelIndex unit = nodes->index(int(unitRow), 0);
    ui->TreeView1->clickNode(unit); // the unit's pages
    activateWindow();
    if (finding.deviceNumber < 0)
        return;
    const QModelIndex device = nodes->index(finding.deviceNumber, 0, unit);
    if (device.data().toString() != finding.device)
        throw std::runtime_error(QStringLiteral("\"%1\" is no longer where the unit tree shows it: %2 has changed "
                                                "since the console started")
                                     .arg(finding.device, finding.unit)
                                     .toStdString());
    ui->TreeView1->clickNode(device);
    ui->PageControl1->setCurrentWidget(ui->TabSheet2);
    StringGrid *grid = ui->StringGridDeviceAlarmLimits;
    if (finding.limitRow > 0 && finding.limitRow < grid->gridRowCount()) {
        grid->setCurrentCell(finding.limitRow - 1, 0);
        grid->setFocus();
    }
}

void TForm1::markRoutes()
{
    if (!shownDevice || shownDevice->alarmLimits.isEmpty())
        return; // no row to tell of, and no file to read for it
    StringGrid *grid = ui->StringGridDeviceAlarmLimits;
    const std::vector<AlarmRoute> routes = deviceRoutes.routesOf(
        UnitFile::shownUnitName(shownDevice->unitFile), shownDevice->deviceName, shownDevice->alarmLimits);
    const QIcon brokenMark = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int row = 1; row <= int(routes.size()); ++row) {
        const AlarmRoute &route = routes[size_t(row - 1)];
        if (route.isBroken())
            grid->setCellNote(0, row, route.description(), brokenMark,
                              QStringLiteral("Broken alarm route: ") + route.description());
        else
            grid->setCellNote(0, row, route.description());
    }
}

void TForm1::refreshCheckWindow(InstallationFindings::Saved saved)
{
    routeState->refreshLater(std::move(saved));
}

void TForm1::showRouteState()
{
    if (!routeOutcome)
        return;
    RouteMarks::apply(ui->TreeView1->nodes(), unitFiles, routeOutcome->findings);
    if (checks)
        checks->showFindings(routeOutcome->findings,
                             routeOutcome->error.isEmpty()
                                 ? routeOutcome->summary
                                 : QStringLiteral("The routes could not be checked: ") + routeOutcome->error);
}

// ---- Report

void TForm1::ReportClick()
{
    auto *dialog = new QFileDialog(this, QStringLiteral("Report"), QDir::currentPath(),
                                   QStringLiteral("PDF (*.pdf);;HTML page (*.html)"));
    dialog->setObjectName(QStringLiteral("ReportDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->selectFile(QStringLiteral("kelvora-report-%1.pdf").arg(QDate::currentDate().toString(Qt::ISODate)));
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString &filter) {
        dialog->setDefaultSuffix(filter.contains(QStringLiteral("html")) ? QStringLiteral("html") : QStringLiteral("pdf"));
    });
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString &path) { ErrorGuard::run([&] { writeReport(path); }); });
    dialog->open();
}

void TForm1::writeReport(const QString &path)
{
    const std::optional<ReportJob::Format> format = ReportJob::formatOf(path);
    if (!format)
        throw std::runtime_error(QStringLiteral("Nothing was written: a report is a file ending in .pdf or .html, not %1")
                                     .arg(QDir::toNativeSeparators(path))
                                     .toStdString());
    if (const std::optional<QString> refused = ReportFile::refusal(path))
        throw ReportFileError(QStringLiteral("Nothing was written: %1").arg(*refused));
    // The dialog asked before it chose a file that is there: that one is replaced, no other.
    const ReportFile::Existing existing =
        QFileInfo::exists(path) ? ReportFile::Existing::Replace : ReportFile::Existing::Refuse;
    QProgressDialog progress(this);
    progress.setObjectName(QStringLiteral("ReportProgress"));
    auto *label = new QLabel(&progress);
    label->setTextFormat(Qt::PlainText); // a folder's name is never markup
    label->setText(QStringLiteral("Writing the report to %1").arg(QDir::toNativeSeparators(path)));
    progress.setLabel(label);
    progress.setCancelButtonText(QStringLiteral("Cancel"));
    progress.setRange(0, 1000);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    std::atomic<bool> cancel = false;
    std::exception_ptr failure;
    QThread *work = QThread::create([&] {
        try {
            ReportJob::run(path, *format, ReportRequest(), existing,
                           [&](int perMille) {
                               QMetaObject::invokeMethod(&progress, [&progress, perMille] {
                                   if (perMille > progress.value() && perMille < progress.maximum())
                                       progress.setValue(perMille);
                               }, Qt::QueuedConnection);
                           },
                           &cancel);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    QEventLoop loop;
    connect(work, &QThread::finished, &loop, &QEventLoop::quit);
    connect(&progress, &QProgressDialog::canceled, &progress, [&] { cancel = true; });
    work->start();
    loop.exec();
    work->wait();
    delete work;
    // Progress posted by the work and not yet shown goes with the dialog.
    QCoreApplication::removePostedEvents(&progress);
    progress.reset();
    if (failure) {
        if (cancel)
            return; // nothing was written
        std::rethrow_exception(failure);
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

// ---- Unit tree and page switching

void TForm1::CreateTree(const QStringList &unitFileNames)
{
    NodeTreeModel *nodes = ui->TreeView1->nodes();
    QStringList unitNames;
    const qsizetype unitCount = qMin<qsizetype>(GUIControl1->UnitCount, unitFileNames.size());
    for (qsizetype i = 0; i < unitCount; ++i) {
        const QString &unitFileName = unitFileNames[i];
        const QString unitName = UnitFile::shownUnitName(unitFileName);
        // The unit's node comes first: where its file cannot be read, the
        // tree keeps it without devices.
        const int unitRow = nodes->appendNode(unitName);
        unitFiles << unitFileName;
        try {
            nodes->appendChildren(unitRow, GetSubNodeNames(unitFileName));
        } catch (const ReadError &error) {
            // A file that is there but cannot be read yields the defaults, no
            // devices; the operator is told once the window is filled.
            unreadableFiles << error.message();
        } catch (const FileNotFoundError &error) {
            // An entry that is no file (a folder, a pipe, a link to one) is a
            // unit all the same: it must not hide the units after it.
            unreadableFiles << error.explanation();
        } catch (const CountTooLargeError &error) {
            unreadableFiles << error.message();
        }
        unitNames << unitName;
    }
    nodes->appendNode(alarmUnitNodeText);

    QComboBox *units = ui->ComboBoxSurveillanceUnits;
    units->clear();
    units->addItems(unitNames);
    units->setCurrentIndex(-1);
    units->setEditText(namePart(unitNames.value(0)));
}

QStringList TForm1::GetSubNodeNames(const QString &unitFileName) const
{
    // The names of the device list; its other values would be read for nothing.
    return UnitFile(unitFileName).deviceNames();
}

void TForm1::TreeView1Click()
{
    const QModelIndex node = ui->TreeView1->selectedNode();
    if (!node.isValid())
        return;
    if (node.parent().isValid()) {
        ChangeDeviceDatasToDeviceSettings(node);
        return;
    }
    const bool alarmUnit = node.data().toString() == alarmUnitNodeText;
    setTabShown(ui->TabSheet1, !alarmUnit);
    setTabShown(ui->TabSheet2, !alarmUnit);
    setTabShown(ui->TabSheet4, !alarmUnit);
    setTabShown(ui->TabSheet5, alarmUnit);
}

void TForm1::setTabShown(QWidget *sheet, bool shown)
{
    ui->PageControl1->setTabVisible(ui->PageControl1->indexOf(sheet), shown);
}

// ---- Device settings page

void TForm1::DeviceAlarmLimits()
{
    RecordGrid(ui->StringGridDeviceAlarmLimits, RecordDefinition::alarmLimit()).writeHeaderRow();
}

void TForm1::ChangeDeviceDatasToDeviceSettings(const QModelIndex &node)
{
    const QString deviceName = node.data().toString();
    const QString unitName = node.parent().data().toString();
    CaptionLabel::setCaption(ui->LabelDeviceSettingsDeviceName, deviceName);
    CaptionLabel::setCaption(ui->LabelDeviceSettingsUnitName, unitName);
    showDeviceFromFile(unitFiles.value(node.parent().row()), deviceName);
}

void TForm1::showDeviceFromFile(const QString &unitFile, const QString &deviceName, WhenGone whenGone)
{
    // Until this device is read whole, the page shows no device that a save
    // could go to: the grid may still hold another device's rows.
    shownDevice.reset();
    // The record and the alarm limits come from one reading of the unit file.
    const DeviceReading device = UnitFile(unitFile).readDevice(deviceName);
    if (device.deviceDatas().isEmpty()) {
        if (whenGone == WhenGone::ListIndexError)
            throw std::out_of_range("List index out of bounds (2)");
        emptyDeviceSettingsPage();
        throw std::runtime_error(
            QStringLiteral("\"%1\" is no longer in %2: another program has renamed or removed it")
                .arg(deviceName, UnitFile::shownFileName(unitFile))
                .toStdString());
    }
    showDevice(device);
    // A change made outside since the history last recorded the device is
    // recorded now, before any save that may follow.
    history->noticeDevice(UnitFile::shownUnitName(unitFile), *shownDevice);
}

void TForm1::showDevice(const DeviceReading &device)
{
    shownDevice.reset();
    const QStringList &record = device.deviceDatas();
    // Record: sensorID, DeviceName, Type, CaptionInterval, AlarmModes.
    const QString type = record.value(2);
    CaptionLabel::setCaption(ui->LabelDeviceType, type);
    ui->EditDeviceCaptureInterval->setText(record.value(3));
    QStringList limits;
    if (type == cameraType) {
        HideAlarmLimitsStringGrid();
    } else {
        ShowAlarmLimitsStringGrid();
        // The limits of the record's own device: a twin of its name must not
        // lend it its count.
        limits = device.shownAlarmLimits();
        PutAlarmLimitToStringGrid(limits);
    }
    shownDevice = device.shownDevice(limits);
    markRoutes();
}

void TForm1::emptyDeviceSettingsPage()
{
    for (QLabel *label : {ui->LabelDeviceSettingsUnitName, ui->LabelDeviceSettingsDeviceName, ui->LabelDeviceType})
        CaptionLabel::setCaption(label, QString());
    ui->EditDeviceCaptureInterval->clear();
    ClearStringGrid(ui->StringGridDeviceAlarmLimits);
}

void TForm1::ShowAlarmLimitsStringGrid()
{
    for (QWidget *control : {static_cast<QWidget *>(ui->StringGridDeviceAlarmLimits),
                             static_cast<QWidget *>(ui->ButtonSaveDeviceSettings),
                             static_cast<QWidget *>(ui->Button3), static_cast<QWidget *>(ui->Label8)})
        control->setVisible(true);
}

void TForm1::HideAlarmLimitsStringGrid()
{
    for (QWidget *control : {static_cast<QWidget *>(ui->StringGridDeviceAlarmLimits),
                             static_cast<QWidget *>(ui->ButtonSaveDeviceSettings),
                             static_cast<QWidget *>(ui->Button3), static_cast<QWidget *>(ui->Label8)})
        control->setVisible(false);
}

void TForm1::PutAlarmLimitToStringGrid(const QStringList &limits)
{
    StringGrid *grid = ui->StringGridDeviceAlarmLimits;
    ClearStringGrid(grid);
    const RecordDefinition &definition = RecordDefinition::alarmLimit();
    const RecordGrid records(grid, definition);
    const int fields = int(definition.fieldCount());
    const int count = int(limits.size() / fields);
    grid->setGridRowCount(rowsToShow(count, alarmLimitGridRows, true));
    for (int n = 0; n < count; ++n)
        records.putRecord(n, limits.mid(n * fields, fields));
}

void TForm1::ClearStringGrid(StringGrid *grid)
{
    grid->clearDataRows();
    grid->setGridRowCount(alarmLimitGridRows);
}

QStringList TForm1::GetValuesFromStringGrid(const StringGrid *grid, int row) const
{
    QStringList values;
    for (int column = 0; column < grid->columnCount(); ++column)
        values << grid->cell(column, row);
    return values;
}

QStringList TForm1::alarmLimitRowsToSave() const
{
    // Every row whose "Priority" holds text, in row order; a row without one
    // is left out, never the rows below it.
    StringGrid *grid = ui->StringGridDeviceAlarmLimits;
    const RecordGrid records(grid, RecordDefinition::alarmLimit());
    QStringList values;
    for (int row = 1; row < grid->gridRowCount(); ++row)
        if (!records.field(row, 0).isEmpty())
            values << records.record(row);
    return values;
}

void TForm1::ButtonSaveDeviceSettingsClick()
{
    if (!shownDevice)
        throw std::runtime_error("Nothing was saved: no device is shown whole. Click a device in the tree first");
    QStringList values = alarmLimitRowsToSave();
    // Records 0, 1, ... in row order; AlarmModes is their number.
    values << QString::number(values.size() / RecordDefinition::alarmLimit().fieldCount());
    const QString interval = ui->EditDeviceCaptureInterval->text();
    const ShownDevice device = *shownDevice;
    const UnitFile unit(device.unitFile);
    ConsoleHistory::SaveKind kind = ConsoleHistory::SaveKind::DeviceSave;
    const BeforeReplacing recordStarting = [this](const SavedFile &saved) { history->saveStarting(saved); };
    PageSave<DeviceReading> save = unit.saveShownDevice(device, values, interval, ConflictCheck::Check, recordStarting);
    if (save.result == SaveResult::Conflict) {
        const QString change = QStringLiteral("\"%1\" in %2").arg(device.deviceName, UnitFile::shownFileName(unit.fileName()));
        const auto overwrite = [&] {
            save = unit.saveShownDevice(device, values, interval, ConflictCheck::Overwrite, recordStarting);
            kind = ConsoleHistory::SaveKind::Overwrite;
        };
        if (!askToOverwrite(change, overwrite))
            return;
    }
    // The page shows what the file now holds, not what was typed; the
    // history records that, where the save reached the file.
    const QString unitName = UnitFile::shownUnitName(device.unitFile);
    try {
        if (save.written)
            showDevice(*save.written);
        else
            showDeviceFromFile(device.unitFile, device.deviceName, WhenGone::EmptyThePage);
    } catch (...) {
        if (save.written) // saved all the same: recorded without the page's state
            history->recordDeviceSave(kind, save.file, unitName, device.unitFile, device.deviceName, nullptr);
        throw;
    }
    // The page's own marks came with it; the installation's are checked from
    // the bytes written, once the history holds the save (the check tells rows
    // the save removed by it), also where its entry could not be written.
    const auto refresh = qScopeGuard([&] {
        refreshCheckWindow({device.unitFile, false, save.file.written ? save.file.path : QString(),
                            save.file.written ? save.file.after : QByteArray()});
    });
    if (save.written)
        recordSave([&] {
            return history->recordDeviceSave(kind, save.file, unitName, device.unitFile, device.deviceName,
                                             &*shownDevice);
        });
}

void TForm1::recordSave(const std::function<std::optional<QString>()> &record)
{
    if (const std::optional<QString> failure = record())
        throw std::runtime_error(failure->toStdString());
}

// Another program changed what a save was to write since the page showed it.
// The operator chooses: overwrite it, or show the file. Returns whether the
// page is to be shown from the file; false (Cancel) writes nothing and keeps
// the edits.
bool TForm1::askToOverwrite(const QString &change, const std::function<void()> &overwrite)
{
    return askBeforeSaving(QStringLiteral("Another program has changed %1 since this page showed it. Overwrite "
                                          "that change with the values on this page, or show what the file now "
                                          "holds (the edits on this page are then lost)?")
                               .arg(change),
                           overwrite);
}

// The question of askToOverwrite, in the words given.
bool TForm1::askBeforeSaving(const QString &question, const std::function<void()> &overwrite)
{
    const std::optional<int> choice =
        QuestionBox::ask(this, question, {QStringLiteral("Overwrite"), QStringLiteral("Show")});
    if (!choice)
        return false;
    if (*choice == 0)
        overwrite();
    return true;
}

void TForm1::Button3Click()
{
    if (!shownDevice)
        return;
    showDeviceFromFile(shownDevice->unitFile, shownDevice->deviceName);
}

// ---- Alarm unit configuration page

void TForm1::ShowPriorities()
{
    StringGrid *grid = ui->StringGridPriorities;
    const AlarmUnitFiles files;
    const qint32 count = files.numberOfPriorities();
    RecordGrid(grid, RecordDefinition::priority()).writeHeaderRow();
    grid->setGridRowCount(rowsToShow(count, priorityGridRows, false));
    // One reading for every record: a reading per record grew with the square of their number.
    const QList<QStringList> records = files.priorities(count);
    for (qint32 n = 0; n < records.size(); ++n)
        PutValuesToStringGridTarget(grid, RecordDefinition::priority().inColumnOrder(records[n]), n);
}

void TForm1::ShowAlarmTargets()
{
    StringGrid *grid = ui->StringGridAlarmTarget;
    RecordGrid(grid, RecordDefinition::alarmTarget()).writeHeaderRow();
    shownTargets.reset(); // until the targets are read whole
    AlarmTargetsReading targets;
    try {
        const AlarmUnitFiles files;
        targets = files.readAlarmTargets(files.numberOfAlarmTargets());
    } catch (const FileNotFoundError &) {
        // An absent file holds no targets: the page shows none, and "Save"
        // creates the file.
        showAlarmTargetsRead(AlarmTargetsReading());
        throw;
    }
    showAlarmTargetsRead(std::move(targets));
    history->noticeAlarmTargets(*shownTargets);
}

// The grid shows what the file holds and nothing else: rows beyond its
// targets are emptied, typed text included.
void TForm1::showAlarmTargetsRead(AlarmTargetsReading targets)
{
    StringGrid *grid = ui->StringGridAlarmTarget;
    const QList<QStringList> &records = targets.records;
    grid->clearDataRows();
    grid->setGridRowCount(rowsToShow(int(records.size()), alarmTargetGridRows, true));
    for (qint32 n = 0; n < records.size(); ++n)
        PutValuesToStringGridTarget(grid, RecordDefinition::alarmTarget().inColumnOrder(records[n]), n);
    shownTargets = std::move(targets);
}

void TForm1::PutValuesToStringGridTarget(StringGrid *grid, const QStringList &values, int n)
{
    for (int column = 0; column < values.size(); ++column)
        grid->setCell(column, n + 1, values[column]);
}

void TForm1::ButtonAlarmUnitConfSaveClick()
{
    // Rows typed over a grid that does not show the file would replace
    // targets that the operator has never seen.
    if (!shownTargets)
        throw std::runtime_error("Nothing was saved: the alarm targets have not been read from their file. Click "
                                 "\"Cancel\" to read them");
    const StringGrid *grid = ui->StringGridAlarmTarget;
    QList<QStringList> rows;
    for (int row = 1; row < grid->gridRowCount(); ++row)
        rows << RecordDefinition::alarmTarget().inRecordOrder(GetValuesFromStringGrid(grid, row));
    // Rows without a target number are left as the file has them.
    const AlarmUnitFiles files;
    ConsoleHistory::SaveKind kind = ConsoleHistory::SaveKind::AlarmTargetsSave;
    const BeforeReplacing recordStarting = [this](const SavedFile &saved) { history->saveStarting(saved); };
    PageSave<AlarmTargetsReading> save =
        files.saveShownAlarmTargets(rows, *shownTargets, ConflictCheck::Check, recordStarting);
    if (save.result != SaveResult::Saved) {
        const auto overwrite = [&] {
            save = files.saveShownAlarmTargets(rows, *shownTargets, ConflictCheck::Overwrite, recordStarting);
            kind = ConsoleHistory::SaveKind::Overwrite;
        };
        const bool answered = save.result == SaveResult::FileRemoved
            ? askBeforeSaving(QStringLiteral("Another program has removed the alarm target file since this page "
                                             "showed it. Overwrite that removal by creating the file again with the "
                                             "values on this page, or show that no targets are left (the edits on "
                                             "this page are then lost)?"),
                              overwrite)
            : askToOverwrite(QStringLiteral("the alarm targets"), overwrite);
        if (!answered)
            return;
        if (!save.written) {
            ShowAlarmTargets();
            return;
        }
    }
    // What the page now shows of the file is what this save left in it.
    shownTargets = std::move(save.written);
    markRoutes();
    const auto refresh = qScopeGuard([&] {
        refreshCheckWindow({QString(), true, save.file.written ? save.file.path : QString(), save.file.after});
    });
    if (!save.file.path.isEmpty())
        recordSave([&] { return history->recordAlarmTargetsSave(kind, save.file, *shownTargets); });
}

void TForm1::ButtonAlarmUntiConfCancelClick()
{
    ShowAlarmTargets();
}

// ---- Change history

void TForm1::HistoryClick()
{
    if (!FormHistory)
        FormHistory = std::make_unique<HistoryWindow>([this](const HistoryEntry &entry) { showEntryValues(entry); });
    FormHistory->read(history->folder());
    FormHistory->show();
    FormHistory->raise();
    FormHistory->activateWindow();
}

// "Show these values": the entry's old values on the page of its device or
// of the alarm targets, not saved. The page keeps what it read as what it
// showed, so that a save writes every key that this changes.
void TForm1::showEntryValues(const HistoryEntry &entry)
{
    if (entry.isAlarmTargetsEntry()) {
        ShowAlarmTargets(); // records a change made outside since, as "Cancel" does
        const EntryRestore::TargetPage page = history->restoreTargets(entry, *shownTargets);
        StringGrid *grid = ui->StringGridAlarmTarget;
        grid->setGridRowCount(rowsToShow(int(page.rows.size()), alarmTargetGridRows, true));
        for (qint32 n = 0; n < page.rows.size(); ++n)
            PutValuesToStringGridTarget(grid, RecordDefinition::alarmTarget().inColumnOrder(page.rows[n]), n);
        setTabShown(ui->TabSheet5, true);
        ui->PageControl1->setCurrentWidget(ui->TabSheet5);
        showRestoredNote(ui->TabSheet5, entry, unwritableRowsNote(page.rowsWithoutNumber));
        return;
    }
    const QString unitFile = ConsoleHistory::unitFileOf(entry);
    const QString unitName = UnitFile::shownUnitName(unitFile);
    CaptionLabel::setCaption(ui->LabelDeviceSettingsDeviceName, entry.deviceName);
    CaptionLabel::setCaption(ui->LabelDeviceSettingsUnitName, unitName);
    showDeviceFromFile(unitFile, entry.deviceName, WhenGone::EmptyThePage);
    const EntryRestore::DevicePage page = history->restoreDevice(entry, *shownDevice);
    ui->EditDeviceCaptureInterval->setText(page.interval);
    if (ui->StringGridDeviceAlarmLimits->isVisibleTo(ui->TabSheet2))
        PutAlarmLimitToStringGrid(page.limitRows.isEmpty() ? QStringList() : [&] {
            QStringList flat;
            for (const QStringList &row : page.limitRows)
                flat << row;
            return flat;
        }());
    for (QWidget *sheet : {ui->TabSheet1, ui->TabSheet2, ui->TabSheet4})
        setTabShown(sheet, true);
    setTabShown(ui->TabSheet5, false);
    ui->PageControl1->setCurrentWidget(ui->TabSheet2);
    showRestoredNote(ui->TabSheet2, entry);
}

// Rows that "Show these values" fills but "Save" cannot write, said on the page.
QString TForm1::unwritableRowsNote(const QList<qsizetype> &rows)
{
    if (rows.isEmpty())
        return QString();
    QStringList numbers;
    for (const qsizetype row : rows)
        numbers << QString::number(row);
    return rows.size() == 1
        ? QStringLiteral("Row %1 shows what it holds now: before the change it had no target number, without which "
                         "\"Save\" cannot write it")
              .arg(numbers.first())
        : QStringLiteral("Rows %1 show what they hold now: before the change they had no target number, without "
                         "which \"Save\" cannot write them")
              .arg(numbers.join(QStringLiteral(", ")));
}

void TForm1::showRestoredNote(QWidget *page, const HistoryEntry &entry, const QString &unwritable)
{
    if (!restoredNote) {
        restoredNote = new QLabel;
        restoredNote->setObjectName(QStringLiteral("RestoredNote"));
        restoredNote->setTextFormat(Qt::PlainText); // it names the entry's operator and host
        restoredNote->setStyleSheet(QStringLiteral("background: #fff3c4; padding: 2px;"));
        qApp->installEventFilter(this);
    }
    restoredNote->setParent(page);
    QString text = QStringLiteral("Values before the change of %1 by %2@%3 (not saved)")
                       .arg(withOffset(entry.time).toString(Qt::ISODate), entry.operatorName, entry.host);
    if (!unwritable.isEmpty())
        text += QStringLiteral(".\n") + unwritable + u'.';
    restoredNote->setText(text);
    restoredNote->adjustSize();
    restoredNote->move(8, page->height() - restoredNote->height() - 4);
    restoredNote->show();
    restoredNote->raise();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // The note goes with the next click in this window.
    if (event->type() == QEvent::MouseButtonPress && restoredNote && restoredNote->isVisible()) {
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this)
            restoredNote->hide();
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Log search page

void TForm1::ComboBoxSurveillanceUnitsSelect()
{
    PutDevicesToComboBox();
}

void TForm1::PutDevicesToComboBox()
{
    const QStringList deviceNames = GetSubNodeNames(unitFileOfSelector());
    QComboBox *devices = ui->ComboBoxDevices;
    devices->clear();
    devices->addItems(deviceNames);
    devices->setCurrentIndex(-1);
    devices->setEditText(namePart(deviceNames.value(0)));
}

// The unit file that the unit selector names: the listing entry of its item
// where its text is one, else the file of a unit of that name.
QString TForm1::unitFileOfSelector() const
{
    const QComboBox *units = ui->ComboBoxSurveillanceUnits;
    const QString text = units->currentText();
    int item = units->currentIndex();
    if (item < 0 || units->itemText(item) != text)
        item = units->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return item >= 0 && item < unitFiles.size() ? unitFiles[item] : UnitFile::ofUnit(text).fileName();
}
