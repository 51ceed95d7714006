// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "text/PrintableText.h"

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
    // DEL is 0x7f; C1 codes are U+0080..U+009F, in UTF-8 0xc2 0x80..0x9f.
    const auto raw = [&](qsizetype i) {
        const uchar c = uchar(json[i]);
        return c == 0x7f || (c == 0xc2 && i + 1 < json.size() && uchar(json[i + 1]) >= 0x80 && uchar(json[i + 1]) <= 0x9f);
    };
    qsizetype i = 0;
    while (i < json.size() && !raw(i))
        ++i;
    if (i == json.size())
        return json;
    QByteArray out = json.first(i);
    out.reserve(json.size() + 12);
    for (; i < json.size(); ++i) {
        if (!raw(i)) {
            out += json[i];
            continue;
        }
        const uint code = uchar(json[i]) == 0x7f ? 0x7f : uchar(json[++i]);
        out += "\\u00" + QByteArray::number(code, 16).rightJustified(2, '0');
    }
    return out;
}
