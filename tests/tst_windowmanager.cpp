// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The windows' outer geometry under a real window manager, whose frame is
// known only some time after a window is shown. The test starts its own X
// server (Xvfb, on a free display) and openbox, and runs the windows on the
// xcb platform in a child process of itself; the operator's moves and resizes
// are drags of the frame through the window manager, made with xdotool.
#include "support/DemoConsole.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

namespace {
constexpr auto childVariable = "KELVORA_UNDER_WINDOW_MANAGER";
constexpr int waitMs = 20000; // a machine under load frames a window slowly

// Runs a program to its end; false when it could not run or failed.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(waitMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A drag with the left button from one screen point to another, as the
// operator's hand on the mouse makes it.
void drag(const QPoint &from, const QPoint &to)
{
    const auto point = [](const QPoint &p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    QVERIFY(run("xdotool", QStringList{"mousemove", "--sync"} + point(from) + QStringList{"mousedown", "1"}));
    // Several steps: the window manager follows the pointer's motion.
    for (int step = 1; step <= 4; ++step)
        QVERIFY(run("xdotool", QStringList{"mousemove", "--sync"} + point(from + (to - from) * step / 4)));
    QVERIFY(run("xdotool", {"mouseup", "1"}));
}
}

// Runs in the child, on the X server that the parent started.
class TestUnderWindowManager : public QObject {
    Q_OBJECT
private slots:
    void outerGeometry_data();
    void outerGeometry();
};

void TestUnderWindowManager::outerGeometry_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QRect>("outer");
    QTest::newRow("main window") << "Form1" << QRect(43, 121, 1045, 761);
    QTest::newRow("About window") << "FormAbout" << QRect(233, 234, 194, 92);
}

void TestUnderWindowManager::outerGeometry()
{
    QFETCH(QString, window);
    QFETCH(QRect, outer);
    DemoConsole demo;
    ConsoleWindow &console = *demo.console;
    QWidget *shown = console.form.get();
    QAction *aboutItem = console.find<QMenu>("About1")->actions().first();
    const auto showAgain = [&] {
        if (window == "FormAbout")
            aboutItem->trigger();
        else
            shown->show();
    };
    if (window == "FormAbout") {
        shown = console.about();
        showAgain();
    }

    // The frame is the window manager's; its outer rectangle is the layout's.
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QTRY_VERIFY_WITH_TIMEOUT(shown->frameGeometry().size() != shown->geometry().size(), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(shown->frameGeometry(), outer, waitMs);

    // The operator drags the title bar, then the frame's bottom right corner.
    const QPoint titleBar(shown->frameGeometry().left() + 60,
                          (shown->frameGeometry().top() + shown->geometry().top()) / 2);
    drag(titleBar, titleBar + QPoint(60, 40));
    const QRect moved = outer.translated(60, 40);
    QTRY_COMPARE_WITH_TIMEOUT(shown->frameGeometry(), moved, waitMs);
    const QPoint corner = moved.bottomRight() - QPoint(1, 1);
    drag(corner, corner + QPoint(30, 20));
    const QRect resized = moved.adjusted(0, 0, 30, 20);
    QTRY_COMPARE_WITH_TIMEOUT(shown->frameGeometry(), resized, waitMs);

    // Closed and shown again, it keeps what the operator made of it.
    shown->close();
    QTRY_VERIFY_WITH_TIMEOUT(!shown->isVisible(), waitMs);
    showAgain();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QTRY_VERIFY_WITH_TIMEOUT(shown->frameGeometry().size() != shown->geometry().size(), waitMs);
    QVERIFY(QTest::qWaitForWindowActive(shown));
    QCOMPARE(shown->frameGeometry(), resized);
    QVERIFY(demo.box.texts.isEmpty());
}

// Runs under CTest: starts the X server and the window manager, and the child.
class TestWindowManager : public QObject {
    Q_OBJECT
private slots:
    void underOpenbox();
    void cleanup();

private:
    // The window manager's own settings and log, not the user's; it goes once
    // the window manager has ended.
    QTemporaryDir home;
    QProcess server;
    QProcess windowManager;
};

void TestWindowManager::underOpenbox()
{
    for (const char *program : {"Xvfb", "openbox", "xdotool"})
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP(qPrintable(QString("%1 is missing; scripts/install-deps installs it").arg(program)));

    // Should the test itself be killed, the X server and the window manager
    // end with it, and the server removes its lock file and socket in /tmp.
    for (QProcess *process : {&server, &windowManager})
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Xvfb picks a free display and writes its number to its output.
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    QVERIFY(server.waitForStarted(waitMs));
    QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine() || server.state() != QProcess::Running, waitMs);
    const QString display = ":" + QString::fromLatin1(server.readLine()).trimmed();
    QVERIFY2(display.size() > 1, "Xvfb did not start");

    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("XDG_CONFIG_HOME", home.path());
    environment.insert("XDG_CACHE_HOME", home.path()); // its log
    environment.remove("XAUTHORITY");
    const QString ready = home.filePath("ready");
    windowManager.setProcessEnvironment(environment);
    windowManager.start("openbox", {"--sm-disable", "--startup", "touch " + ready});
    QVERIFY(windowManager.waitForStarted(waitMs));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), waitMs);

    QProcess child;
    environment.insert(childVariable, "1");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // Under LeakSanitizer: the xcb platform's D-Bus connection keeps memory
    // for the life of the process, which is no leak of ours.
    const QString suppressions = QStringLiteral("suppressions=" KELVORA_SOURCE_DIR "/tests/leak-suppressions.txt");
    const QString leakOptions = environment.value("LSAN_OPTIONS");
    environment.insert("LSAN_OPTIONS", leakOptions.isEmpty() ? suppressions : leakOptions + u':' + suppressions);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(10 * waitMs));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

void TestWindowManager::cleanup()
{
    for (QProcess *process : {&windowManager, &server}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(waitMs))
            process->kill();
        process->waitForFinished(waitMs);
    }
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(childVariable)) {
        QApplication application(argc, argv);
        TestUnderWindowManager test;
        return QTest::qExec(&test, argc, argv);
    }
    QCoreApplication application(argc, argv);
    TestWindowManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowmanager.moc"
