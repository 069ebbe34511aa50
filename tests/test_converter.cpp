// The PNG/BMP converter: the built program end to end, and its BMP codec as a library.
#include "Bmp.h"
#include "Convert.h"
#include "Picture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>

using namespace TestSupport;

namespace {

// How a test bitmap is laid out; makeBmp writes it byte by byte, independently of our encoder.
struct BmpShape
{
    quint32 headerSize = 40;
    int bits = 24;
    quint32 compression = 0;  // 0 plain, 3 colour masks
    bool topDown = false;  // not expressible in a core header
};

// Writes the value little-endian, low byte first: 0x1234 at offset 2 puts 0x34 in byte 2 and 0x12
// in byte 3. The bytes at the offset must already exist in the array.
void put16(QByteArray &bytes, int at, quint32 value)
{
    bytes[at] = char(value & 0xff);
    bytes[at + 1] = char((value >> 8) & 0xff);
}

// Writes the value as two little-endian halves, low half first, so all four bytes come out
// little-endian: 54 becomes 0x36, 0, 0, 0.
void put32(QByteArray &bytes, int at, quint32 value)
{
    put16(bytes, at, value & 0xffff);
    put16(bytes, at + 2, value >> 16);
}

// Field offsets in the file, counted from its first byte.
enum Field { PixelOffset = 10, HeaderSize = 14, Width = 18, Height = 22, BitCount = 28, Compression = 30 };

// Takes the bytes by value and returns the changed copy, so each failure row can spoil one field
// of the same good bitmap. A size of 2 writes a 16-bit field such as BitCount; any other size
// writes 4 bytes.
QByteArray withField(QByteArray bytes, int at, quint32 value, int size = 4)
{
    size == 2 ? put16(bytes, at, value) : put32(bytes, at, value);
    return bytes;
}

// Masks for 32 bits: red in the lowest byte, so a reader that ignores the masks gets it wrong.
constexpr quint32 red32 = 0x000000ff, green32 = 0x0000ff00, blue32 = 0x00ff0000, alpha32 = 0xff000000;

// Builds the file from its parts: a palette for depths up to 8, masks after a 40-byte header, and
// pixel rows padded to four bytes. It then writes the info header and a 14-byte file header, whose
// total size and pixel offset are summed from those parts.
QByteArray makeBmp(const QImage &source, const BmpShape &shape)
{
    // After conversion, pixel() returns plain ARGB whatever format the source image had.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width(), height = image.height();
    // A 12-byte core header holds 16-bit sides and three-byte palette entries; other header sizes
    // use 32-bit fields and four-byte entries.
    const bool core = shape.headerSize == 12;
    const bool masked = shape.compression == 3;

    QList<QRgb> colours;
    QByteArray palette;
    // Distinct colours are gathered in first-seen order, and a colour's place in the list is its
    // pixel byte. Only the 8-bit case writes indices; the tests keep to eight pure colours, so
    // each index fits in a byte.
    if (shape.bits <= 8) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!colours.contains(image.pixel(x, y)))
                    colours.append(image.pixel(x, y));
        // Entries go blue, green, red, with a zero fourth byte unless the header is core: eight
        // colours take 24 bytes in a core palette and 32 in an info one.
        for (QRgb c : colours) {
            palette.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            if (!core)
                palette.append('\0');
        }
    }
    // Masks are stored after the header only for a 40-byte header with compression 3; headers of
    // 52 bytes or more carry them inside, at offset 40 onward.
    QByteArray masksAfterHeader;
    if (masked && shape.headerSize == 40) {
        masksAfterHeader = QByteArray(12, '\0');
        // At 32 bits the red-lowest masks are used; at 16 bits the 5-6-5 masks are used: red
        // 0xf800, green 0x07e0, blue 0x001f.
        const bool wide = shape.bits == 32;
        put32(masksAfterHeader, 0, wide ? red32 : 0xf800);
        put32(masksAfterHeader, 4, wide ? green32 : 0x07e0);
        put32(masksAfterHeader, 8, wide ? blue32 : 0x001f);
    }

    // Each row's bits are rounded up to a multiple of 32 and counted in bytes. Width 5 at 24 bits
    // gives (120 + 31) / 32 = 4 words, so 16 bytes: 15 of pixels and 1 of padding.
    const int stride = (width * shape.bits + 31) / 32 * 4;
    QByteArray pixels(stride * height, '\0');
    for (int row = 0; row < height; ++row) {
        // When top-down, row 0 of the file is the top of the picture. Otherwise a height of 3
        // writes picture rows 2, 1, 0 in that order.
        const int y = shape.topDown ? row : height - 1 - row;
        char *out = pixels.data() + row * stride;
        for (int x = 0; x < width; ++x) {
            const QRgb c = image.pixel(x, y);
            switch (shape.bits) {
            case 8: out[x] = char(colours.indexOf(c)); break;
            case 16: {
                // Masked 16 bits packs 5-6-5 to match the masks; plain 16 bits packs 5-5-5 with
                // the top bit clear. Pure red gives 31 << 11 = 0xf800 masked and 31 << 10 = 0x7c00
                // plain. Channels of 0 or 255 lose nothing to the shifts.
                const quint32 v = masked ? (qRed(c) >> 3) << 11 | (qGreen(c) >> 2) << 5 | qBlue(c) >> 3
                                         : (qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3;
                // The 16-bit value is stored little-endian.
                out[2 * x] = char(v & 0xff);
                out[2 * x + 1] = char(v >> 8);
                break;
            }
            case 24:
                // Plain 24-bit pixels are stored blue, green, red.
                out[3 * x] = char(qBlue(c)), out[3 * x + 1] = char(qGreen(c)), out[3 * x + 2] = char(qRed(c));
                break;
            case 32:
                // Bytes go red, green, blue, alpha, which is what red32, green32, blue32 and
                // alpha32 select in the little-endian word. A reader that assumes blue first swaps
                // red and blue here.
                if (masked) {
                    out[4 * x] = char(qRed(c)), out[4 * x + 1] = char(qGreen(c));
                    out[4 * x + 2] = char(qBlue(c)), out[4 * x + 3] = char(qAlpha(c));
                } else {
                    // The fourth byte is unused in a plain bitmap: fill it with something that is no alpha.
                    out[4 * x] = char(qBlue(c)), out[4 * x + 1] = char(qGreen(c));
                    out[4 * x + 2] = char(qRed(c)), out[4 * x + 3] = char(0x5a);
                }
                break;
            }
        }
    }

    // The header is zero-filled to its full size, so every field not set below stays zero,
    // including the later fields of a 108- or 124-byte header.
    QByteArray info(int(shape.headerSize), '\0');
    put32(info, 0, shape.headerSize);
    // The core header holds width, height, planes and bits as 16-bit values at offsets 4, 6, 8 and
    // 10.
    if (core) {
        put16(info, 4, width);
        put16(info, 6, height);
        put16(info, 8, 1);
        put16(info, 10, shape.bits);
    } else {
        put32(info, 4, width);
        // A negative height marks top-down. Height 3 top-down is stored as 0xfffffffd.
        put32(info, 8, quint32(shape.topDown ? -height : height));
        put16(info, 12, 1);
        put16(info, 14, shape.bits);
        put32(info, 16, shape.compression);
        // Offset 20 holds the pixel byte count, padding included; offset 32 holds the palette
        // entry count, which is zero above 8 bits.
        put32(info, 20, pixels.size());
        put32(info, 32, colours.size());
        // Masks inside the header go at 40, 44 and 48 for a header of 52 bytes or more, and the
        // alpha mask at 52 for 56 or more. The 108- and 124-byte rows therefore carry all four.
        if (masked && shape.headerSize >= 52) {
            put32(info, 40, red32);
            put32(info, 44, green32);
            put32(info, 48, blue32);
        }
        if (masked && shape.headerSize >= 56)
            put32(info, 52, alpha32);
    }
    // The file header is "BM", a 4-byte file size at offset 2, reserved bytes up to 9, and the
    // pixel offset at 10; the 12 zero bytes bring it to 14.
    QByteArray file("BM");
    file.append(QByteArray(12, '\0'));
    // For goodBmp: 14 + 40 + 0 + 0 = 54. Its 4 x 3 pixels at 24 bits take 3 rows of 12 bytes, so
    // the file size is 90.
    const int offset = 14 + info.size() + masksAfterHeader.size() + palette.size();
    put32(file, 2, offset + pixels.size());
    put32(file, PixelOffset, offset);
    return file + info + masksAfterHeader + palette + pixels;
}

