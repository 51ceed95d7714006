// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "PictureBytes.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <array>

using namespace PictureBytes;

// The pictures in resources/ (written by tools/make-pictures), checked byte by byte: the
// window shows them through Qt's readers, but the formats themselves are fixed.
class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void cameraStillHeader_data();
    void cameraStillHeader();
    void cameraStillPixels_data();
    void cameraStillPixels();
    void cameraStillReadByQt_data();
    void cameraStillReadByQt();
    void cameraStillDateOverlayOnTop_data();
    void cameraStillDateOverlayOnTop();
    void cameraStillsDiffer_data();
    void cameraStillsDiffer();

    void moistureIndicatorHeader();
    void moistureIndicatorPixels();
    void moistureIndicatorReadByQt_data();
    void moistureIndicatorReadByQt();

    void sampleJpegHeader();
    void sampleJpegFrame();
    void sampleJpegDecodes();

    void iconDirectory();
    void iconBitmap();
    void iconReadByQtMatchesPng();
    void themeIconsScaleTheIcon_data();
    void themeIconsScaleTheIcon();
};

namespace {

constexpr int stillWidth = 320;
constexpr int stillHeight = 240;

QString resourcePath(const QString &name) { return QStringLiteral(KELVORA_SOURCE_DIR "/resources/") + name; }

QByteArray readResource(const QString &name)
{
    QFile file(resourcePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The 16-bit pixels of a camera still, row by row from the top.
QList<quint16> stillPixels(const QByteArray &bytes)
{
    const BitmapFile bmp = readBitmapFile(bytes);
    QList<quint16> pixels;
    pixels.reserve(stillWidth * stillHeight);
    for (int y = 0; y < stillHeight; ++y) {
        for (int x = 0; x < stillWidth; ++x)
            pixels.append(u16le(bytes, pixelAt(bmp, x, y)));
    }
    return pixels;
}

int red5(quint16 pixel) { return pixel >> 10 & 0x1f; }
int green5(quint16 pixel) { return pixel >> 5 & 0x1f; }
int blue5(quint16 pixel) { return pixel & 0x1f; }

// The camera overlay is light grey with a near-black shadow right and below each lit pixel.
bool isOverlayGlyphPixel(const QList<quint16> &pixels, int x, int y)
{
    const quint16 glyph = 29 << 10 | 29 << 5 | 29;
    const quint16 shadow = 2 << 10 | 2 << 5 | 2;
    const auto at = [&](int px, int py) { return pixels[py * stillWidth + px]; };
    return at(x, y) == glyph && (at(x + 1, y) == shadow || at(x, y + 1) == shadow);
}

int overlayPixelsIn(const QList<quint16> &pixels, int x0, int x1, int y0, int y1)
{
    int count = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x)
            count += isOverlayGlyphPixel(pixels, x, y) ? 1 : 0;
    }
    return count;
}

bool isExclamationMark(int x, int y)
{
    return x >= 8 && x <= 10 && ((y >= 5 && y <= 10) || (y >= 12 && y <= 14));
}

void addStillRows()
{
    QTest::addColumn<QString>("fileName");
    for (const char *name : {"camera1.bmp", "camera2.bmp", "camera3.bmp", "camera4.bmp"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

} // namespace

void TestPictures::cameraStillHeader_data() { addStillRows(); }

void TestPictures::cameraStillHeader()
{
    QFETCH(QString, fileName);
    const QByteArray bytes = readResource(fileName);
    QVERIFY2(bytes.size() > bitmapFileHeaderSize + bitmapInfoHeaderSize, qPrintable(resourcePath(fileName)));
    const BitmapFile bmp = readBitmapFile(bytes);
    QVERIFY(bmp.signature);
    QCOMPARE(bmp.declaredFileSize, quint32(bytes.size()));
    QCOMPARE(bmp.reserved, 0u);
    QCOMPARE(bmp.info.infoSize, quint32(bitmapInfoHeaderSize));
    QCOMPARE(bmp.info.width, stillWidth);
    QCOMPARE(bmp.info.height, stillHeight); // positive: rows stored bottom-up
    QCOMPARE(bmp.info.planes, quint16(1));
    QCOMPARE(bmp.info.bitsPerPixel, quint16(16));
    QCOMPARE(bmp.info.compression, 0u); // BI_RGB: 16 bits mean 5-5-5, no bit masks
    QCOMPARE(bmp.info.rowStride(), qsizetype(stillWidth * 2));
    QVERIFY(bmp.info.imageSize == 0 || bmp.info.imageSize == quint32(stillWidth * 2 * stillHeight));
    QVERIFY(bmp.pixelOffset >= bitmapFileHeaderSize + bitmapInfoHeaderSize);
    QCOMPARE(qsizetype(bmp.pixelOffset) + stillWidth * 2 * stillHeight, bytes.size());
}

void TestPictures::cameraStillPixels_data() { addStillRows(); }

// A still of a room, not a flat or synthetic fill: every pixel 5-5-5 with the top bit
// clear, many colours, no colour dominating, dark and bright parts.
void TestPictures::cameraStillPixels()
{
    QFETCH(QString, fileName);
    const QByteArray bytes = readResource(fileName);
    QCOMPARE(readBitmapFile(bytes).info.bitsPerPixel, quint16(16));
    const QList<quint16> pixels = stillPixels(bytes);

    QHash<quint16, int> counts;
    std::array<int, 32> luma{};
    for (const quint16 pixel : pixels) {
        QVERIFY2((pixel & 0x8000) == 0, "the top bit of a 5-5-5 pixel is 0");
        ++counts[pixel];
        ++luma[(red5(pixel) * 3 + green5(pixel) * 6 + blue5(pixel)) / 10];
    }
    QVERIFY2(counts.size() >= 400, qPrintable(QString("only %1 colours").arg(counts.size())));
    const int mostFrequent = *std::max_element(counts.cbegin(), counts.cend());
    QVERIFY2(mostFrequent < pixels.size() / 8, qPrintable(QString("one colour in %1 pixels").arg(mostFrequent)));

    int darkest = 0;
    while (luma[darkest] == 0)
        ++darkest;
    int brightest = 31;
    while (luma[brightest] == 0)
        --brightest;
    QVERIFY2(brightest - darkest >= 20, qPrintable(QString("luma only %1 to %2").arg(darkest).arg(brightest)));
}

void TestPictures::cameraStillReadByQt_data() { addStillRows(); }

// The window reads the stills with Qt: it must see the pixels that the bytes hold, rows
// bottom-up included.
void TestPictures::cameraStillReadByQt()
{
    QFETCH(QString, fileName);
    const QImage image(resourcePath(fileName));
    QCOMPARE(image.size(), QSize(stillWidth, stillHeight));
    const QList<quint16> pixels = stillPixels(readResource(fileName));
    QCOMPARE(pixels.size(), stillWidth * stillHeight);
    for (int y = 0; y < stillHeight; ++y) {
        for (int x = 0; x < stillWidth; ++x) {
            const quint16 pixel = pixels[y * stillWidth + x];
            const QRgb seen = image.pixel(x, y);
            const auto near = [](int eight, int five) { return qAbs(eight - five * 255 / 31) <= 8; };
            if (!near(qRed(seen), red5(pixel)) || !near(qGreen(seen), green5(pixel)) ||
                !near(qBlue(seen), blue5(pixel)))
                QFAIL(qPrintable(QString("pixel %1,%2 reads as %3").arg(x).arg(y).arg(seen, 8, 16)));
        }
    }
}

void TestPictures::cameraStillDateOverlayOnTop_data() { addStillRows(); }

// Like a room camera, each still carries its date and time at the top left and its name
// at the bottom left. The date line is the longer one: a still stored top-down would have
// it at the bottom.
void TestPictures::cameraStillDateOverlayOnTop()
{
    QFETCH(QString, fileName);
    const QList<quint16> pixels = stillPixels(readResource(fileName));
    QCOMPARE(pixels.size(), stillWidth * stillHeight);
    const int topBand = overlayPixelsIn(pixels, 0, 160, 0, 14);
    const int topBandEnd = overlayPixelsIn(pixels, 104, 160, 0, 14);
    const int bottomBandEnd = overlayPixelsIn(pixels, 104, 160, stillHeight - 15, stillHeight - 2);
    QVERIFY2(topBand >= 100, qPrintable(QString("%1 overlay pixels at the top").arg(topBand)));
    QVERIFY2(topBandEnd > 0, "the date line reaches past column 104");
    QCOMPARE(bottomBandEnd, 0);
}

void TestPictures::cameraStillsDiffer_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    for (int a = 1; a <= 4; ++a) {
        for (int b = a + 1; b <= 4; ++b) {
            QTest::addRow("camera%d-camera%d", a, b) << QString("camera%1.bmp").arg(a) << QString("camera%1.bmp").arg(b);
        }
    }
}

// Four different rooms: most pixels differ, and by much more than noise.
void TestPictures::cameraStillsDiffer()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QList<quint16> a = stillPixels(readResource(first));
    const QList<quint16> b = stillPixels(readResource(second));
    QCOMPARE(a.size(), b.size());
    int differentPixels = 0;
    qint64 totalDifference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const int difference = qAbs(red5(a[i]) - red5(b[i])) + qAbs(green5(a[i]) - green5(b[i])) +
                               qAbs(blue5(a[i]) - blue5(b[i]));
        differentPixels += difference > 0 ? 1 : 0;
        totalDifference += difference;
    }
    QVERIFY2(differentPixels > a.size() * 9 / 10, qPrintable(QString("%1 pixels differ").arg(differentPixels)));
    QVERIFY2(totalDifference > qint64(a.size()) * 6,
             qPrintable(QString("mean difference %1").arg(double(totalDifference) / a.size())));
}

