#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The character set of one configuration file, decided from its bytes: valid
// UTF-8 is read as UTF-8, anything else as Windows-1252. The Windows-1252
// mapping is lossless (its five unassigned bytes map to the C1 controls of the
// same number), so text that is read and written back keeps its bytes.
class TextEncoding {
public:
    enum class Kind { Utf8, Windows1252 };

    explicit TextEncoding(Kind kind) : encodingKind(kind) {}
    static TextEncoding detect(QByteArrayView bytes);
    // ASCII text is written alike in every encoding here.
    static bool isAscii(QStringView text);

    Kind kind() const { return encodingKind; }
    QString decode(QByteArrayView bytes) const;
    // Empty when the text holds a character that this encoding cannot hold.
    std::optional<QByteArray> encode(QStringView text) const;

private:
    Kind encodingKind;
};