// Eight pure colours: exact in every bit depth the tests write.
QImage primaries(int width, int height)
{
    // The cycle n runs through 0 to 7, and its three bits switch red, green and blue between 0 and
    // 255. Adding 3 * y shifts each row, so (1, 1) gets n = 4, which is blue.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int n = (x + 3 * y) % 8;
            image.setPixel(x, y, qRgb(n & 1 ? 255 : 0, n & 2 ? 255 : 0, n & 4 ? 255 : 0));
        }
    return image;
}

QImage toImage(const pngio::Image &picture)
{
    // The rgba bytes are row-major, four per pixel in R, G, B, A order. The offset (y * width + x)
    // * 4 is computed in size_t.
    QImage image(int(picture.width), int(picture.height), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const uint8_t *p = picture.rgba.data() + (size_t(y) * picture.width + x) * 4;
            image.setPixel(x, y, qRgba(p[0], p[1], p[2], p[3]));
        }
    return image;
}

pngio::Image fromImage(const QImage &source)
{
    // Does the reverse of toImage: four bytes per pixel, appended in row order, so width * height
    // * 4 bytes in all.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    pngio::Image picture;
    picture.width = image.width();
    picture.height = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            picture.rgba.insert(picture.rgba.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)),
                                                     uint8_t(qAlpha(c))});
        }
    return picture;
}

