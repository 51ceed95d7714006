// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "report/ReportFile.h"

#include "store/ConfigPath.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <windows.h>

namespace {

QString reason(DWORD error)
{
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString message = text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("error %1").arg(error);
    LocalFree(text);
    return message;
}

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
}

// The folder's final path, links resolved, compared without regard to
// letter case as the file system compares names.
bool insideRoot(const QString &folder)
{
    const std::optional<QString> root = ConfigPath::findEntry(QStringLiteral("."), ConfigPath::kRootName);
    if (!root)
        return false;
    const QString rootPath = QFileInfo(*root).canonicalFilePath();
    const QString folderPath = QFileInfo(folder).canonicalFilePath();
    if (rootPath.isEmpty() || folderPath.isEmpty())
        return !rootPath.isEmpty();
    return folderPath.compare(rootPath, Qt::CaseInsensitive) == 0
        || folderPath.startsWith(rootPath + u'/', Qt::CaseInsensitive);
}

bool writeAll(HANDLE file, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        if (!WriteFile(file, bytes.constData() + done, chunk, &written, nullptr))
            return false;
        done += written;
    }
    return FlushFileBuffers(file);
}

} // namespace

std::optional<QString> ReportFile::refusal(const QString &path)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (info.fileName().isEmpty() || info.fileName() == u"." || info.fileName() == u"..")
        return QStringLiteral("%1 names no file").arg(shown);
    if (!QFileInfo(info.absolutePath()).isDir())
        return QStringLiteral("the folder of %1 is not there").arg(shown);
    if (insideRoot(info.absolutePath()))
        return QStringLiteral("%1 lies inside the configuration root kelvora: a file there would be taken for part "
                              "of the installation; write the report elsewhere")
            .arg(shown);
    return std::nullopt;
}

void ReportFile::write(const QString &path, const QByteArray &bytes, Existing existing)
{
    const QString shown = QDir::toNativeSeparators(path);
    const auto fail = [&](const QString &why) {
        throw ReportFileError(QStringLiteral("Unable to write the report to %1: %2").arg(shown, why));
    };
    if (const std::optional<QString> refused = refusal(path))
        throw ReportFileError(QStringLiteral("Unable to write the report: %1").arg(*refused));
    const QFileInfo info(path);
    QString target = info.absoluteFilePath();
    if (existing == Existing::Replace) {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        target = info.absolutePath() + QStringLiteral("/.kelvora-report-");
        for (int i = 0; i < 6; ++i)
            target += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof(letters) - 1))]);
    }
    // CREATE_NEW never opens a file that is there; a reparse point is not followed.
    HANDLE file = CreateFileW(native(target).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && existing == Existing::Refuse)
            fail(QStringLiteral("a file of that name is there already, and a report replaces none unless told to "
                                "(--force)"));
        fail(reason(error));
    }
    const bool written = writeAll(file, bytes);
    const DWORD writeError = GetLastError();
    CloseHandle(file);
    if (!written) {
        DeleteFileW(native(target).c_str());
        fail(reason(writeError));
    }
    if (existing == Existing::Replace
        && !MoveFileExW(native(target).c_str(), native(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(native(target).c_str());
        fail(reason(error));
    }
}
