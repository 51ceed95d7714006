#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A scratch working directory for one test: the configuration root ./kelvora
// below it, filled from the demo installation or file by file. The previous
// working directory comes back when it goes.
class ScratchInstallation {
public:
    // The directory is made below base, or below the system's temporary
    // directory when base is empty.
    explicit ScratchInstallation(const QString &base = QString());
    ~ScratchInstallation();
    ScratchInstallation(const ScratchInstallation &) = delete;
    ScratchInstallation &operator=(const ScratchInstallation &) = delete;

    // Copies the demo installation's ./kelvora tree.
    void copyDemo();
    // Writes a file below the working directory; "\n" in text becomes CR LF.
    void write(const QString &relativePath, const QByteArray &text);
    QByteArray read(const QString &relativePath) const;
    void remove(const QString &relativePath);
    QString path(const QString &relativePath = QString()) const;

private:
    QTemporaryDir dir;
    QString previous;
};