QImage decode(const QByteArray &bmp, const pngio::Limits &limits = {})
{
    // Hands the raw bytes straight to the BMP decoder, with default Limits unless others are
    // given.
    return toImage(pngbmp::decodeBmp(reinterpret_cast<const uint8_t *>(bmp.constData()), size_t(bmp.size()), limits));
}

// Returns the message of the pngio::Error that readPicture throws, or an empty string when the
// bytes decode. Exceptions of other types pass on to the caller.
QString decodeFailure(const QByteArray &bytes, const pngio::Limits &limits = {})
{
    try {
        pngbmp::readPicture(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), limits);
    } catch (const pngio::Error &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

RunResult convert(const QString &format, const QString &file)
{
    // Runs the built converter as "-out FORMAT FILE", the one command line form that the usage
    // rows do not break.
    return run(converterPath(), {QStringLiteral("-out"), format, file}, {}, 60000);
}

// The colour type byte of a PNG's header: 2 is RGB, 6 is RGBA.
int pngColourType(const QString &path)
{
    // Byte 25 follows the 8-byte signature and the header chunk's length, type, width, height and
    // bit depth. The result is -1 when the file has 26 bytes or fewer.
    const QByteArray bytes = readFile(path);
    return bytes.size() > 25 ? quint8(bytes[25]) : -1;
}

QImage loaded(const QString &path)
{
    // Converting to ARGB32 lets the comparisons ignore whatever format Qt chose when it read the
    // file.
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

// A valid 4 x 3 bitmap for the failure cases to spoil.
QByteArray goodBmp()
{
    // The default shape is a 40-byte header, 24 bits, no compression and bottom-up. That puts 54
    // bytes of headers before the pixels, an offset the failure rows and the size rows depend on.
    return makeBmp(primaries(4, 3), {});
}

}  // namespace

// Most slots run the built converter on files in a sandbox and check its output, messages and exit
// codes. encodedLayout through sizesRefusedBeforePixels call the codec library directly instead.
class TestConverter : public QObject
{
    Q_OBJECT

private slots:
    void outputNames_data();
    void outputNames();
    void bmpOutputOverWhite_data();
    void bmpOutputOverWhite();
    void roundTripKeepsOpaquePixels();
    void pamGivesThePngsBitmap();
    void pngOutputKeepsAlpha();
    void bmpInputs_data();
    void bmpInputs();
    void qtWrittenBmp_data();
    void qtWrittenBmp();
    void failures_data();
    void failures();
    void unwritableFolder();
    void usage_data();
    void usage();
    void encodedLayout();
    void codecRoundTrip();
    void maskedChannelsScale();
    void paletteIndexPastTable();
    void sizesRefusedBeforePixels_data();
    void sizesRefusedBeforePixels();
};

// Each row gives an input name, whether its content is written as a bitmap (otherwise as a PNG),
// the target format and the expected output name. Only text after the last full stop of the file
// name is replaced, folder dots are ignored, a name without a full stop gets the extension
// appended, and the content, not the extension, decides what is read.
void TestConverter::outputNames_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("inputIsBmp");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("output");

    QTest::newRow("png to bmp") << "holiday.png" << false << "bmp" << "holiday.bmp";
    QTest::newRow("bmp to png") << "canvas.bmp" << true << "png" << "canvas.png";
    QTest::newRow("dotted name") << "holiday.final.png" << false << "bmp" << "holiday.final.bmp";
    QTest::newRow("dotted folder") << "x.y/picture.png" << false << "bmp" << "x.y/picture.bmp";
    QTest::newRow("no full stop: appended") << "x.y/picture" << false << "bmp" << "x.y/picture.bmp";
    QTest::newRow("capital extension") << "SHOT.PNG" << false << "bmp" << "SHOT.bmp";
    QTest::newRow("ends in a full stop") << "end." << true << "png" << "end.png";
    QTest::newRow("content, not name: PNG named .bmp") << "wrong.bmp" << false << "png" << "wrong.png";
    QTest::newRow("content, not name: BMP named .png") << "wrong.png" << true << "bmp" << "wrong.bmp";
    QTest::newRow("blanks and quotes") << "my \"odd\" pic.png" << false << "bmp" << "my \"odd\" pic.bmp";
}