void TestPictures::moistureIndicatorHeader()
{
    const QByteArray bytes = readResource("moisture.bmp");
    QVERIFY(bytes.size() > bitmapFileHeaderSize + bitmapInfoHeaderSize);
    const BitmapFile bmp = readBitmapFile(bytes);
    QVERIFY(bmp.signature);
    QCOMPARE(bmp.declaredFileSize, quint32(bytes.size()));
    QCOMPARE(bmp.info.width, 575);
    QCOMPARE(bmp.info.height, 419); // bottom-up
    QCOMPARE(bmp.info.planes, quint16(1));
    QCOMPARE(bmp.info.bitsPerPixel, quint16(24));
    QCOMPARE(bmp.info.compression, 0u);
    QCOMPARE(bmp.info.rowStride(), qsizetype(1728)); // 575 * 3 = 1725, padded to 4
    QCOMPARE(qsizetype(bmp.pixelOffset) + 1728 * 419, bytes.size());
}

// White everywhere except the exclamation mark, pixel for pixel (stored blue, green, red).
void TestPictures::moistureIndicatorPixels()
{
    const QByteArray bytes = readResource("moisture.bmp");
    const BitmapFile bmp = readBitmapFile(bytes);
    QCOMPARE(bmp.info.bitsPerPixel, quint16(24));
    QCOMPARE(qsizetype(bmp.pixelOffset) + bmp.info.rowStride() * bmp.info.height, bytes.size());
    int magentaPixels = 0;
    for (int y = 0; y < bmp.info.height; ++y) {
        for (int x = 0; x < bmp.info.width; ++x) {
            const qsizetype at = pixelAt(bmp, x, y);
            const std::array<int, 3> bgr = {u8(bytes, at), u8(bytes, at + 1), u8(bytes, at + 2)};
            const std::array<int, 3> expected =
                isExclamationMark(x, y) ? std::array<int, 3>{128, 0, 255} : std::array<int, 3>{255, 255, 255};
            if (bgr != expected)
                QFAIL(qPrintable(QString("pixel %1,%2 is B%3 G%4 R%5").arg(x).arg(y).arg(bgr[0]).arg(bgr[1]).arg(bgr[2])));
            magentaPixels += isExclamationMark(x, y) ? 1 : 0;
        }
    }
    QCOMPARE(magentaPixels, 3 * 6 + 3 * 3);
}

