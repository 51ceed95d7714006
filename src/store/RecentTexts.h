#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstring>

// The texts last made of a few distinct stored values, to be shared where the
// same value is read again: a scan over every device reads the same few types
// and intervals thousands of times, and a shared string costs no allocation.
// The values are views into one reading of a file, which must outlive this.
class RecentTexts {
public:
    template <typename Make>
    QString text(QByteArrayView raw, Make make)
    {
        for (const Kept &kept : recent) {
            if (kept.raw.data() && kept.raw.size() == raw.size()
                && std::memcmp(kept.raw.data(), raw.data(), size_t(raw.size())) == 0)
                return kept.text;
        }
        Kept &replaced = recent[next];
        next = (next + 1) % recent.size();
        replaced = Kept{raw, make()};
        return replaced.text;
    }

private:
    struct Kept {
        QByteArrayView raw;
        QString text;
    };
    std::array<Kept, 8> recent;
    size_t next = 0;
};