void TestConverter::outputNames()
{
    QFETCH(QString, input);
    QFETCH(bool, inputIsBmp);
    QFETCH(QString, format);
    QFETCH(QString, output);

    Sandbox box;
    const QImage picture = makePicture(7, 5, 2);
    const QString inputPath = box.path("work/" + input);
    // Creates work/ and any folder inside it, such as x.y, before the picture is saved there.
    QDir().mkpath(QFileInfo(inputPath).path());
    const QString folder = QFileInfo(inputPath).path();
    if (inputIsBmp)
        QVERIFY(writeFile(inputPath, makeBmp(picture, {})));
    else
        QVERIFY(picture.save(inputPath, "PNG"));

    const RunResult result = convert(format, inputPath);
    // Success means exit code 0 with nothing printed on either stream.
    QVERIFY2(result.finished && result.exitCode == 0, qPrintable(describe(result)));
    QVERIFY(result.err.isEmpty());
    QVERIFY(result.out.isEmpty());
    // The folder must hold exactly the input and the output, with nothing left behind; the
    // expected list is sorted for the comparison.
    QStringList expected{QFileInfo(input).fileName(), QFileInfo(output).fileName()};
    expected.sort();
    QCOMPARE(entriesOf(folder), expected);
    const QString outputPath = box.path("work/" + output);
    // The first two bytes show which format was written: "BM" for a bitmap, otherwise the opening
    // bytes of the PNG signature.
    QCOMPARE(readFile(outputPath).left(2), QByteArray(format == "bmp" ? "BM" : "\x89P"));
    const QString difference = firstDifference(loaded(outputPath), picture);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Each row pairs a fill colour with the opaque colour expected once the bitmap is written. Half
// black: 0 + 255 - 128 = 127.
void TestConverter::bmpOutputOverWhite_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QRgb>("expected");

    // Over white: c * a / 255 + 255 - a, rounded to nearest.
    QTest::newRow("opaque") << qRgba(200, 100, 50, 255) << qRgb(200, 100, 50);
    QTest::newRow("transparent") << qRgba(0, 0, 0, 0) << qRgb(255, 255, 255);
    QTest::newRow("transparent, colour kept under it") << qRgba(10, 200, 30, 0) << qRgb(255, 255, 255);
    QTest::newRow("half black") << qRgba(0, 0, 0, 128) << qRgb(127, 127, 127);
    QTest::newRow("half colour") << qRgba(200, 100, 50, 128) << qRgb(227, 177, 152);
    // 128 * 85 / 255 + 170 = 212.67: rounding, not truncation.
    QTest::newRow("rounds up") << qRgba(128, 20, 0, 85) << qRgb(213, 177, 170);
    // 10 * 254 / 255 = 9.96, plus 255 - 254 = 1, gives 10.96, which rounds to 11.
    QTest::newRow("nearly opaque") << qRgba(10, 20, 30, 254) << qRgb(11, 21, 31);
}

void TestConverter::bmpOutputOverWhite()
{
    QFETCH(QRgb, colour);
    QFETCH(QRgb, expected);

    Sandbox box;
    // Three pixels a row: nine bytes padded to twelve.
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(colour);
    QVERIFY(picture.save(box.path("pic.png"), "PNG"));

    const RunResult result = convert("bmp", box.path("pic.png"));
    QVERIFY2(result.finished && result.exitCode == 0, qPrintable(describe(result)));
    const QByteArray bmp = readFile(box.path("pic.bmp"));
    // The size is the 14-byte file header, the 40-byte info header and two 12-byte rows, with no
    // palette and no masks.
    QCOMPARE(bmp.size(), 14 + 40 + 2 * 12);
    // Reading only the low bytes is enough here, because the expected values are all under 256.
    QCOMPARE(quint8(bmp[HeaderSize]), quint8(40));
    QCOMPARE(quint8(bmp[BitCount]), quint8(24));
    QCOMPARE(quint8(bmp[Compression]), quint8(0));
    const QImage written(box.path("pic.bmp"));
    // Qt must see a bitmap without alpha: a transparent input still comes out opaque.
    QVERIFY(!written.hasAlphaChannel());
    QImage expectedPicture(3, 2, QImage::Format_ARGB32);
    expectedPicture.fill(expected);
    const QString difference = firstDifference(written, expectedPicture);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The decoder's PAM and its PNG of one picture hold the same pixels: the converter makes the same
// bitmap of either, byte for byte, whatever colour lies under transparent pixels.
void TestConverter::pamGivesThePngsBitmap()
{
    Sandbox box;
    QImage picture = makePicture(5, 3, 2, true);
    // A transparent pixel with colour under it and a half-transparent one: both must be flattened
    // the same way from either input.
    picture.setPixel(1, 1, qRgba(10, 200, 30, 0));
    picture.setPixel(2, 1, qRgba(200, 100, 50, 128));
    QVERIFY(picture.save(box.path("pic.png"), "PNG"));
    // A PAM header for 5 x 3 pixels with four channels of at most 255. The R, G, B, A bytes follow
    // in row order, taken from the same picture as the PNG.
    QByteArray pam = "P7\nWIDTH 5\nHEIGHT 3\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const QRgb p = picture.pixel(x, y);
            pam.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p))).append(char(qAlpha(p)));
        }
    QVERIFY(writeFile(box.path("raw.pam"), pam));

    // Both inputs sit in the same folder, so their outputs are pic.bmp and raw.bmp.
    for (const QString &file : {QStringLiteral("pic.png"), QStringLiteral("raw.pam")}) {
        const RunResult result = convert("bmp", box.path(file));
        QVERIFY2(result.finished && result.exitCode == 0, qPrintable(describe(result)));
    }
    const QByteArray fromPng = readFile(box.path("pic.bmp"));
    QVERIFY(!fromPng.isEmpty());
    // The two bitmaps must match byte for byte, not just in their decoded pixels.
    QCOMPARE(readFile(box.path("raw.bmp")), fromPng);
}

