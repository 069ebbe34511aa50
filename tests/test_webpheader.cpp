// What the job believes of a picture before decoding it: its size from the bitstream's own frame
// header, held against the container, so no header alone can claim a size.
#include "webp/WebpHeader.h"
#include "CraftedWebp.h"
#include "TestSupport.h"

#include <QtTest>

using namespace TestSupport;
using namespace CraftedWebp;

namespace {

// These texts are compared whole against header.problem, so any change of wording must be made
// here as well.
const QString NoData = QStringLiteral("it holds no picture data");
const QString CutShort = QStringLiteral("the file is cut short: it ends before its picture data does");
const QString Damaged = QStringLiteral("its picture data is damaged");
const QString NotWebp = QStringLiteral("not a WebP picture");
const QString Animated = QStringLiteral("animated WebP is not supported");

}  // namespace

class TestWebpHeader : public QObject
{
    Q_OBJECT
private slots:
    void crafted_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size");     // when the file is taken
        QTest::addColumn<QString>("problem");

        // The rows that pass 0 for the later arguments of vp8l and vp8 expect NoData, so these
        // non-zero values give each frame some picture data.
        const QByteArray lossless = chunk("VP8L", vp8l(5, 3, 4));
        const QByteArray lossy = chunk("VP8 ", vp8(7, 9, 4, 6));
        QTest::newRow("lossless") << riff(lossless) << QSize(5, 3) << "";
        QTest::newRow("lossy key frame") << riff(lossy) << QSize(7, 9) << "";
        // The expected size is still 7 × 9, so the bits set above the width and height must be
        // left out of the size.
        QTest::newRow("lossy, scale bits not part of the size")
            << riff(chunk("VP8 ", vp8(0xc000 | 7, 0x4000 | 9, 4, 6))) << QSize(7, 9) << "";
        QTest::newRow("largest sides") << riff(chunk("VP8L", vp8l(16383, 16383, 8))) << QSize(16383, 16383) << "";
        QTest::newRow("extended: alpha, then the lossy frame")
            << riff(extended(0x10, 7, 9) + chunk("ALPH", "abc") + lossy) << QSize(7, 9) << "";
        QTest::newRow("extended: a profile, then the lossless frame")
            << riff(extended(0x20, 5, 3) + chunk("ICCP", QByteArray(6000, 'i')) + lossless) << QSize(5, 3) << "";
        QTest::newRow("extended: metadata after the frame")
            << riff(extended(0x08, 5, 3) + lossless + chunk("EXIF", "exif")) << QSize(5, 3) << "";
        // Bytes after the RIFF's end are ignored; the parse goes only as far as the RIFF's own
        // length.
        QTest::newRow("bytes after the RIFF") << riff(lossless) + "trailing" << QSize(5, 3) << "";

