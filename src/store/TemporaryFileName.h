#pragma once

#include <QLatin1StringView>
#include <QString>

// The names of the temporary files through which FileReplacer writes: a fixed
// prefix and six random letters or digits. A file of such a name holds no
// configuration: the unit listing leaves it out, and one that its writer left
// behind may be removed (StaleTemporaryFiles).
class TemporaryFileName {
public:
    static constexpr QLatin1StringView kPrefix{".kelvora-write-"};

    // The template for a QTemporaryFile in dir.
    static QString templateIn(const QString &dir);
    static bool isTemporary(const QString &name);
};