void TestConverter::roundTripKeepsOpaquePixels()
{
    Sandbox box;
    const QImage picture = makePicture(37, 23, 5);
    QVERIFY(picture.save(box.path("photo.png"), "PNG"));

    // PNG to bitmap, then bitmap back to PNG. The first PNG is removed so that the photo.png
    // checked below is the one the second run writes.
    RunResult result = convert("bmp", box.path("photo.png"));
    QVERIFY2(result.exitCode == 0, qPrintable(describe(result)));
    QVERIFY(QFile::remove(box.path("photo.png")));
    result = convert("png", box.path("photo.bmp"));
    QVERIFY2(result.exitCode == 0, qPrintable(describe(result)));

    const QString difference = firstDifference(loaded(box.path("photo.png")), picture);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Colour type 2: a PNG made from this 24-bit bitmap has no alpha channel.
    QCOMPARE(pngColourType(box.path("photo.png")), 2);
}

void TestConverter::pngOutputKeepsAlpha()
{
    Sandbox box;
    const QImage picture = makePicture(9, 4, 3, true);
    // The name has no full stop, so the converter must find the type from the content and append
    // ".png" for the output.
    QVERIFY(picture.save(box.path("cut-out"), "PNG"));

    const RunResult result = convert("png", box.path("cut-out"));
    QVERIFY2(result.exitCode == 0, qPrintable(describe(result)));
    // Colour type 6 shows the alpha survived the PNG to PNG run.
    QCOMPARE(pngColourType(box.path("cut-out.png")), 6);
    const QString difference = firstDifference(loaded(box.path("cut-out.png")), picture);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Each row is a layout for makeBmp and the picture it holds. The alpha picture is used only with
// the 108- and 124-byte headers, whose alpha mask makes the fourth byte real; palette and 16-bit
// rows use primaries, whose channels survive those depths exactly.
void TestConverter::bmpInputs_data()
{
    QTest::addColumn<quint32>("headerSize");
    QTest::addColumn<int>("bits");
    QTest::addColumn<quint32>("compression");
    QTest::addColumn<bool>("topDown");
    QTest::addColumn<QImage>("picture");

    const QImage photo = makePicture(5, 3, 4);
    const QImage cutOut = makePicture(5, 3, 6, true);
    QTest::newRow("24 bits, bottom-up") << 40u << 24 << 0u << false << photo;
    QTest::newRow("24 bits, top-down") << 40u << 24 << 0u << true << photo;
    QTest::newRow("32 bits, fourth byte unused") << 40u << 32 << 0u << false << photo;
    QTest::newRow("32 bits, top-down, fourth byte unused") << 40u << 32 << 0u << true << photo;
    QTest::newRow("32 bits, masks after the header") << 40u << 32 << 3u << false << photo;
    QTest::newRow("32 bits, version 5 header with alpha, top-down") << 124u << 32 << 3u << true << cutOut;
    QTest::newRow("32 bits, version 4 header with alpha") << 108u << 32 << 3u << false << cutOut;
    QTest::newRow("24 bits, version 4 header") << 108u << 24 << 0u << false << photo;
    QTest::newRow("24 bits, core header") << 12u << 24 << 0u << false << photo;
    QTest::newRow("8-bit palette") << 40u << 8 << 0u << false << primaries(5, 3);
    QTest::newRow("8-bit palette, core header") << 12u << 8 << 0u << false << primaries(6, 2);
    QTest::newRow("16 bits, 5-5-5") << 40u << 16 << 0u << false << primaries(5, 3);
    QTest::newRow("16 bits, 5-6-5 masks") << 40u << 16 << 3u << true << primaries(3, 4);
}

void TestConverter::bmpInputs()
{
    QFETCH(quint32, headerSize);
    QFETCH(int, bits);
    QFETCH(quint32, compression);
    QFETCH(bool, topDown);
    QFETCH(QImage, picture);

    Sandbox box;
    // The braced values follow BmpShape's field order: header size, bits, compression, top-down.
    QVERIFY(writeFile(box.path("in.bmp"), makeBmp(picture, {headerSize, bits, compression, topDown})));
    const RunResult result = convert("png", box.path("in.bmp"));
    QVERIFY2(result.finished && result.exitCode == 0, qPrintable(describe(result)));
    const QString difference = firstDifference(loaded(box.path("in.png")), picture);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestConverter::qtWrittenBmp_data()
{
    QTest::addColumn<QImage>("picture");

    // The reduced-size join saves its canvas with Qt; these are the forms such a canvas takes.
    QTest::newRow("RGB32 canvas") << makePicture(33, 17, 1).convertToFormat(QImage::Format_RGB32);
    QTest::newRow("RGB888") << makePicture(10, 9, 2).convertToFormat(QImage::Format_RGB888);
    QTest::newRow("ARGB32 opaque") << makePicture(13, 5, 3);
    QTest::newRow("indexed 8 bits") << primaries(11, 6).convertToFormat(QImage::Format_Indexed8);
    QTest::newRow("one pixel") << makePicture(1, 1, 4).convertToFormat(QImage::Format_RGB32);
}

void TestConverter::qtWrittenBmp()
{
    QFETCH(QImage, picture);

    Sandbox box;
    // Qt's writer chooses the layout for each image format, so the converter has to read whatever
    // Qt produces.
    QVERIFY(picture.save(box.path("joined.bmp"), "BMP"));
    const RunResult result = convert("png", box.path("joined.bmp"));
    QVERIFY2(result.finished && result.exitCode == 0, qPrintable(describe(result)));
    QString difference = firstDifference(loaded(box.path("joined.png")), picture);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // And Qt reads our own bitmaps alike.
    QVERIFY(QFile::remove(box.path("joined.bmp")));
    // This writes joined.bmp from the PNG made just above.
    QVERIFY(convert("bmp", box.path("joined.png")).exitCode == 0);
    difference = firstDifference(loaded(box.path("joined.bmp")), picture);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Each row gives an input name, content (null means no file is made), the format, and the expected
// start of the error after the "pngbmp: " prefix.
void TestConverter::failures_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("content");  // null: no file is made
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("reason");  // {in} and {out} stand for the paths

    // The 90-byte good bitmap that the rows below each spoil in one field.
    const QByteArray bmp = goodBmp();
    QByteArray png;
    {
        // The PNG is encoded into memory; the braces end the buffer before png is used in the
        // rows.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        makePicture(20, 20, 1).save(&buffer, "PNG");
    }

    QTest::newRow("missing file") << "gone.png" << QByteArray() << "bmp" << "cannot read '{in}': No such file";
    QTest::newRow("not a picture") << "notes.png" << QByteArray("hello, world\n") << "bmp"
                                   << "cannot read '{in}': not a PNG, PAM or BMP picture";
    QTest::newRow("empty file") << "empty.bmp" << QByteArray("") << "png" << "cannot read '{in}': the file is empty";
    // Dropping the last 5 bytes cuts into the last row stored, which is the top row of a bottom-up
    // file.
    QTest::newRow("truncated pixel data") << "cut.bmp" << bmp.left(bmp.size() - 5) << "png"
                                          << "cannot read '{in}': the BMP pixel data ends too early";
    QTest::newRow("bit depth 0") << "zero.bmp" << withField(bmp, BitCount, 0, 2) << "png"
                                 << "cannot read '{in}': a BMP bit depth of 0 is not supported";
    QTest::newRow("bit depth 7") << "seven.bmp" << withField(bmp, BitCount, 7, 2) << "png"
                                 << "cannot read '{in}': a BMP bit depth of 7 is not supported";
    QTest::newRow("offset past the end") << "far.bmp" << withField(bmp, PixelOffset, 0x7fffffff) << "png"
                                         << "cannot read '{in}': the BMP pixel data offset 2147483647 lies past the end";
    // The header size is read unsigned, so 0xfffffff0 prints as 4294967280.
    QTest::newRow("huge header size") << "header.bmp" << withField(bmp, HeaderSize, 0xfffffff0u) << "png"
                                      << "cannot read '{in}': a BMP header of 4294967280 bytes is not supported";
    QTest::newRow("huge sides") << "huge.bmp" << withField(withField(bmp, Width, 0x7fffffff), Height, 0x7fffffff)
                                << "png" << "cannot read '{in}': the picture of 2147483647 x 2147483647 pixels is larger";
    // 0x80000000 is read as a signed height of -2147483648, whose negation does not fit in 32
    // bits.
    QTest::newRow("most negative height") << "neg.bmp" << withField(bmp, Height, 0x80000000u) << "png"
                                          << "cannot read '{in}': the BMP height -2147483648 is not valid";
    QTest::newRow("zero width") << "thin.bmp" << withField(bmp, Width, 0) << "png"
                                << "cannot read '{in}': a BMP picture of 0 x 3 pixels has no pixels";
    QTest::newRow("run-length compression") << "rle.bmp" << withField(bmp, Compression, 1) << "png"
                                            << "cannot read '{in}': BMP compression method 1";
    // Only the prefix is checked, since the rest of the message comes from the PNG reader.
    QTest::newRow("truncated PNG") << "cut.png" << png.left(png.size() / 2) << "bmp" << "cannot read '{in}': ";
    QTest::newRow("output name is a folder") << "taken.png" << png << "bmp" << "cannot write '{out}': ";
}

void TestConverter::failures()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, content);
    QFETCH(QString, format);
    QFETCH(QString, reason);

    Sandbox box;
    const QString folder = box.mkdir("work");
    const QString inputPath = folder + "/" + input;
    // The expected output name is taken from the library itself, so {out} matches the name the
    // program tries to write.
    const QString outputPath = QString::fromStdString(pngbmp::outputPathFor(
        inputPath.toStdString(), format == "bmp" ? pngbmp::Format::Bmp : pngbmp::Format::Png));
    if (!content.isNull())
        QVERIFY(writeFile(inputPath, content));
    // This row puts a folder where the output file would go, so the write fails after the input
    // has been read.
    if (QTest::currentDataTag() == QLatin1String("output name is a folder"))
        QVERIFY(QDir().mkdir(outputPath));
    // Snapshot of the folder: a failed run must leave no partial output and no other new file.
    const QStringList before = entriesOf(folder);

    const RunResult result = convert(format, inputPath);
    QVERIFY2(result.finished, qPrintable(describe(result)));
    // Failures exit with 1; the usage rows expect 2.
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.out.isEmpty());
    const QString err = QString::fromUtf8(result.err);
    // The error must be exactly one line, ending in a newline.
    QVERIFY2(err.endsWith('\n') && err.count('\n') == 1, qPrintable(err));
    const QString expectedStart = "pngbmp: " + QString(reason).replace("{in}", inputPath).replace("{out}", outputPath);
    QVERIFY2(err.startsWith(expectedStart), qPrintable(err + " does not start with " + expectedStart));
    QCOMPARE(entriesOf(folder), before);
}

