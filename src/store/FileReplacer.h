#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's content as a whole: the new bytes go to a temporary file,
// which is flushed to disk and then renamed over the file, so a crash leaves
// the old or the new content and nothing between. The temporary file is made
// beside the file, so that the rename stays within one directory of one file
// system and the directory that must be writable is the file's own; it is
// named by TemporaryFileName and locked until renamed, and the temporary files
// that crashed writers left there are removed first (StaleTemporaryFiles). The
// file keeps its permissions and owner; a file whose write permission bits are
// all clear is refused, even for a user who could write it. A link is followed
// and stays a link.
class FileReplacer {
public:
    // Throws WriteError naming the file.
    void replace(const QString &path, const QByteArray &bytes) const;
};
