#pragma once

#include <QString>

// Removes the temporary files that writers left in a directory when they died
// before renaming them (a crash, a kill, a power cut), so that they do not
// pile up. A live writer holds a lock on its temporary file until it has
// renamed it (FileReplacer), so a file of that naming that can be locked is
// stale. Only regular files with a single name are removed: nothing that is
// not unmistakably a dead writer's own temporary file.
class StaleTemporaryFiles {
public:
    static void removeIn(const QString &dir);
};