void TestConverter::unwritableFolder()
{
    Sandbox box;
    const QString folder = box.mkdir("locked");
    QVERIFY(makePicture(4, 4).save(folder + "/pic.png", "PNG"));
    QString program = converterPath();
    QStringList args{"-out", "bmp", folder + "/pic.png"};
    // Folder permissions do not bind the superuser, so as root the converter runs as nobody.
    if (geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv to drop the rights");
        // setpriv runs the converter as user and group 65534 with supplementary groups cleared, so
        // the folder permissions apply to it.
        args = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args;
        program = setpriv;
        // The sandbox root gets read and execute for others, so the lowered user can reach the
        // folder inside it.
        const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(box.root(), readable));
    }
    // No one gets write permission on the folder, so creating pic.bmp inside it must fail.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));

    const RunResult result = run(program, args, {}, 60000);
    // Write permission is restored before any check, so the sandbox can still be removed if a
    // check fails.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(result.finished, qPrintable(describe(result)));
    QCOMPARE(result.exitCode, 1);
    // The whole message is compared, including the system's reason text and the trailing newline.
    QCOMPARE(QString::fromUtf8(result.err), "pngbmp: cannot write '" + folder + "/pic.bmp': Permission denied\n");
    QCOMPARE(entriesOf(folder), QStringList{"pic.png"});
}