        // An empty file has a message of its own, distinct from NotWebp.
        QTest::newRow("empty") << QByteArray() << QSize() << "the file is empty";
        QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << QSize() << NotWebp;
        QTest::newRow("RIFF of another kind") << QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) << QSize() << NotWebp;
        // A plain RIFF whose first chunk is alpha rather than a frame is rejected outright as
        // NotWebp.
        QTest::newRow("a plain file starting with alpha")
            << riff(chunk("ALPH", "ab") + lossy) << QSize() << NotWebp;
        // A VP8X chunk with an 8-byte payload is not taken as an extended header, and so not as
        // WebP.
        QTest::newRow("VP8X of the wrong size") << riff(chunk("VP8X", QByteArray(8, '\0')) + lossless) << QSize()
                                                << NotWebp;

        // The fault: a header alone claiming the largest picture.
        QTest::newRow("40 bytes: VP8X claims 16383 x 16383, its frame chunk cut short")
            << riff(extended(0, 16383, 16383) + QByteArray("VP8L") + le(1000, 4) + "\x2f\xfe") << QSize() << CutShort;
        // A header with no chunk after it claims a size, yet gets NoData rather than being
        // believed.
        QTest::newRow("VP8X claims 16383 x 16383, nothing after it")
            << riff(extended(0, 16383, 16383)) << QSize() << NoData;
        QTest::newRow("VP8X and alpha, no frame")
            << riff(extended(0x10, 16383, 16383) + chunk("ALPH", "ab")) << QSize() << NoData;
        QTest::newRow("lossless header alone claims 16383 x 16383")
            << riff(chunk("VP8L", vp8l(16383, 16383, 0))) << QSize() << NoData;
        QTest::newRow("lossy frame header alone") << riff(chunk("VP8 ", vp8(7, 9, 0, 0))) << QSize() << NoData;
        QTest::newRow("empty frame chunk") << riff(chunk("VP8L", {})) << QSize() << NoData;
        // A RIFF length beyond the bytes present gives CutShort, not Damaged.
        QTest::newRow("RIFF claims more than the file") << riff(lossless, 100) << QSize() << CutShort;
        QTest::newRow("frame chunk claims more than the RIFF")
            << riff(chunk("VP8L", vp8l(5, 3, 4), 200)) << QSize() << CutShort;
        // Only the four-byte chunk name is there; the size field after it is missing.
        QTest::newRow("chunk header cut") << riff(extended(0, 5, 3) + "VP8L") << QSize() << CutShort;
        QTest::newRow("alpha chunk claims more than the file")
            << riff(extended(0x10, 7, 9) + chunk("ALPH", "ab", 5000) + lossy) << QSize() << CutShort;

        // When the canvas and the frame differ, neither size is taken; the file is refused.
        QTest::newRow("canvas and frame disagree")
            << riff(extended(0, 16383, 16383) + lossless) << QSize()
            << "its header and its picture data disagree on its size";
        QTest::newRow("lossy, not a key frame") << riff(chunk("VP8 ", vp8(7, 9, 4, 6, 0x11))) << QSize() << Damaged;
        QTest::newRow("lossy, unknown profile") << riff(chunk("VP8 ", vp8(7, 9, 4, 6, 0x18))) << QSize() << Damaged;
        QTest::newRow("lossy, not shown") << riff(chunk("VP8 ", vp8(7, 9, 4, 6, 0x00))) << QSize() << Damaged;
        QTest::newRow("lossy, wrong start code")
            << riff(chunk("VP8 ", vp8(7, 9, 4, 6, 0x10, "\x9d\x01\x2b"))) << QSize() << Damaged;
        QTest::newRow("lossy, zero width") << riff(chunk("VP8 ", vp8(0, 9, 4, 6))) << QSize() << Damaged;
        QTest::newRow("lossy, first partition past the chunk")
            << riff(chunk("VP8 ", vp8(7, 9, 40, 6))) << QSize() << Damaged;
        // Only the first six bytes of the lossy frame are kept, fewer than a frame header needs.
        QTest::newRow("lossy, chunk shorter than a frame header")
            << riff(chunk("VP8 ", vp8(7, 9, 4, 6).left(6))) << QSize() << Damaged;
        QTest::newRow("lossless, wrong signature") << riff(chunk("VP8L", vp8l(5, 3, 4, 0, 0x2e))) << QSize()
                                                   << Damaged;
        QTest::newRow("lossless, version 1") << riff(chunk("VP8L", vp8l(5, 3, 4, 1))) << QSize() << Damaged;

        QTest::newRow("animated") << riff(extended(0x02, 5, 3) + chunk("ANIM", QByteArray(6, '\0'))) << QSize()
                                  << Animated;
        // An ANMF chunk marks the file animated even when the header's flags do not say so.
        QTest::newRow("frames without the animation flag")
            << riff(extended(0, 5, 3) + chunk("ANMF", QByteArray(16, '\0') + lossless)) << QSize() << Animated;
    }
    void crafted()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        QFETCH(QString, problem);
        // The second argument is the whole file's size; here the bytes given are the whole file.
        const WebpHeader header = ParseWebpHeader(file, file.size());
        QCOMPARE(header.problem, problem);
        // The size is compared only for files that are taken; a refused file's size is checked at
        // 250 only against the in-memory parse.
        if (problem.isEmpty())
            QCOMPARE(QSize(header.width, header.height), size);

        // The same from a file, read a part at a time.
        const Sandbox box;
        const QString path = box.path(QStringLiteral("f.webp"));
        QVERIFY(writeFile(path, file));
        const WebpHeader read = ReadWebpHeader(path);
        QCOMPARE(read.problem, problem);
        // Compared even for refused files, so both readers must leave the same width and height on
        // failure too.
        QCOMPARE(QSize(read.width, read.height), QSize(header.width, header.height));
    }

    // Only a plain file with nothing but its picture in its RIFF is known to carry no profile,
    // EXIF or XMP: the job does not read it again for them.
    void pictureOnly_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("pictureOnly");
        const QByteArray lossless = chunk("VP8L", vp8l(5, 3, 4));
        QTest::newRow("plain lossless") << riff(lossless) << true;
        QTest::newRow("plain lossy") << riff(chunk("VP8 ", vp8(7, 9, 4, 6))) << true;
        // The "EXIF" lies after the RIFF's end, so it does not count as a chunk of the picture.
        QTest::newRow("bytes after the RIFF are not its") << riff(lossless) + "EXIFtrailing" << true;
        QTest::newRow("plain, a chunk after the picture") << riff(lossless + chunk("EXIF", "exif")) << false;
        // An extended header alone rules the file out, even with nothing but the picture after it.
        QTest::newRow("extended, nothing but the picture") << riff(extended(0, 5, 3) + lossless) << false;
        QTest::newRow("extended, a profile") << riff(extended(0x20, 5, 3) + chunk("ICCP", "icc") + lossless) << false;
    }
    void pictureOnly()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, pictureOnly);
        const WebpHeader header = ParseWebpHeader(file, file.size());
        // Every row here is a good picture; only the flag differs.
        QVERIFY2(header.ok(), qPrintable(header.problem));
        QCOMPARE(header.pictureOnly, pictureOnly);
        const Sandbox box;
        const QString path = box.path(QStringLiteral("f.webp"));
        QVERIFY(writeFile(path, file));
        const WebpHeader read = ReadInputHeader(path);
        QCOMPARE(read.pictureOnly, pictureOnly);
        // ReadInputHeader must also report the file's full size in bytes.
        QCOMPARE(read.fileBytes, qint64(file.size()));
    }

    // A head too short for the answer asks for more, never past the frame header; given what it
    // asked for, it answers.
    void asksForMore()
    {
        // The 10000-byte profile puts the frame header far past the first 4096 bytes read.
        const QByteArray file = riff(extended(0x20, 5, 3) + chunk("ICCP", QByteArray(10000, 'i'))
                                     + chunk("VP8L", vp8l(5, 3, 4)));
        // 12 bytes of RIFF header, the 18-byte VP8X chunk, the profile's 8-byte chunk header and
        // 10000 bytes, the frame chunk's 8-byte header and a 5-byte lossless header: 10051 in all.
        const qint64 frameHeaderEnd = 12 + 18 + 8 + 10000 + 8 + 5;
        qint64 length = 4096;
        WebpHeader header;
        // Each round parses the first length bytes while being told the file's full size; a
        // non-zero needs asks for that many bytes in all.
        for (int asked = 0;; ++asked) {
            // Caps the rounds so a parser that keeps asking fails the test instead of looping.
            QVERIFY(asked < 10);
            qint64 needs = 0;
            header = ParseWebpHeader(QByteArrayView(file).first(length), file.size(), &needs);
            if (needs == 0)
                break;
            // Each request must grow, and none may reach past the end of the frame header.
            QVERIFY2(needs > length && needs <= frameHeaderEnd, qPrintable(QString::number(needs)));
            length = needs;
        }
        // The last request is exactly the end of the frame header, and with that many bytes the
        // parse succeeds.
        QCOMPARE(length, frameHeaderEnd);
        QVERIFY2(header.ok(), qPrintable(header.problem));
        QCOMPARE(QSize(header.width, header.height), QSize(5, 3));
    }

    // Files the real encoder makes; every shorter part of them is not taken for a picture.
    void encoded_data()
    {
        QTest::addColumn<bool>("lossy");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("lossless") << false << false;
        QTest::newRow("lossless with alpha") << false << true;
        QTest::newRow("lossy") << true << false;
        QTest::newRow("lossy with alpha") << true << true;
    }
    void encoded()
    {
        QFETCH(bool, lossy);
        QFETCH(bool, alpha);
        const Sandbox box;
        const QString path = box.path(QStringLiteral("p.webp"));
        writeWebp(makePicture(37, 21, 4, alpha), path, lossy);
        const WebpHeader header = ReadWebpHeader(path);
        QVERIFY2(header.ok(), qPrintable(header.problem));
        QCOMPARE(QSize(header.width, header.height), QSize(37, 21));
        const QByteArray file = readFile(path);
        // Every prefix from 0 bytes to one short of the file, each given as a whole file of that
        // length, must be refused.
        for (qsizetype length = 0; length < file.size(); ++length) {
            const WebpHeader cut = ParseWebpHeader(QByteArrayView(file).first(length), length);
            QVERIFY2(!cut.ok(), qPrintable(QStringLiteral("taken whole at %1 of %2 bytes").arg(length).arg(file.size())));
        }
    }

    // The test fixture of a large picture in a few bytes is a real picture.
    void solidFixtureDecodes()
    {
        const Sandbox box;
        const QString path = box.path(QStringLiteral("solid.webp"));
        QVERIFY(writeFile(path, solidWebp(5, 3)));
        // The real decoder reads the fixture as a 5 × 3 picture, so the fixture is valid WebP.
        const QImage decoded = decodeWebp(path);
        QCOMPARE(decoded.size(), QSize(5, 3));
        const WebpHeader header = ReadWebpHeader(path);
        QVERIFY2(header.ok(), qPrintable(header.problem));
        // The same fixture at the largest sides stays under 64 bytes and still parses to 16383
        // wide.
        QVERIFY(solidWebp(16383, 16383).size() < 64);
        QCOMPARE(ParseWebpHeader(solidWebp(16383, 16383), solidWebp(16383, 16383).size()).width, 16383);
    }
};

QTEST_GUILESS_MAIN(TestWebpHeader)
#include "test_webpheader.moc"
