// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// Makes saves through the store on ./kelvora in its working directory, for the
// tests that stop a save from outside: by a kill, or by a full disk.
//
//   store_writer serve            for each line "cycle" on its input, forks a writer
//                                 that prints "writing PID", then cycles through the
//                                 known states for ever, printing "." after each
//                                 save and its entry in ./kelvora-history; when the writer has ended, prints "killed"
//                                 (by SIGKILL) or "ended STATUS" on a line of its own
//   store_writer save WHAT STATE [LIMIT]
//                                 makes one save (WHAT: settings, interval or target)
//                                 and its entry in ./kelvora-history, as serve does;
//                                 prints a refused save's message and exits with 1
//                                 (a write error) or 3 (any other error of the store),
//                                 or the entry's failure and exits with 4.
//                                 With LIMIT, no file may grow beyond LIMIT bytes, so a
//                                 write past it fails as on a full disk: RLIMIT_FSIZE,
//                                 which holds for root and in a container alike, with
//                                 SIGXFSZ ignored so that write() fails with EFBIG. A
//                                 tracer of the writer keeps writing its own files.
//
// The writers are forked from this small program, which starts no threads, so a
// new one is there in a moment, also under the sanitizers.

#include "KnownSaveStates.h"

#include "history/FileChanges.h"
#include "history/HistoryWriter.h"
#include "store/ConfigFileNames.h"
#include "store/ConfigPath.h"
#include "store/GUIControl.h"
#include "store/RegularFileReader.h"
#include "store/StoreError.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kHistoryFolder = QStringLiteral("kelvora-history");

// Unbuffered, so that all that a killed writer printed has reached the pipe
// and nothing is printed twice after a fork.
void print(const QByteArray &text)
{
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(STDOUT_FILENO, text.constData() + done, size_t(text.size() - done));
        if (written <= 0)
            return;
        done += written;
    }
}

// The file that a save writes, below ./kelvora, as the store finds it: the
// alarm target file in any letter case, and created as the store writes it.
QString savedFile(KnownSaveStates::Kind kind)
{
    if (kind != KnownSaveStates::Kind::AlarmTarget)
        return QString(ConfigFileNames::kUnitDirectory) + u'/' + ConfigFileNames::unitFile(KnownSaveStates::kUnitName);
    const std::optional<QString> found = ConfigPath::find(
        {ConfigFileNames::kConfigDirectory, ConfigFileNames::kAlarmTargetFileRead}, ConfigPath::CaseRule::AnyCaseAlike);
    const QString root = QStringLiteral("./") + ConfigPath::kRootName + u'/';
    return found && found->startsWith(root) ? found->mid(root.size())
                                            : QString(ConfigFileNames::kConfigDirectory) + u'/'
            + ConfigFileNames::kAlarmTargetFileWritten;
}

// Makes one save and appends its entry to the history, as the console records
// a save: once the file is replaced, and only where the save succeeded (a
// refused one throws). Returns why the entry could not be written, or nothing.
std::optional<QString> saveAndRecord(const TGUIControl &control, HistoryWriter &history, KnownSaveStates::Save save)
{
    const auto content = [&] { return RegularFileReader::read(QStringLiteral("kelvora/") + savedFile(save.kind)); };
    const std::optional<QByteArray> before = content();
    KnownSaveStates::make(control, save);
    HistoryEntry entry;
    entry.time = QDateTime::currentDateTime();
    entry.file = savedFile(save.kind);
    FileChanges(before, content().value_or(QByteArray())).fill(entry);
    return history.append(entry);
}

[[noreturn]] void cycle()
{
    print("writing " + QByteArray::number(::getpid()) + '\n');
    const TGUIControl control;
    HistoryWriter history(kHistoryFolder);
    try {
        for (qint64 n = 0;; ++n) {
            if (const std::optional<QString> failure = saveAndRecord(control, history, KnownSaveStates::cycleSave(n))) {
                print(failure->toUtf8());
                ::_exit(1);
            }
            print(".");
        }
    } catch (const StoreError &error) {
        print(error.message().toUtf8());
    }
    ::_exit(1);
}

int serve()
{
    char command[64];
    while (std::fgets(command, sizeof command, stdin)) {
        if (std::strcmp(command, "cycle\n") != 0)
            return 2;
        const pid_t writer = ::fork();
        if (writer < 0)
            return 1;
        if (writer == 0)
            cycle();
        int status = 0;
        if (::waitpid(writer, &status, 0) != writer)
            return 1;
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        print(killed ? QByteArray("\nkilled\n") : "\nended " + QByteArray::number(status) + '\n');
    }
    return 0;
}

std::optional<KnownSaveStates::Save> saveNamed(const char *what, const char *state)
{
    using Kind = KnownSaveStates::Kind;
    const int number = std::atoi(state);
    if (std::strcmp(what, "settings") == 0)
        return KnownSaveStates::Save{Kind::DeviceSettings, number};
    if (std::strcmp(what, "interval") == 0)
        return KnownSaveStates::Save{Kind::CaptionInterval, number};
    if (std::strcmp(what, "target") == 0)
        return KnownSaveStates::Save{Kind::AlarmTarget, number};
    return std::nullopt;
}

bool limitFileSize(const char *limit)
{
    char *end = nullptr;
    const long long bytes = std::strtoll(limit, &end, 10);
    if (*limit == '\0' || *end != '\0' || bytes < 0)
        return false;
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{rlim_t(bytes), rlim_t(bytes)};
    return ::setrlimit(RLIMIT_FSIZE, &size) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "serve") == 0)
        return serve();
    const std::optional<KnownSaveStates::Save> one = (argc == 4 || argc == 5) && std::strcmp(argv[1], "save") == 0
        ? saveNamed(argv[2], argv[3])
        : std::nullopt;
    if (!one || (argc == 5 && !limitFileSize(argv[4]))) {
        std::fputs("usage: store_writer serve | store_writer save settings|interval|target STATE [LIMIT]\n", stderr);
        return 2;
    }
    try {
        HistoryWriter history(kHistoryFolder);
        if (const std::optional<QString> failure = saveAndRecord(TGUIControl(), history, *one)) {
            print(failure->toUtf8());
            return 4;
        }
        return 0;
    } catch (const WriteError &error) {
        print(error.message().toUtf8());
        return 1;
    } catch (const StoreError &error) {
        print(error.message().toUtf8());
        return 3;
    }
}