// Each row is a command line that must be refused: no file, an unknown or capitalised format, an
// unknown option, or two files.
void TestConverter::usage_data()
{
    QTest::addColumn<QStringList>("args");

    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("no file") << QStringList{"-out", "bmp"};
    QTest::newRow("unknown format") << QStringList{"-out", "gif", "pic.png"};
    QTest::newRow("format in capitals") << QStringList{"-out", "BMP", "pic.png"};
    QTest::newRow("unknown option") << QStringList{"-in", "bmp", "pic.png"};
    QTest::newRow("two files") << QStringList{"-out", "bmp", "pic.png", "pic.png"};
}

void TestConverter::usage()
{
    QFETCH(QStringList, args);

    Sandbox box;
    QVERIFY(makePicture(4, 4).save(box.path("pic.png"), "PNG"));
    const RunResult result = run(converterPath(), args, box.root());
    QVERIFY(result.finished);
    // Usage errors exit with 2, apart from the 1 used when reading or writing fails.
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err, QByteArray("usage: pngbmp -out bmp|png FILE\n"));
    QVERIFY(result.out.isEmpty());
    // Only pic.png and temp may be listed: no bitmap appears, even for rows that name a valid
    // format.
    QCOMPARE(entriesOf(box.root()), (QStringList{"pic.png", "temp"}));
}

void TestConverter::encodedLayout()
{
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgb(1, 2, 3));
    picture.setPixel(1, 0, qRgb(4, 5, 6));
    picture.setPixel(0, 1, qRgb(7, 8, 9));
    picture.setPixel(1, 1, qRgb(10, 11, 12));
    // Encodes a 2 x 2 picture of known colours so the exact bytes can be checked.
    const std::vector<uint8_t> bytes = pngbmp::encodeBmp(fromImage(picture));

    // Rows of 6 bytes padded to 8, the bottom row first, each pixel blue-green-red.
    const std::vector<uint8_t> pixels(bytes.begin() + 54, bytes.end());
    // Picture row 1 comes first: (7, 8, 9) becomes 9, 8, 7, then 12, 11, 10, then two padding
    // bytes; picture row 0 follows.
    QCOMPARE(pixels, (std::vector<uint8_t>{9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}));
    // The pixels start at 54, which is 14 + 40: no palette and no masks.
    QCOMPARE(bytes[PixelOffset], uint8_t(54));
    // The file size is 54 + 16 = 70.
    QCOMPARE(bytes[2], uint8_t(70));
    // A low byte of 2 and a top byte of 0 mean the height is +2, not negative.
    QCOMPARE(bytes[Height], uint8_t(2));  // positive: bottom-up
    QCOMPARE(bytes[Height + 3], uint8_t(0));
}

