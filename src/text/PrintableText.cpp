// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "text/PrintableText.h"

#include <cstring>

namespace {

bool needsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

} // namespace

QString PrintableText::forTerminal(QStringView text)
{
    qsizetype first = 0;
    while (first < text.size() && !needsEscape(text[first].unicode()))
        ++first;
    if (first == text.size())
        return text.toString();
    QString out = text.first(first).toString();
    out.reserve(text.size() + 8);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!needsEscape(c)) {
            out += QChar(c);
            continue;
        }
        switch (c) {
        case u'\n':
            out += QLatin1StringView("\\n");
            break;
        case u'\r':
            out += QLatin1StringView("\\r");
            break;
        case u'\t':
            out += QLatin1StringView("\\t");
            break;
        default:
            out += c < 0x100 ? QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'))
                             : QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

QByteArray PrintableText::jsonWithoutRawControls(const QByteArray &json)
{
    // DEL is 0x7f; C1 codes are U+0080..U+009F, in UTF-8 0xc2 0x80..0x9f; a
    // tab or carriage return between the tokens is a blank to JSON.
    const auto raw = [&](qsizetype i) {
        const uchar c = uchar(json[i]);
        return c == 0x7f || c == '\t' || c == '\r'
            || (c == 0xc2 && i + 1 < json.size() && uchar(json[i + 1]) >= 0x80 && uchar(json[i + 1]) <= 0x9f);
    };
    // Most lines hold none of them: a few quick searches tell, where a test
    // of each byte would take longer than all the rest of a listing.
    const auto holds = [&](char c) { return std::memchr(json.constData(), c, size_t(json.size())) != nullptr; };
    if (!holds('\x7f') && !holds('\xc2') && !holds('\t') && !holds('\r'))
        return json;
    QByteArray out;
    out.reserve(json.size() + 12);
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (!raw(i)) {
            out += c;
            if (inString && c == '\\' && i + 1 < json.size())
                out += json[++i]; // an escape's second character
            else if (c == '"')
                inString = !inString;
            continue;
        }
        if (!inString && (c == '\t' || c == '\r')) {
            out += ' ';
            continue;
        }
        const uint code = uchar(c) == 0xc2 ? uchar(json[++i]) : uchar(c);
        out += "\\u00" + QByteArray::number(code, 16).rightJustified(2, '0');
    }
    return out;
}
