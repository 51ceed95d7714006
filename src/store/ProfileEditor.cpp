// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/ProfileEditor.h"

#include "store/StoreError.h"
#include "store/TextEncoding.h"

namespace {

constexpr QByteArrayView kLineEnd = "\r\n";

bool endsWithLineBreak(const QByteArray &bytes)
{
    return bytes.endsWith('\n') || bytes.endsWith('\r');
}

// True when the text's last line (before its line end) is empty.
bool endsWithBlankLine(const QByteArray &bytes, qsizetype contentBegin)
{
    qsizetype end = bytes.size();
    if (bytes.endsWith("\r\n"))
        end -= 2;
    else if (endsWithLineBreak(bytes))
        end -= 1;
    return end <= contentBegin || bytes[end - 1] == '\n' || bytes[end - 1] == '\r';
}

} // namespace

ProfileEditor::ProfileEditor(const ProfileFile &profile, QString name)
    : file(profile), fileName(std::move(name))
{
}

QByteArray ProfileEditor::encoded(QStringView text) const
{
    if (text.contains(u'\r') || text.contains(u'\n')) {
        throw WriteError(QStringLiteral("Unable to write to %1: a value cannot hold a line break")
                             .arg(fileName));
    }
    // The file's character set need not be decided for ASCII, which saves a
    // pass over the whole file.
    if (TextEncoding::isAscii(text))
        return text.toLatin1();
    std::optional<QByteArray> bytes = file.encoding().encode(text);
    if (!bytes) {
        throw WriteError(QStringLiteral("Unable to write to %1: the file's character set cannot hold \"%2\"")
                             .arg(fileName, text.toString()));
    }
    return *bytes;
}

void ProfileEditor::addOrReplace(std::vector<PendingKey> &keys, PendingKey key)
{
    for (PendingKey &pending : keys) {
        if (pending.foldedKey == key.foldedKey) {
            pending.value = std::move(key.value); // the first write named the key
            return;
        }
    }
    keys.push_back(std::move(key));
}

void ProfileEditor::setValue(QStringView section, QStringView key, QStringView value)
{
    // Such a key line would read as another key or as a section line.
    if (key.contains(u'=') || key.trimmed().startsWith(u'[')) {
        throw WriteError(QStringLiteral("Unable to write to %1: \"%2\" cannot be a key name")
                             .arg(fileName, key.toString()));
    }
    const QByteArray sectionBytes = encoded(section);
    const QByteArray keyBytes = encoded(key);
    QByteArray valueBytes = encoded(value);
    PendingKey pending{ProfileFile::foldedName(key), keyBytes, valueBytes};

    if (const ProfileFile::Section *existing = file.findSection(section)) {
        if (const auto entry = file.findEntry(*existing, key)) {
            replacements[entry->valueBegin] = Replacement{entry->valueEnd, std::move(valueBytes)};
            return;
        }
        const ProfileFile::InsertionPoint point = file.insertionPoint(*existing);
        Insertion &insertion = insertions[point.offset];
        insertion.lineBreakFirst = point.needsLineBreak;
        addOrReplace(insertion.keys, std::move(pending));
        return;
    }
    const QByteArray foldedSection = ProfileFile::foldedName(section);
    for (NewSection &added : newSections) {
        if (added.foldedName == foldedSection) {
            addOrReplace(added.keys, std::move(pending));
            return;
        }
    }
    newSections.push_back(NewSection{foldedSection, '[' + sectionBytes + ']', {std::move(pending)}});
}

bool ProfileEditor::hasChanges() const
{
    return !replacements.empty() || !insertions.empty() || !newSections.empty();
}

QByteArray ProfileEditor::result() const
{
    if (!file.isDecodable())
        throw WriteError(QStringLiteral("Unable to write to %1: %2").arg(fileName, ProfileFile::undecodableReason()));
    const QByteArray &old = file.bytes();
    QByteArray out;
    out.reserve(old.size() + 4096);
    qsizetype copied = 0;
    auto replacement = replacements.cbegin();
    auto insertion = insertions.cbegin();
    // Both maps are ordered by offset. They share one only when the file's last
    // line has no line end and its value is empty: that value is replaced
    // before the new keys go on their own lines after it.
    while (replacement != replacements.cend() || insertion != insertions.cend()) {
        const bool replaceNext = insertion == insertions.cend()
            || (replacement != replacements.cend() && replacement->first <= insertion->first);
        if (replaceNext) {
            out.append(old.constData() + copied, replacement->first - copied);
            out.append(replacement->second.value);
            copied = replacement->second.end;
            ++replacement;
        } else {
            out.append(old.constData() + copied, insertion->first - copied);
            if (insertion->second.lineBreakFirst)
                out.append(kLineEnd);
            for (const PendingKey &key : insertion->second.keys)
                out.append(key.key).append('=').append(key.value).append(kLineEnd);
            copied = insertion->first;
            ++insertion;
        }
    }
    out.append(old.constData() + copied, old.size() - copied);
    appendNewSections(out);
    if (const TextEncoding encoding = file.encoding(); encoding.isUtf16())
        return encoding.fileForm(out);
    refuseCharacterSetChange(out);
    return out;
}

ProfileFile ProfileEditor::parsedResult(const QByteArray &result) const
{
    // A UTF-16 file is parsed in another form than its bytes.
    if (TextEncoding::ofUtf16Mark(result) || !hasChanges())
        return ProfileFile(result);
    const qsizetype oldSize = file.bytes().size();
    qsizetype begin = oldSize;
    qsizetype end = 0;
    if (!replacements.empty()) {
        begin = std::min(begin, replacements.cbegin()->first);
        end = std::max(end, replacements.crbegin()->second.end);
    }
    if (!insertions.empty()) {
        begin = std::min(begin, insertions.cbegin()->first);
        end = std::max(end, insertions.crbegin()->first);
    }
    if (!newSections.empty())
        end = oldSize;
    return file.spliced(result, begin, end);
}

void ProfileEditor::refuseCharacterSetChange(const QByteArray &out) const
{
    // A Windows-1252 file whose last non-UTF-8 byte goes would read as UTF-8
    // next time, and its other non-ASCII characters would change.
    if (file.encoding().kind() != TextEncoding::Kind::Windows1252)
        return;
    const QByteArrayView body = QByteArrayView(out).sliced(file.contentBegin());
    const bool nonAscii = std::any_of(body.begin(), body.end(), [](char c) { return (c & 0x80) != 0; });
    if (nonAscii && body.isValidUtf8()) {
        throw WriteError(QStringLiteral("Unable to write to %1: the change would alter how the file's other "
                                        "characters read").arg(fileName));
    }
}

void ProfileEditor::appendNewSections(QByteArray &out) const
{
    for (const NewSection &section : newSections) {
        if (out.size() > file.contentBegin()) {
            if (!endsWithLineBreak(out))
                out.append(kLineEnd);
            // A blank line between sections, as the files are written by hand.
            if (!endsWithBlankLine(out, file.contentBegin()))
                out.append(kLineEnd);
        }
        out.append(section.header).append(kLineEnd);
        for (const PendingKey &key : section.keys)
            out.append(key.key).append('=').append(key.value).append(kLineEnd);
    }
}