void TestPictures::moistureIndicatorReadByQt_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<bool>("magenta");
    QTest::newRow("bar, top left") << QPoint(8, 5) << true;
    QTest::newRow("bar, bottom right") << QPoint(10, 10) << true;
    QTest::newRow("dot, top left") << QPoint(8, 12) << true;
    QTest::newRow("dot, bottom right") << QPoint(10, 14) << true;
    QTest::newRow("above the bar") << QPoint(9, 4) << false;
    QTest::newRow("gap between bar and dot") << QPoint(9, 11) << false;
    QTest::newRow("below the dot") << QPoint(9, 15) << false;
    QTest::newRow("left of the bar") << QPoint(7, 7) << false;
    QTest::newRow("right of the bar") << QPoint(11, 7) << false;
    QTest::newRow("mirrored row of the bar") << QPoint(9, 418 - 7) << false;
    QTest::newRow("top left corner") << QPoint(0, 0) << false;
    QTest::newRow("edge of the shown 17 x 17") << QPoint(16, 16) << false;
    QTest::newRow("bottom right corner") << QPoint(574, 418) << false;
}

// The window shows the top-left 17 x 17 pixels as Qt reads them: the mark must stand
// there, the right way up.
void TestPictures::moistureIndicatorReadByQt()
{
    QFETCH(QPoint, pixel);
    QFETCH(bool, magenta);
    const QImage image(resourcePath("moisture.bmp"));
    QCOMPARE(image.size(), QSize(575, 419));
    QCOMPARE(QColor(image.pixel(pixel)), magenta ? QColor(255, 0, 128) : QColor(Qt::white));
}

