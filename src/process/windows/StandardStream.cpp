// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "process/StandardStream.h"

#include <QString>

#include <algorithm>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// The stream's handle; nothing where it has none (a program of the window
// subsystem started without streams).
HANDLE handleOf(std::FILE *stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle && GetConsoleMode(handle, &mode);
}

// The C library's streams go to a file or a pipe byte for byte, from the
// start: the history's listing writes through fwrite, which text mode would
// give a \r before each \n. A console keeps its own mode.
struct BinaryStreams {
    BinaryStreams()
    {
        for (std::FILE *stream : {stdout, stderr}) {
            const HANDLE handle = handleOf(stream);
            if (handle && !isConsole(handle))
                _setmode(_fileno(stream), _O_BINARY);
        }
    }
};

const BinaryStreams binaryStreams;

} // namespace

void StandardStream::write(std::FILE *stream, QByteArrayView utf8)
{
    // Whatever the C library holds goes first.
    std::fflush(stream);
    const HANDLE handle = handleOf(stream);
    if (!handle)
        return;
    if (isConsole(handle)) {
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
    static const bool outIsConsole = isConsole(handleOf(stdout));
    static const bool errIsConsole = isConsole(handleOf(stderr));
    const bool console = stream == stdout ? outIsConsole : stream == stderr ? errIsConsole : isConsole(handleOf(stream));
    if (console)
        write(stream, utf8);
    else
        std::fwrite(utf8.data(), 1, size_t(utf8.size()), stream);
}
