// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "process/StandardStream.h"

#include <QString>

#include <algorithm>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// The C library's streams go to a file or a pipe byte for byte, from the
// start: the history's listing writes through fwrite, which text mode would
// give a \r before each \n. A console keeps its own mode.
struct BinaryStreams {
    BinaryStreams()
    {
        for (std::FILE *stream : {stdout, stderr}) {
            DWORD mode = 0;
            const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
            if (handle != INVALID_HANDLE_VALUE && handle != nullptr && !GetConsoleMode(handle, &mode))
                _setmode(_fileno(stream), _O_BINARY);
        }
    }
};

const BinaryStreams binaryStreams;

bool isConsole(std::FILE *stream)
{
    DWORD mode = 0;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

} // namespace

void StandardStream::write(std::FILE *stream, QByteArrayView utf8)
{
    // Whatever the C library holds goes first.
    std::fflush(stream);
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    // A program of the window subsystem started without streams has none.
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        const QString text = QString::fromUtf8(utf8);
        for (qsizetype done = 0; done < text.size();) {
            DWORD written = 0;
            qsizetype chunk = std::min<qsizetype>(text.size() - done, 16 * 1024);
            if (chunk > 1 && text.at(done + chunk - 1).isHighSurrogate())
                --chunk; // a character is never cut in two
            if (!WriteConsoleW(handle, text.utf16() + done, DWORD(chunk), &written, nullptr) || written == 0)
                return;
            done += written;
        }
        return;
    }
    for (qsizetype done = 0; done < utf8.size();) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<qsizetype>(utf8.size() - done, 1 << 30));
        if (!WriteFile(handle, utf8.data() + done, chunk, &written, nullptr) || written == 0)
            return;
        done += written;
    }
}

void StandardStream::writePiece(std::FILE *stream, QByteArrayView utf8)
{
    // Asked once per stream: a program's streams do not change what they are.
    static const bool outIsConsole = isConsole(stdout);
    static const bool errIsConsole = isConsole(stderr);
    const bool console = stream == stdout ? outIsConsole : stream == stderr ? errIsConsole : isConsole(stream);
    if (console)
        write(stream, utf8);
    else
        std::fwrite(utf8.data(), 1, size_t(utf8.size()), stream);
}