void TestPictures::sampleJpegHeader()
{
    const QByteArray bytes = readResource("camera-sample.jpg");
    QVERIFY(bytes.size() > 20);
    QCOMPARE(u16be(bytes, 0), quint16(0xFFD8)); // SOI
    QCOMPARE(u16be(bytes, 2), quint16(0xFFE0)); // APP0 right after it
    QCOMPARE(u16be(bytes, 4), quint16(16));
    QCOMPARE(bytes.mid(6, 5), QByteArray("JFIF\0", 5));
    QCOMPARE(u8(bytes, 11), quint8(1)); // version 1.1
    QCOMPARE(u8(bytes, 12), quint8(1));
    QCOMPARE(u8(bytes, 13), quint8(1)); // density in dots per inch
    QCOMPARE(u16be(bytes, 14), quint16(300));
    QCOMPARE(u16be(bytes, 16), quint16(300));
    QCOMPARE(u16be(bytes, bytes.size() - 2), quint16(0xFFD9)); // EOI
    // A small picture of about 3 KB.
    QVERIFY2(bytes.size() >= 2000 && bytes.size() <= 5000, qPrintable(QString::number(bytes.size())));
}

// Walks the marker segments up to the scan: exactly one frame header, and it is baseline.
void TestPictures::sampleJpegFrame()
{
    const QByteArray bytes = readResource("camera-sample.jpg");
    QVERIFY(bytes.size() > 4);
    qsizetype at = 2;
    int frames = 0;
    bool scanFound = false;
    while (at + 4 <= bytes.size() && !scanFound) {
        QCOMPARE(u8(bytes, at), quint8(0xFF));
        const quint8 marker = u8(bytes, at + 1);
        const quint16 length = u16be(bytes, at + 2);
        QVERIFY(length >= 2 && at + 2 + length <= bytes.size());
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            ++frames;
            QCOMPARE(marker, quint8(0xC0)); // SOF0: baseline DCT
            QCOMPARE(u8(bytes, at + 4), quint8(8)); // sample precision
            QCOMPARE(u16be(bytes, at + 5), quint16(100)); // height
            QCOMPARE(u16be(bytes, at + 7), quint16(73)); // width
            QCOMPARE(u8(bytes, at + 9), quint8(3)); // components
            QCOMPARE(length, quint16(8 + 3 * 3));
        }
        scanFound = marker == 0xDA;
        at += 2 + length;
    }
    QVERIFY(scanFound);
    QCOMPARE(frames, 1);
}

void TestPictures::sampleJpegDecodes()
{
    const QImage image(resourcePath("camera-sample.jpg"));
    QCOMPARE(image.size(), QSize(73, 100));
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 300);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    }
    QVERIFY2(colours.size() >= 500, qPrintable(QString("only %1 colours").arg(colours.size())));
}