void TestConverter::codecRoundTrip()
{
    // Width 31 at 24 bits gives rows of 96 bytes, 93 of pixels and 3 of padding, so the padding is
    // exercised.
    const QImage picture = makePicture(31, 7, 8);
    const std::vector<uint8_t> bytes = pngbmp::encodeBmp(fromImage(picture));
    // Reads back through readPicture with default limits, so the content must be recognised as a
    // bitmap.
    const QString difference = firstDifference(toImage(pngbmp::readPicture(bytes.data(), bytes.size())), picture);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestConverter::maskedChannelsScale()
{
    // 5-6-5 masks: red 16 of 31, green 32 of 63, blue 31 of 31, widened to 8 bits and rounded.
    QByteArray bmp = makeBmp(primaries(1, 1), {40, 16, 3, false});
    // The single pixel starts after the file header, the 40-byte header and 12 bytes of masks;
    // there is no palette.
    const int offset = 14 + 40 + 12;
    put16(bmp, offset, 16u << 11 | 32u << 5 | 31u);
    // 16 * 255 / 31 = 131.6 rounds to 132, 32 * 255 / 63 = 129.5 rounds to 130, and 31 of 31 gives
    // 255.
    QCOMPARE(decode(bmp).pixel(0, 0), qRgb(132, 130, 255));
}

void TestConverter::paletteIndexPastTable()
{
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgb(10, 20, 30));
    picture.setPixel(1, 0, qRgb(10, 20, 30));
    // Both pixels share one colour, so the palette holds one 4-byte entry and the pixels start at
    // 14 + 40 + 4 = 58.
    QByteArray bmp = makeBmp(picture, {40, 8, 0, false});
    const int pixelOffset = 14 + 40 + 4;
    bmp[pixelOffset + 1] = char(200);  // the table has one colour
    const QImage decoded = decode(bmp);
    QCOMPARE(decoded.pixel(0, 0), qRgb(10, 20, 30));
    // An index past the end of the table decodes as opaque black instead of failing.
    QCOMPARE(decoded.pixel(1, 0), qRgb(0, 0, 0));
}

// Each row gives bitmap bytes, the width limit to apply and the exact message expected.
void TestConverter::sizesRefusedBeforePixels_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<uint>("maxWidth");
    QTest::addColumn<QString>("reason");

    // Headers alone: the pixel data these claim is absent, so the size must be refused first.
    const QByteArray header = goodBmp().left(54);
    // 50000 x 50000 is 2500000000 pixels, above the 268435456 named in the message, while the
    // width stays within the width limit.
    QTest::newRow("over the pixel limit") << withField(withField(header, Width, 50000), Height, 50000) << 0x7fffffffu
                                          << "the picture of 50000 x 50000 pixels is larger than the limit of 268435456 pixels";
    // Width 101 passes the pixel limit but not the width limit of 100.
    QTest::newRow("wider than allowed") << withField(header, Width, 101) << 100u
                                        << "the picture of 101 x 3 pixels is larger than the limit of 100 x 2147483647 pixels";
    // quint32(-4) in the width field is read back as the signed width -4.
    QTest::newRow("negative width") << withField(header, Width, quint32(-4)) << 0x7fffffffu
                                    << "the BMP width -4 is not valid";
    // Thirty bytes end inside the 40-byte info header, which runs to byte 54.
    QTest::newRow("header cut short") << header.left(30) << 0x7fffffffu << "the BMP file ends inside its header";
    // The whole good file is used here, so the offset of 20, short of the 54 header bytes, is the
    // only fault.
    QTest::newRow("offset inside the headers") << withField(goodBmp(), PixelOffset, 20) << 0x7fffffffu
                                               << "the BMP pixel data offset 20 lies inside the headers";
}

void TestConverter::sizesRefusedBeforePixels()
{
    QFETCH(QByteArray, bytes);
    QFETCH(uint, maxWidth);
    QFETCH(QString, reason);

    // All other limits stay at their defaults; only maxWidth changes per row.
    pngio::Limits limits;
    limits.maxWidth = maxWidth;
    // The message is compared whole, and it carries no "cannot read" prefix: that prefix is added
    // only by the program.
    QCOMPARE(decodeFailure(bytes, limits), reason);
}

// Runs the tests without a GUI application; QImage works without one.
QTEST_GUILESS_MAIN(TestConverter)
#include "test_converter.moc"
