#include "store/RecentParse.h"

std::shared_ptr<const ProfileFile> RecentParse::of(QByteArray bytes)
{
    // Comparing the bytes takes a small part of the time that parsing them does.
    if (!last || last->bytes() != bytes)
        last = std::make_shared<const ProfileFile>(std::move(bytes));
    return last;
}
