// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/StaleTemporaryFiles.h"

#include "store/TemporaryFileName.h"

bool StaleTemporaryFiles::isStale(const QString &name, bool regularWithOneName, qint64 modified, qint64 now)
{
    return regularWithOneName && TemporaryFileName::isWriteFile(name)
        && now - modified >= qint64(kUntouchedMinutes) * 60;
}