void TestPictures::iconDirectory()
{
    const QByteArray bytes = readResource("kelvora.ico");
    QVERIFY(bytes.size() >= 22);
    QCOMPARE(u16le(bytes, 0), quint16(0)); // reserved
    QCOMPARE(u16le(bytes, 2), quint16(1)); // icon
    QCOMPARE(u16le(bytes, 4), quint16(1)); // one image
    QCOMPARE(u8(bytes, 6), quint8(32));
    QCOMPARE(u8(bytes, 7), quint8(32));
    QCOMPARE(u8(bytes, 8), quint8(16)); // colours
    QCOMPARE(u16le(bytes, 10), quint16(1)); // planes
    QCOMPARE(u16le(bytes, 12), quint16(4)); // bits per pixel
    const quint32 imageBytes = u32le(bytes, 14);
    const quint32 imageOffset = u32le(bytes, 18);
    QCOMPARE(imageOffset, 22u);
    QCOMPARE(qsizetype(imageOffset) + imageBytes, bytes.size());
}

// The image is a bitmap of double height (colours, then the AND mask) with a 16-entry palette.
void TestPictures::iconBitmap()
{
    const QByteArray bytes = readResource("kelvora.ico");
    QVERIFY(bytes.size() >= 22 + 40);
    const BitmapHeader info = readInfoHeader(bytes, 22);
    QCOMPARE(info.infoSize, 40u);
    QCOMPARE(info.width, 32);
    QCOMPARE(info.height, 64);
    QCOMPARE(info.planes, quint16(1));
    QCOMPARE(info.bitsPerPixel, quint16(4));
    QCOMPARE(info.compression, 0u);
    QVERIFY(info.coloursUsed == 0 || info.coloursUsed == 16);
    const qsizetype colourRows = 22 + 40 + 16 * 4;
    const qsizetype maskRows = colourRows + 16 * 32;
    QCOMPARE(maskRows + 4 * 32, bytes.size());

    QSet<int> indices;
    int transparent = 0;
    for (int row = 0; row < 32; ++row) {
        for (int x = 0; x < 32; ++x) {
            const bool masked = u8(bytes, maskRows + row * 4 + x / 8) & (0x80 >> (x % 8));
            const int index = u8(bytes, colourRows + row * 16 + x / 2) >> (x % 2 ? 0 : 4) & 0x0f;
            transparent += masked ? 1 : 0;
            if (!masked)
                indices.insert(index);
        }
    }
    QVERIFY2(transparent > 0 && transparent < 32 * 32 / 2, qPrintable(QString::number(transparent)));
    QVERIFY2(indices.size() >= 5, "an emblem of several colours");
}

// Qt reads the .ico as the program icon's bitmap; the .png is the same picture.
void TestPictures::iconReadByQtMatchesPng()
{
    const QImage icon = QImage(resourcePath("kelvora.ico")).convertToFormat(QImage::Format_ARGB32);
    const QImage png = QImage(resourcePath("kelvora-icon.png")).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(png.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb a = icon.pixel(x, y);
            const QRgb b = png.pixel(x, y);
            const bool same = qAlpha(a) == qAlpha(b) && (qAlpha(a) == 0 || (a & 0xffffff) == (b & 0xffffff));
            if (!same)
                QFAIL(qPrintable(QString("pixel %1,%2: ico %3, png %4").arg(x).arg(y).arg(a, 8, 16).arg(b, 8, 16)));
        }
    }
}

void TestPictures::themeIconsScaleTheIcon_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 64, 128, 256})
        QTest::addRow("%d", size) << size;
}

// The desktop's icon theme gets the icon enlarged block for block, and halved by
// averaging: a stale or smeared size fails here.
void TestPictures::themeIconsScaleTheIcon()
{
    QFETCH(int, size);
    const QImage icon = QImage(resourcePath("kelvora-icon.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage scaled =
        QImage(resourcePath(QStringLiteral("icons/kelvora-icon-%1.png").arg(size))).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(scaled.size(), QSize(size, size));
    const QImage expected = size < icon.width()
        ? icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32)
        : QImage();
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb want = expected.isNull() ? icon.pixel(x * icon.width() / size, y * icon.height() / size)
                                                : expected.pixel(x, y);
            const QRgb got = scaled.pixel(x, y);
            const bool same = qAlpha(want) == qAlpha(got) && (qAlpha(want) == 0 || want == got);
            if (!same)
                QFAIL(qPrintable(QString("pixel %1,%2: want %3, got %4").arg(x).arg(y).arg(want, 8, 16).arg(got, 8, 16)));
        }
    }
}

QTEST_GUILESS_MAIN(TestPictures)
#include "tst_pictures.moc"
