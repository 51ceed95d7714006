#include "store/TemporaryFileName.h"

#include <algorithm>

namespace {

constexpr qsizetype kRandomLength = 6;

} // namespace

QString TemporaryFileName::templateIn(const QString &dir)
{
    return dir + u'/' + kPrefix + QString(kRandomLength, u'X');
}

bool TemporaryFileName::isTemporary(const QString &name)
{
    if (name.size() != kPrefix.size() + kRandomLength || !name.startsWith(kPrefix))
        return false;
    const QStringView random = QStringView(name).sliced(kPrefix.size());
    return std::all_of(random.begin(), random.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
}
