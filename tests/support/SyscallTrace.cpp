// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "SyscallTrace.h"

#include <QHash>

#include <optional>

namespace {

// Where the top-level text of a call's printout ends at the given character,
// skipping strings, descriptor paths and nested brackets.
class Scanner {
public:
    explicit Scanner(const QByteArray &text) : text(text) {}

    // The index of the first top-level occurrence of what at or after from, or -1.
    qsizetype find(const QByteArray &what, qsizetype from = 0) const
    {
        int depth = 0;
        for (qsizetype i = from; i < text.size(); ++i) {
            const char c = text[i];
            if (depth == 0 && text.sliced(i).startsWith(what))
                return i;
            if (c == '"' || c == '<') {
                i = closing(i);
                continue;
            }
            depth += (c == '(' || c == '[' || c == '{') ? 1 : (c == ')' || c == ']' || c == '}') ? -1 : 0;
        }
        return -1;
    }

private:
    // The index of the quote or '>' that closes the one at open.
    qsizetype closing(qsizetype open) const
    {
        const char end = text[open] == '"' ? '"' : '>';
        for (qsizetype i = open + 1; i < text.size(); ++i) {
            if (text[i] == '\\')
                ++i;
            else if (text[i] == end)
                return i;
        }
        return text.size();
    }

    const QByteArray &text;
};

QList<QByteArray> splitArguments(const QByteArray &text)
{
    QList<QByteArray> arguments;
    const Scanner scanner(text);
    qsizetype begin = 0;
    while (begin < text.size()) {
        qsizetype comma = scanner.find(", ", begin);
        if (comma < 0)
            comma = text.size();
        arguments << text.sliced(begin, comma - begin).trimmed();
        begin = comma + 2;
    }
    return arguments;
}

// One finished call: "name(arguments) = result", where strace pads a short
// call with blanks before the "=".
std::optional<SyscallTrace::Call> parseCall(int pid, const QByteArray &text)
{
    const qsizetype open = text.indexOf('(');
    if (open <= 0)
        return std::nullopt;
    const Scanner scanner(text);
    const qsizetype close = scanner.find(")", open + 1);
    if (close < 0)
        return std::nullopt;
    const QByteArray result = text.sliced(close + 1).trimmed();
    if (!result.startsWith("= "))
        return std::nullopt;
    SyscallTrace::Call call;
    call.pid = pid;
    call.name = text.first(open);
    call.arguments = splitArguments(text.sliced(open + 1, close - open - 1));
    call.result = result.sliced(2).trimmed();
    return call;
}

QByteArray unescape(QByteArrayView text)
{
    QByteArray bytes;
    bytes.reserve(text.size() / 4 + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            bytes += text[i];
            continue;
        }
        const char kind = text[++i];
        if (kind == 'x' && i + 2 < text.size()) {
            bytes += char(text.sliced(i + 1, 2).toByteArray().toInt(nullptr, 16));
            i += 2;
        } else if (kind >= '0' && kind <= '7') {
            qsizetype end = i;
            while (end < text.size() && end < i + 3 && text[end] >= '0' && text[end] <= '7')
                ++end;
            bytes += char(text.sliced(i, end - i).toByteArray().toInt(nullptr, 8));
            i = end - 1;
        } else {
            static const QHash<char, char> named = {{'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'f', '\f'}};
            bytes += named.value(kind, kind);
        }
    }
    return bytes;
}

// The text between the first open and the last close, unescaped.
QByteArray unescapedBetween(const QByteArray &printed, char open, char close)
{
    const qsizetype begin = printed.indexOf(open);
    const qsizetype end = printed.lastIndexOf(close);
    if (begin < 0 || end <= begin)
        return {};
    return unescape(QByteArrayView(printed).sliced(begin + 1, end - begin - 1));
}

} // namespace

qint64 SyscallTrace::Call::returned() const
{
    return number(result);
}

QStringList SyscallTrace::tracer(const QString &output)
{
    // -f: the children too; -y: paths of descriptors; -xx: every byte of a
    // string in hex; -s: strings whole; -qq: no notes on attaching and exits.
    return {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"),
            QStringLiteral("-xx"), QStringLiteral("-s"), QStringLiteral("67108864"), QStringLiteral("-o"), output,
            QStringLiteral("--")};
}

QList<SyscallTrace::Call> SyscallTrace::parse(const QByteArray &text)
{
    QList<Call> calls;
    QHash<int, QByteArray> unfinished; // by pid: a call that another process's calls interrupted
    for (QByteArray line : text.split('\n')) {
        int pid = 0;
        if (const qsizetype space = line.indexOf(' '); space > 0) {
            bool isPid = false;
            pid = line.first(space).toInt(&isPid);
            if (isPid)
                line = line.sliced(space + 1).trimmed(); // strace pads pids to five places
            else
                pid = 0;
        }
        if (line.endsWith("<unfinished ...>")) {
            unfinished[pid] = line.chopped(int(qstrlen("<unfinished ...>")));
            continue;
        }
        if (line.startsWith("<... ")) {
            const qsizetype resumed = line.indexOf(" resumed>");
            if (resumed < 0)
                continue;
            line = unfinished.take(pid) + line.sliced(resumed + 9);
        }
        if (const std::optional<Call> call = parseCall(pid, line))
            calls << *call;
    }
    return calls;
}

QByteArray SyscallTrace::string(const QByteArray &printed)
{
    return unescapedBetween(printed, '"', '"');
}

QByteArray SyscallTrace::descriptorPath(const QByteArray &printed)
{
    return unescapedBetween(printed, '<', '>');
}

qint64 SyscallTrace::number(const QByteArray &printed)
{
    qsizetype end = 0;
    while (end < printed.size() && (printed[end] == '-' || (printed[end] >= '0' && printed[end] <= '9')))
        ++end;
    bool ok = false;
    const qint64 value = printed.first(end).toLongLong(&ok);
    return ok ? value : 0;
}
