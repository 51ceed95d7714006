#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// A scratch working directory holding ./kelvora with its two directories, for
// one store test. Files are written byte for byte, line ends included. The
// previous working directory comes back when it goes.
class StoreSandbox {
public:
    StoreSandbox() : previous(QDir::currentPath())
    {
        QDir::setCurrent(dir.path());
        QDir().mkpath(QStringLiteral("kelvora/surveillanceunits"));
        QDir().mkpath(QStringLiteral("kelvora/config"));
    }
    ~StoreSandbox() { QDir::setCurrent(previous); }
    StoreSandbox(const StoreSandbox &) = delete;
    StoreSandbox &operator=(const StoreSandbox &) = delete;

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
    }
    static void writeUnit(const QString &name, const QByteArray &bytes)
    {
        write(QStringLiteral("kelvora/surveillanceunits/") + name, bytes);
    }
    static QByteArray readUnit(const QString &name)
    {
        return read(QStringLiteral("kelvora/surveillanceunits/") + name);
    }
    static QStringList unitDirectory()
    {
        return QDir(QStringLiteral("kelvora/surveillanceunits"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString absolute(const QString &relative) const { return dir.filePath(relative); }

private:
    QString previous;
    QTemporaryDir dir;
};
