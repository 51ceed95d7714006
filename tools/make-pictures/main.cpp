// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// Writes the pictures of resources/: four camera stills, the moisture indicator, the
// sample camera picture and the program icon, with the icon's other sizes for the desktop's
// icon theme in resources/icons/. Deterministic: every run writes the same bytes.
#include "BitmapWriters.h"
#include "CameraLook.h"
#include "Emblem.h"
#include "JpegWriter.h"
#include "MoistureIndicator.h"
#include "Rooms.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>
#include <stdexcept>
#include <functional>

namespace {

constexpr QSize stillSize(320, 240);
constexpr QSize renderSize(960, 720); // three times over, scaled down like a lens would

struct CameraStill {
    QString fileName;
    std::function<QImage(QSize)> render;
    CameraLook look;
};

CameraLook lookFor(QString name, QString date, std::uint32_t seed, double red, double green, double blue)
{
    CameraLook look;
    look.red = red;
    look.green = green;
    look.blue = blue;
    look.seed = seed;
    look.dateLine = date;
    look.nameLine = name;
    return look;
}

void writeCameraStills(const QDir &output)
{
    const CameraStill stills[] = {
        {"camera1.bmp", renderHall, lookFor("CAM1 HALL", "2024-03-14 08:15:32", 11, 1.02, 1.0, 0.95)},
        {"camera2.bmp", renderOffice, lookFor("CAM2 ROOM 111", "2024-03-14 08:15:33", 22, 1.04, 1.0, 0.92)},
        {"camera3.bmp", renderServerRoom, lookFor("CAM3 SERVER ROOM", "2024-03-14 08:15:31", 33, 0.94, 1.0, 1.06)},
        {"camera4.bmp", renderStorage, lookFor("CAM4 STORAGE", "2024-03-14 08:15:34", 44, 1.0, 1.03, 0.9)},
    };
    for (const CameraStill &still : stills) {
        const QImage picture = developStill(still.render(renderSize), stillSize, still.look);
        writeBmp16(picture, output.filePath(still.fileName));
    }
}

void writeSampleCameraPicture(const QDir &output)
{
    CameraLook look;
    look.seed = 55;
    look.noise = 3.0;
    look.vignetting = 0.25;
    const QImage picture = developStill(renderCorridor({292, 400}), {73, 100}, look);
    writeJfifJpeg(picture, output.filePath("camera-sample.jpg"), 300, 3180);
}

// The icon is pixel art: enlarged, each pixel becomes a square block; halved, each block
// of four pixels is averaged. Sizes that are no such multiple would smear it, so the icon
// theme scales from the nearest of these instead.
void writeThemeIcons(const QImage &icon, const QDir &output)
{
    if (!output.mkpath(QStringLiteral("icons")))
        throw std::runtime_error("cannot make the folder icons");
    for (const int size : {16, 64, 128, 256}) {
        const Qt::TransformationMode mode = size < icon.width() ? Qt::SmoothTransformation : Qt::FastTransformation;
        const QString name = QStringLiteral("icons/kelvora-icon-%1.png").arg(size);
        if (!icon.scaled(size, size, Qt::IgnoreAspectRatio, mode).save(output.filePath(name), "PNG"))
            throw std::runtime_error("cannot write " + name.toStdString());
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Painting needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QDir output(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(MAKE_PICTURES_DEFAULT_OUTPUT));
    QTextStream err(stderr);
    if (!output.exists()) {
        err << "make-pictures: no directory " << output.path() << "\n";
        return 1;
    }
    try {
        writeCameraStills(output);
        writeBmp24(moistureIndicator(), output.filePath("moisture.bmp"));
        writeSampleCameraPicture(output);
        const EmblemPicture emblem = drawEmblem();
        writeIco4(emblem, output.filePath("kelvora.ico"));
        if (!emblem.toImage().save(output.filePath("kelvora-icon.png"), "PNG"))
            throw std::runtime_error("cannot write kelvora-icon.png");
        writeThemeIcons(emblem.toImage(), output);
    } catch (const std::exception &error) {
        err << "make-pictures: " << error.what() << "\n";
        return 1;
    }
    err << "make-pictures: wrote the pictures into " << QDir::cleanPath(output.absolutePath()) << "\n";
    return 0;
}
