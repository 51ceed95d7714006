// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// A long session on the demo installation: ten thousand device clicks, each
// followed by "Save new settings" where the page offers it. Nothing may pile up:
// the heap in use after the session stays within a fixed bound of what it was
// once the console had settled, no error box appears, and since no value was
// changed every file keeps every byte and no file is left beside them.
// (The sanitizer build runs this too; LeakSanitizer checks the exit.)
#include "support/ConsoleWindow.h"
#include "support/ErrorBoxSpy.h"
#include "support/HeapInUse.h"
#include "support/ScratchInstallation.h"

#include <QDirIterator>
#include <QMap>
#include <QPushButton>


namespace {

constexpr int kClicks = 10'000;
constexpr int kSettled = 1'000;
// Far below what a leak of a grid row or a file's bytes per click would add
// up to over nine thousand clicks, far above the allocator's own noise.
constexpr std::size_t kGrowthBound = 512 * 1024;

QMap<QString, QByteArray> filesBelow(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files[path] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<directory>");
    }
    return files;
}

} // namespace

class TestLongSession : public QObject {
    Q_OBJECT
private slots:
    void clicksAndSavesKeepMemoryAndFiles();
};

void TestLongSession::clicksAndSavesKeepMemoryAndFiles()
{
    // In memory where the machine has it: every save syncs its file to disk.
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf, ScratchInstallation::Start::Nothing,
                                     QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QString());
    installation.copyDemo();
    const auto before = filesBelow(installation.path(QStringLiteral("kelvora")));
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    console.pages()->setCurrentIndex(1);

    QList<QModelIndex> devices;
    const QAbstractItemModel *nodes = console.tree()->model();
    for (int unit = 0; unit < nodes->rowCount(); ++unit) {
        const QModelIndex node = nodes->index(unit, 0);
        console.tree()->expand(node);
        for (int device = 0; device < nodes->rowCount(node); ++device)
            devices << nodes->index(device, 0, node);
    }
    QVERIFY(devices.size() >= 5);

    auto *save = console.find<QPushButton>("ButtonSaveDeviceSettings");
    std::size_t settledHeap = 0;
    int saves = 0;
    for (int click = 0; click < kClicks; ++click) {
        console.click(devices[click % devices.size()]);
        if (save->isVisible()) {
            QTest::mouseClick(save, Qt::LeftButton);
            ++saves;
        }
        // Between two clicks of the operator the event loop runs.
        QCoreApplication::processEvents();
        if (click + 1 == kSettled)
            settledHeap = heapInUse();
        if (!box.texts.isEmpty())
            QFAIL(qPrintable(QStringLiteral("click %1: %2").arg(click).arg(box.texts.first())));
    }
    const std::size_t finalHeap = heapInUse();
    const qint64 growth = qint64(finalHeap) - qint64(settledHeap);
    qInfo("%d clicks, %d saves; heap in use %zu bytes after %d clicks, %zu at the end (%+lld)", kClicks, saves,
          settledHeap, kSettled, finalHeap, qlonglong(growth));
    QVERIFY(saves > kClicks / 2);
    QVERIFY2(growth < qint64(kGrowthBound), qPrintable(QStringLiteral("the heap grew by %1 bytes").arg(growth)));
    const auto after = filesBelow(installation.path(QStringLiteral("kelvora")));
    QCOMPARE(after.keys(), before.keys());
    for (auto file = before.cbegin(); file != before.cend(); ++file)
        QVERIFY2(after.value(file.key()) == file.value(), qPrintable(file.key()));
}

QTEST_MAIN(TestLongSession)
#include "tst_longsession.moc"
