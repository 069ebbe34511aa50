// The pictures' colour profile, EXIF and XMP: what the joined picture keeps, what the user is told,
// and the WebP and PNG containers rewritten to carry a profile. Fixtures are made by the real
// cwebp and webpmux; results are read back by webpmux, dwebp and Qt.
#include <QBuffer>
#include <QColorSpace>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include "JobFixture.h"
#include "TestSupport.h"
#include "join/KeptMetadata.h"
#include "webp/PngChunks.h"
#include "webp/WebpChunks.h"

using namespace TestSupport;

namespace {

// Two real profiles, and a made-up one of odd length: any bytes are carried as they are.
QByteArray profile(int which)
{
    // Callers pass 0 for no profile. Any number other than 1, 2 or 3 gives empty bytes, and the
    // decision rows compare against exactly that.
    switch (which) {
    case 1:
        return QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    case 2:
        return QColorSpace(QColorSpace::DisplayP3).iccProfile();
    case 3:
        // Three bytes long, so an ICCP chunk carrying it needs one pad byte.
        return QByteArrayLiteral("odd");
    default:
        return {};
    }
}

QString webpmuxPath()
{
    // Empty when webpmux is not on the search path; initTestCase stops the whole run then.
    return QStandardPaths::findExecutable(QStringLiteral("webpmux"));
}

// webpmux -set KIND: an ICC profile ("icc"), EXIF ("exif") or XMP ("xmp") put into the file.
void setChunk(const QString &path, const QString &kind, const QByteArray &bytes)
{
    // webpmux reads the payload from a file, so the bytes go to one beside the picture, named
    // after the kind. That file is removed once the run is over.
    const QString data = path + QStringLiteral(".") + kind;
    QVERIFY(writeFile(data, bytes));
    // The output path is the input path, so the picture is rewritten in place.
    const RunResult r = run(webpmuxPath(), {QStringLiteral("-set"), kind, data, path, QStringLiteral("-o"), path});
    QFile::remove(data);
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(describe(r)));
}

QString webpmuxInfo(const QString &path)
{
    const RunResult r = run(webpmuxPath(), {QStringLiteral("-info"), path});
    // On failure the result is a text naming the failure, so a contains() check on it fails and
    // prints why.
    return r.finished && r.exitCode == 0 ? QString::fromUtf8(r.out) : QStringLiteral("webpmux failed: ") + describe(r);
}

// What webpmux takes out of the file as its profile; empty when it finds none.
QByteArray webpmuxProfile(const QString &path)
{
    const QString icc = path + QStringLiteral(".got.icc");
    const RunResult r = run(webpmuxPath(),
                            {QStringLiteral("-get"), QStringLiteral("icc"), path, QStringLiteral("-o"), icc});
    // A failed run counts as no profile, which compares equal to profile(0).
    const QByteArray bytes = r.finished && r.exitCode == 0 ? readFile(icc) : QByteArray();
    QFile::remove(icc);
    return bytes;
}

QByteArrayList fourccs(const QByteArray &webp)
{
    QBuffer buffer;
    buffer.setData(webp);
    buffer.open(QIODevice::ReadOnly);
    QByteArrayList names;
    // The chunk names in file order, as the program's own layout reader sees them.
    for (const WebpChunks::Chunk &chunk : WebpChunks::ReadLayout(buffer).chunks)
        names << chunk.fourcc;
    return names;
}

// The rewriter on bytes: the problem, and the bytes written.
QString withProfile(const QByteArray &webp, const QByteArray &icc, QByteArray *written = nullptr)
{
    QBuffer in, out;
    in.setData(webp);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    // An empty problem means the rewrite went through. The written bytes are handed back only when
    // a pointer is given.
    const QString problem = WebpChunks::WriteWithProfile(in, out, icc);
    if (written)
        *written = out.data();
    return problem;
}

WebpChunks::Metadata metadataOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return WebpChunks::ReadMetadata(buffer);
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray chunk(const QByteArray &fourcc, const QByteArray &payload)
{
    // The size field counts the payload alone, and an odd payload gets one zero byte after it. For
    // "abc" that is 4 + 4 + 3 + 1 = 12 bytes.
    return fourcc + le32(quint32(payload.size())) + payload + (payload.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

QByteArray riff(const QByteArray &chunks)
{
    // The RIFF size counts "WEBP" and the chunks, that is, the whole file less its first 8 bytes.
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WEBP" + chunks;
}

// A 2 × 2 lossless bitstream header (signature, sizes, no alpha, version 0) and some bytes.
const QByteArray Vp8l = QByteArray("\x2f\x01\x40\x00\x00", 5) + QByteArray(7, '\x11');

}  // namespace

class TestMetadata : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!webpmuxPath().isEmpty(), "webpmux (Debian package webp) is needed");
        // The two real profiles must be of real size and differ from each other. Otherwise the
        // rows that tell them apart could pass by chance.
        QVERIFY(profile(1).size() > 100);
        QVERIFY(profile(1) != profile(2));
    }

    // A finished WebP of every kind cwebp writes gets the profile; webpmux reads it back,
    // dwebp decodes the same pixels, and the alpha flag follows the bitstream.
    void profileAdded_data()
    {
        QTest::addColumn<bool>("lossy");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<int>("icc");
        QTest::addColumn<QByteArray>("before");  // extra chunks put in first: "icc", "exif"
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<int>("flags");
        // Each expected list is the chunk order: VP8X first, ICCP right after it, then the
        // picture's own chunks, with EXIF last.
        QTest::newRow("lossy, opaque (VP8)") << true << false << 1 << QByteArray()
                                             << QByteArrayList{"VP8X", "ICCP", "VP8 "} << 0x20;
        QTest::newRow("lossless, opaque (VP8L)") << false << false << 1 << QByteArray()
                                                 << QByteArrayList{"VP8X", "ICCP", "VP8L"} << 0x20;
        QTest::newRow("lossless, alpha (VP8L)") << false << true << 2 << QByteArray()
                                                << QByteArrayList{"VP8X", "ICCP", "VP8L"} << 0x30;
        QTest::newRow("lossy, alpha (VP8X, ALPH)") << true << true << 1 << QByteArray()
                                                   << QByteArrayList{"VP8X", "ICCP", "ALPH", "VP8 "} << 0x30;
        QTest::newRow("odd-sized profile, padded") << true << false << 3 << QByteArray()
                                                   << QByteArrayList{"VP8X", "ICCP", "VP8 "} << 0x20;
        // The source gets profile(1) and then EXIF, and the rewrite gives it profile(2). The first
        // profile must go and EXIF must stay at the end; the expected flags have one bit more than
        // the other opaque rows.
        QTest::newRow("a profile there is replaced, EXIF kept")
            << true << false << 2 << QByteArray("icc exif") << QByteArrayList{"VP8X", "ICCP", "VP8 ", "EXIF"} << 0x28;
    }
    void profileAdded()
    {
        QFETCH(bool, lossy);
        QFETCH(bool, alpha);
        QFETCH(int, icc);
        QFETCH(QByteArray, before);
        QFETCH(QByteArrayList, chunks);
        QFETCH(int, flags);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.webp"));
        // writeWebp runs cwebp, lossy or lossless as the row says; the canvas size is read back
        // through webpmux below.
        writeWebp(makePicture(37, 21, 3, alpha), source, lossy);
        if (before.contains("icc"))
            setChunk(source, QStringLiteral("icc"), profile(1));
        if (before.contains("exif"))
            setChunk(source, QStringLiteral("exif"), QByteArrayLiteral("Exif\0\0MM"));

        QByteArray rewritten;
        // The rewriter works on bytes in memory; the file written after it is only for webpmux and
        // dwebp.
        const QString problem = withProfile(readFile(source), profile(icc), &rewritten);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(fourccs(rewritten), chunks);
        // Offset 20 is the first byte of the VP8X payload: 12 bytes of RIFF header, then 8 of
        // chunk header.
        QCOMPARE(int(quint8(rewritten.at(20))), flags);
        const QString result = dir.filePath(QStringLiteral("result.webp"));
        QVERIFY(writeFile(result, rewritten));

        const QString info = webpmuxInfo(result);
        QVERIFY2(info.contains(QStringLiteral("Canvas size: 37 x 21")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("ICC profile")), qPrintable(info));
        // webpmux lists transparency only for pictures with alpha, so its presence must match the
        // row.
        QCOMPARE(info.contains(QStringLiteral("transparency")), alpha);
        QCOMPARE(webpmuxProfile(result), profile(icc));
        QCOMPARE(metadataOf(rewritten).icc, profile(icc));
        const QImage decoded = decodeWebp(result);
        QVERIFY(!decoded.isNull());
        // Adding the profile must leave the pixels alone: both files decode to the same picture.
        const QString difference = firstDifference(decoded, decodeWebp(source));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Whatever the rewriter is given that is not a sound WebP, it refuses without reading past the
    // file; the metadata reader never takes a profile in part.
    void malformedRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A sound file with each kind of chunk. It must be accepted whole (checked just below)
        // before its prefixes become rows.
        const QByteArray whole = riff(chunk("VP8X", QByteArray("\x2c\0\0\0\x01\0\0\x01\0\0", 10))
                                      + chunk("ICCP", "abc") + chunk("ALPH", "\0\x01") + chunk("VP8L", Vp8l)
                                      + chunk("EXIF", "xyz"));
        QVERIFY(withProfile(whole, "p").isEmpty());
        // Each prefix, from 0 bytes up to one short of the whole, is a row of its own. This tries
        // every cut point, inside headers and inside payloads alike.
        for (int length = 0; length < whole.size(); ++length)
            QTest::addRow("cut at %d of %d", length, int(whole.size())) << whole.left(length);
        const QByteArray vp8l = chunk("VP8L", Vp8l);
        QByteArray longer = riff(vp8l);
        // The RIFF size is set to the whole file length, 8 more than the bytes that follow the
        // size field.
        longer.replace(4, 4, le32(quint32(longer.size())));
        QTest::newRow("RIFF size past the end") << longer;
        QByteArray inside = riff(vp8l);
        // A size of 10 covers "WEBP" and 6 more bytes, so the RIFF ends inside the first chunk's
        // header.
        inside.replace(4, 4, le32(10));
        QTest::newRow("RIFF size inside a chunk") << inside;
        QTest::newRow("RIFF size of 0") << QByteArray("RIFF\0\0\0\0WEBP", 12) + vp8l;
        QTest::newRow("RIFF size 2^32 - 1") << "RIFF" + le32(0xffffffffu) + "WEBP" + vp8l;
        QByteArray huge = riff(vp8l);
        // Offset 16 is the first chunk's size field, after 12 bytes of RIFF header and 4 of
        // fourcc.
        huge.replace(16, 4, le32(0xfffffff0u));
        QTest::newRow("chunk size 2^32 - 16") << huge;
        QTest::newRow("no chunks") << riff({});
        QTest::newRow("not RIFF") << QByteArray("RIFX") + riff(vp8l).mid(4);
        QTest::newRow("not WEBP") << riff(vp8l).replace(8, 4, "WAVE");
        QTest::newRow("VP8X of 9 bytes") << riff(chunk("VP8X", QByteArray(9, '\0')) + vp8l);
        QTest::newRow("VP8L without its signature") << riff(chunk("VP8L", QByteArray(1, '\x2e') + Vp8l.mid(1)));
        QTest::newRow("VP8L of version 1") << riff(chunk("VP8L", Vp8l.left(4) + char(0x20) + Vp8l.mid(5)));
        QTest::newRow("VP8L of 4 bytes") << riff(chunk("VP8L", Vp8l.left(4)));
        QTest::newRow("VP8 inter frame") << riff(chunk("VP8 ", QByteArray("\x01\0\0\x9d\x01\x2a\x02\0\x02\0", 10)));
        QTest::newRow("VP8 without start code") << riff(chunk("VP8 ", QByteArray("\0\0\0\x9d\x01\x2b\x02\0\x02\0", 10)));
        QTest::newRow("VP8 of no pixels") << riff(chunk("VP8 ", QByteArray("\0\0\0\x9d\x01\x2a\0\0\x02\0", 10)));
        QTest::newRow("starts with EXIF") << riff(chunk("EXIF", "xy") + vp8l);
        // One VP8L chunk and 5000 empty JUNK chunks, which the rewriter must refuse.
        QByteArray many = vp8l;
        for (int i = 0; i < 5000; ++i)
            many += chunk("JUNK", {});
        QTest::newRow("5001 chunks") << riff(many);
    }
    void malformedRefused()
    {
        QFETCH(QByteArray, bytes);
        QByteArray written;
        // Each row must give a non-empty problem.
        QVERIFY(!withProfile(bytes, profile(1), &written).isEmpty());
        const WebpChunks::Metadata metadata = metadataOf(bytes);
        // The only profile in any row is the "abc" of the sound file. A prefix either holds that
        // chunk whole or yields no profile at all, never part of it.
        QVERIFY(metadata.icc.isEmpty() || metadata.icc == "abc");
    }

    // The strips of a very wide join are PNG: the profile goes in an iCCP chunk after IHDR.
    void pngProfile_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QByteArray>("colourSpace");  // what the PNG says of its colours already
        QTest::addColumn<bool>("added");
        QTest::newRow("RGB") << QImage::Format_RGB32 << QByteArray() << true;
        QTest::newRow("RGBA") << QImage::Format_ARGB32 << QByteArray() << true;
        // A greyscale PNG must refuse an RGB profile, and a PNG that already carries a colour
        // space must refuse a second one. A refusal is a non-empty problem and ends the row.
        QTest::newRow("grey: an RGB profile does not fit") << QImage::Format_Grayscale8 << QByteArray() << false;
        QTest::newRow("a profile there already") << QImage::Format_RGB32 << QByteArray("display p3") << false;
    }
    void pngProfile()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QByteArray, colourSpace);
        QFETCH(bool, added);
        QImage picture = makePicture(9, 5, 2).convertToFormat(format);
        if (!colourSpace.isEmpty())
            picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&png, "PNG"));
        // Closed and reopened read-only, so the rewriter reads the saved bytes from the start.
        png.close();
        png.open(QIODevice::ReadOnly);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const QString problem = PngChunks::WriteWithProfile(png, out, profile(1));
        QCOMPARE(problem.isEmpty(), added);
        if (!added)
            return;
        QImage read;
        QVERIFY(read.loadFromData(out.data(), "PNG"));
        // Qt must find exactly the profile given, and the pixels must be those that were saved.
        QCOMPARE(read.colorSpace().iccProfile(), profile(1));
        const QString difference = firstDifference(read, picture);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // libpng itself takes it without complaint.
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("p.png")), out.data()));
        const QString saved = dir.filePath(QStringLiteral("p.png"));
        // The converter turns the file into a BMP; it must succeed with nothing on stderr.
        const RunResult r = run(converterPath(), {QStringLiteral("-out"), QStringLiteral("bmp"), saved});
        QVERIFY2(r.finished && r.exitCode == 0 && r.err.isEmpty(), qPrintable(describe(r)));
    }

    // The rule, over the pictures in the result.
    void decision_data()
    {
        QTest::addColumn<QList<int>>("profiles");  // per picture a..: 0 none, 1 or 2 a profile, 9 one too large
        QTest::addColumn<QList<int>>("exifXmp");   // per picture: 1 EXIF, 2 XMP, 3 both
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("note");
        const QString some = QStringLiteral("Only some of the pictures carry a colour profile, so the joined picture "
                                            "carries none. The colours of %1 may look different in it: %2.");
        const QString differ = QStringLiteral("The pictures carry different colour profiles, so the joined picture "
                                              "carries none. The colours of %1 may look different in it: %2.");
        const QString exif = QStringLiteral("The pictures' %1 was left out of the joined picture: it describes each "
                                            "picture on its own, not the joined one.");
        QTest::newRow("none") << QList<int>{0, 0, 0} << QList<int>{} << 0 << QString();
        QTest::newRow("same") << QList<int>{1, 1, 1} << QList<int>{} << 1 << QString();
        QTest::newRow("one picture") << QList<int>{2} << QList<int>{} << 2 << QString();
        QTest::newRow("different") << QList<int>{1, 2, 1} << QList<int>{} << 0
                                   << differ.arg(QStringLiteral("these pictures"), QStringLiteral("a, b, c"));
        QTest::newRow("some") << QList<int>{0, 1, 0} << QList<int>{} << 0
                              << some.arg(QStringLiteral("this picture"), QStringLiteral("b"));
        QTest::newRow("different, some none") << QList<int>{1, 0, 2} << QList<int>{} << 0
                                              << differ.arg(QStringLiteral("these pictures"), QStringLiteral("a, c"));
        QTest::newRow("too large") << QList<int>{9, 9} << QList<int>{} << 0
                                   << QStringLiteral("A colour profile is too large to carry over (more than 16 MiB), so "
                                                     "the joined picture carries none. The colours of these pictures "
                                                     "may look different in it: a, b.");
        // Two pictures carry EXIF, yet the note says so in one sentence.
        QTest::newRow("EXIF, said once") << QList<int>{0, 0, 0} << QList<int>{1, 0, 1} << 0
                                         << exif.arg(QStringLiteral("EXIF data"));
        QTest::newRow("XMP") << QList<int>{0, 0} << QList<int>{0, 2} << 0 << exif.arg(QStringLiteral("XMP data"));
        QTest::newRow("same, EXIF and XMP") << QList<int>{1, 1} << QList<int>{1, 2} << 1
                                            << exif.arg(QStringLiteral("EXIF and XMP data"));
        // The profile note and the EXIF/XMP note are two paragraphs joined by a blank line, the
        // profile note first.
        QTest::newRow("some, EXIF") << QList<int>{1, 0} << QList<int>{3, 0} << 0
                                    << some.arg(QStringLiteral("this picture"), QStringLiteral("a"))
                + QStringLiteral("\r\n\r\n") + exif.arg(QStringLiteral("EXIF and XMP data"));
    }
    void decision()
    {
        QFETCH(QList<int>, profiles);
        QFETCH(QList<int>, exifXmp);
        QFETCH(int, kept);
        QFETCH(QString, note);
        QList<PictureMetadata> pictures;
        for (int i = 0; i < profiles.size(); ++i) {
            // The pictures are named a, b, c… by position, which is how the expected notes list
            // them.
            PictureMetadata p{QString(QLatin1Char(char('a' + i))), {}};
            // 9 marks a profile as too large and carries no bytes. Any other number takes
            // profile()'s bytes, with 0 giving none.
            if (profiles[i] == 9)
                p.metadata.iccTooLarge = true;
            else
                p.metadata.icc = profile(profiles[i]);
            // Pictures beyond the end of exifXmp carry neither EXIF nor XMP.
            p.metadata.exif = i < exifXmp.size() && (exifXmp[i] & 1);
            p.metadata.xmp = i < exifXmp.size() && (exifXmp[i] & 2);
            pictures << p;
        }
        const MetadataDecision decision = DecideMetadata(pictures);
        // kept goes through profile() too, so 0 means the decision keeps no profile.
        QCOMPARE(decision.icc, profile(kept));
        QCOMPARE(decision.note, note);
    }

    // The whole job, at full and reduced size: the result carries the shared profile or none,
    // and the final message names the pictures whose colours may change.
    void jobKeepsProfile_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<QList<int>>("profiles");  // per input a, b, c: 0 none, 1 or 2 a profile
        QTest::addColumn<bool>("exif");            // b carries EXIF
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("message");
        const QString differ = QStringLiteral("Done.\r\n\r\nThe pictures carry different colour profiles, so the "
                                              "joined picture carries none. The colours of these pictures may look "
                                              "different in it: a.webp, b.webp, c.webp.");
        const QString some = QStringLiteral("Done.\r\n\r\nOnly some of the pictures carry a colour profile, so the "
                                            "joined picture carries none. The colours of these pictures may look "
                                            "different in it: a.webp, c.webp.");
        // Each case runs once at full size and once at 50 per cent.
        for (const bool reduced : {false, true}) {
            const char *size = reduced ? "reduced" : "full size";
            QTest::addRow("%s, same", size) << reduced << QList<int>{1, 1, 1} << false << 1 << QStringLiteral("Done.");
            QTest::addRow("%s, different", size) << reduced << QList<int>{1, 2, 1} << false << 0 << differ;
            QTest::addRow("%s, some", size) << reduced << QList<int>{2, 0, 2} << false << 0 << some;
            QTest::addRow("%s, none", size) << reduced << QList<int>{0, 0, 0} << false << 0 << QStringLiteral("Done.");
            QTest::addRow("%s, same, EXIF", size)
                << reduced << QList<int>{1, 1, 1} << true << 1
                << QStringLiteral("Done.\r\n\r\nThe pictures' EXIF data was left out of the joined picture: it "
                                  "describes each picture on its own, not the joined one.");
        }
    }
    void jobKeepsProfile()
    {
        QFETCH(bool, reduced);
        QFETCH(QList<int>, profiles);
        QFETCH(bool, exif);
        QFETCH(int, kept);
        QFETCH(QString, message);
        Job job;
        for (int i = 0; i < profiles.size(); ++i) {
            const QString name = QStringLiteral("%1.webp").arg(QLatin1Char(char('a' + i)));
            // job.add returns the input's path, which then gets its chunks from webpmux.
            const QString path = job.add(name, makePicture(8, 6, i));
            if (profiles[i])
                setChunk(path, QStringLiteral("icc"), profile(profiles[i]));
            if (exif && i == 1)
                setChunk(path, QStringLiteral("exif"), QByteArrayLiteral("Exif\0\0MM\0*"));
        }
        if (reduced) {
            job.settings.sizeMode = SizeMode::Reduced;
            job.settings.percentage = 50;
        }
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
        QCOMPARE(job.outcome.message, message);
        // The outcome's message is the only message the job gives.
        QCOMPARE(job.messages(), QStringList{message});
        const QString result = job.outPath(QStringLiteral("joined.webp"));
        QCOMPARE(webpmuxProfile(result), profile(kept));
        const QString info = webpmuxInfo(result);
        // EXIF and XMP never reach the result, whatever the inputs carry.
        QVERIFY2(!info.contains(QStringLiteral("EXIF")) && !info.contains(QStringLiteral("XMP")), qPrintable(info));
        QCOMPARE(info.contains(QStringLiteral("ICC profile")), kept != 0);
        // Opaque pictures of one height make a simple lossy file; only a kept profile extends it.
        const QByteArrayList chunks = kept ? QByteArrayList{"VP8X", "ICCP", "VP8 "} : QByteArrayList{"VP8 "};
        QCOMPARE(fourccs(readFile(result)), chunks);
        // Three 8 × 6 pictures side by side make 24 × 6; at 50 per cent that is 12 × 3.
        QCOMPARE(decodeWebp(result).size(), reduced ? QSize(12, 3) : QSize(24, 6));
        // Nothing but the result is left in the output folder.
        QCOMPARE(entriesOf(job.out), QStringList{QStringLiteral("joined.webp")});
    }

    // A job whose pictures carry no profile writes what the encoder wrote, byte for byte; one whose
    // pictures share one adds only the VP8X and ICCP chunks, with the same picture data.
    void noProfileUnchanged()
    {
        Job plain;
        const QList<QImage> pictures{makePicture(10, 7, 1), makePicture(5, 7, 2)};
        plain.add(QStringLiteral("a.webp"), pictures[0]);
        plain.add(QStringLiteral("b.webp"), pictures[1]);
        plain.start();
        QCOMPARE(plain.outcome.message, QStringLiteral("Done."));

        // The encoder run by hand on the joined picture.
        QImage joined(15, 7, QImage::Format_ARGB32);
        // The expected join: the 10 × 7 and 5 × 7 pictures side by side make 15 × 7. The first
        // picture fills x 0 to 9, and the second fills x 10 to 14.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 15; ++x)
                joined.setPixel(x, y, x < 10 ? pictures[0].pixel(x, y) : pictures[1].pixel(x - 10, y));
        const QString png = plain.sandbox.path(QStringLiteral("joined.png"));
        QVERIFY(joined.save(png, "PNG"));
        const QString byHand = plain.sandbox.path(QStringLiteral("by-hand.webp"));
        // cwebp with its default settings on the same joined picture; the job's file must equal it
        // byte for byte.
        const RunResult r = run(cwebpPath(), {QStringLiteral("-quiet"), png, QStringLiteral("-o"), byHand});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(describe(r)));
        const QByteArray plainBytes = readFile(plain.outPath(QStringLiteral("joined.webp")));
        QCOMPARE(plainBytes, readFile(byHand));

        Job shared;
        for (int i = 0; i < 2; ++i)
            setChunk(shared.add(QStringLiteral("%1.webp").arg(i), pictures[i]), QStringLiteral("icc"), profile(1));
        shared.start();
        QCOMPARE(shared.outcome.message, QStringLiteral("Done."));
        const QByteArray sharedBytes = readFile(shared.outPath(QStringLiteral("joined.webp")));
        // The shared file's extra bytes before the picture: 12 of RIFF header, 18 of VP8X chunk (8
        // header, 10 payload), 8 of ICCP header, then the profile and a pad byte if it is odd.
        // What follows must equal the plain file after its own 12-byte header.
        const qsizetype prefix = 12 + 18 + 8 + profile(1).size() + profile(1).size() % 2;
        QCOMPARE(sharedBytes.mid(prefix), plainBytes.mid(12));
    }

    // A picture left out does not count: its profile is not the result's.
    void leftOutPictureDoesNotCount()
    {
        Job job;
        setChunk(job.add(QStringLiteral("a.webp"), makePicture(6, 4, 1)), QStringLiteral("icc"), profile(1));
        // A picture whose data is cut short, after a sound header that carries another profile.
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("broken.webp"));
        writeWebp(makePicture(6, 4, 2), broken, true);
        setChunk(broken, QStringLiteral("icc"), profile(2));
        QByteArray bytes = readFile(broken);
        // Cutting 20 bytes off the end breaks the picture data, while the headers and the profile
        // stay whole.
        const qsizetype cut = bytes.size() - 20;
        bytes.truncate(cut);
        // The RIFF size is set to match the shorter file (its length less 8), so only the picture
        // data is broken.
        bytes.replace(4, 4, le32(quint32(cut - 8)));
        job.addBytes(QStringLiteral("b.webp"), bytes);
        setChunk(job.add(QStringLiteral("c.webp"), makePicture(6, 4, 3)), QStringLiteral("icc"), profile(1));
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
        QVERIFY2(job.outcome.message.startsWith(QStringLiteral("Done.\r\n\r\nThis file was left out:\r\nb.webp: ")),
                 qPrintable(job.outcome.message));
        // b is left out, so only a and c count, and they share profile(1). The result keeps it
        // even though b carried profile(2).
        QCOMPARE(webpmuxProfile(job.outPath(QStringLiteral("joined.webp"))), profile(1));
    }

    // No room for the copy that carries the profile: the result stays as the encoder made it, the
    // message says the profile is missing, and no copy is left behind.
    void profileWithoutRoom()
    {
        Job job;
        const QString disk = job.sandbox.mkdir(QStringLiteral("disk"));
        // A 256 KiB tmpfs; the test is skipped where mounting is not allowed.
        const SmallDisk small(disk, QStringLiteral("size=256k"));
        if (!small.mounted())
            QSKIP("cannot mount a small tmpfs here (not permitted): no full disk to try");
        job.settings.outputFolder = job.out = disk;
        // A profile larger than the disk: the joined picture fits, a copy carrying it does not.
        QByteArray large(512 * 1024, '\0');
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char(i * 7 + i / 251);
        for (int i = 0; i < 2; ++i)
            setChunk(job.add(QStringLiteral("%1.webp").arg(i), makePicture(6, 4, i)), QStringLiteral("icc"), large);
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
        QCOMPARE(job.outcome.message,
                 QStringLiteral("Done.\r\n\r\nThe pictures' colour profile could not be added to joined.webp (the disk "
                                "of the output folder is full), so its colours may look different from theirs."));
        QCOMPARE(entriesOf(disk), QStringList{QStringLiteral("joined.webp")});
        const QString result = disk + QStringLiteral("/joined.webp");
        // The result is the encoder's plain file with no VP8X or ICCP chunk. Two 6 × 4 pictures
        // side by side give 12 × 4.
        QCOMPARE(fourccs(readFile(result)), QByteArrayList{"VP8 "});
        QCOMPARE(decodeWebp(result).size(), QSize(12, 4));
    }

    // A joined picture too large for WebP is kept as joined.png, or as joined (2).png beside the
    // user's: it carries the shared profile as joined.webp would, or none, and says why.
    void keptPictureCarriesProfile_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<QList<int>>("profiles");
        QTest::addColumn<bool>("pngTaken");  // the user's joined.png is there
        QTest::addColumn<int>("kept");
        QTest::newRow("full size") << false << QList<int>{1, 1, 1} << false << 1;
        QTest::newRow("full size, joined.png taken") << false << QList<int>{2, 2, 2} << true << 2;
        QTest::newRow("reduced, up and down") << true << QList<int>{1, 1, 1} << false << 1;
        QTest::newRow("different") << false << QList<int>{1, 2, 1} << false << 0;
    }
    void keptPictureCarriesProfile()
    {
        QFETCH(bool, reduced);
        QFETCH(QList<int>, profiles);
        QFETCH(bool, pngTaken);
        QFETCH(int, kept);
        Job job;
        for (int i = 0; i < profiles.size(); ++i) {
            const QString name = QStringLiteral("%1.webp").arg(QLatin1Char(char('a' + i)));
            // Three 8000-pixel pictures in a row make 24000 wide, or 10 × 24000 stacked. Either
            // way this is more than WebP's 16383 a side.
            const QImage picture = reduced ? makePicture(10, 8000, i) : makePicture(8000, 10, i);
            setChunk(job.add(name, picture), QStringLiteral("icc"), profile(profiles[i]));
        }
        if (reduced) {
            job.settings.sizeMode = SizeMode::Reduced;
            job.settings.vertical = true;
        }
        const QByteArray users("the user's own");
        // The user's joined.png holds plain text. It must come out unchanged while the result goes
        // to joined (2).png.
        if (pngTaken)
            QVERIFY(writeFile(job.outPath(QStringLiteral("joined.png")), users));
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        const QString name = pngTaken ? QStringLiteral("joined (2).png") : QStringLiteral("joined.png");
        QVERIFY2(job.outcome.message.contains(name), qPrintable(job.outcome.message));
        const QImage read(job.outPath(name));
        // In reduced mode too, the kept picture here is the full 10 × 24000.
        QCOMPARE(read.size(), reduced ? QSize(10, 24000) : QSize(24000, 10));
        QCOMPARE(read.colorSpace().iccProfile(), profile(kept));
        // The note about different profiles is in the message exactly when no profile was kept.
        QCOMPARE(job.outcome.message.contains(QStringLiteral("\r\n\r\nThe pictures carry different colour profiles")),
                 kept == 0);
        if (pngTaken)
            QCOMPARE(readFile(job.outPath(QStringLiteral("joined.png"))), users);
        // Apart from the two PNG names, nothing may be left in the output folder.
        QStringList left = entriesOf(job.out);
        left.removeAll(QStringLiteral("joined.png"));
        left.removeAll(QStringLiteral("joined (2).png"));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
    }

    // The strips of a very wide reduced-size join carry the shared profile too, or none.
    void stripsCarryProfile_data()
    {
        QTest::addColumn<QList<int>>("profiles");
        QTest::addColumn<int>("kept");
        QTest::newRow("same") << QList<int>{1, 1} << 1;
        QTest::newRow("different") << QList<int>{1, 2} << 0;
    }
    void stripsCarryProfile()
    {
        QFETCH(QList<int>, profiles);
        QFETCH(int, kept);
        Job job;
        for (int i = 0; i < profiles.size(); ++i) {
            const QString name = QStringLiteral("%1.webp").arg(QLatin1Char(char('a' + i)));
            // 10000 and 9000 pixels wide, 2 high: 19000 together, over 16383, while each picture
            // fits in a strip of its own.
            setChunk(job.add(name, makePicture(10000 - i * 1000, 2, i)), QStringLiteral("icc"), profile(profiles[i]));
        }
        job.settings.sizeMode = SizeMode::Reduced;
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
        const QStringList strips{QStringLiteral("joined-1.png"), QStringLiteral("joined-2.png")};
        // In reduced mode this join comes out as two PNG strips and nothing else.
        QCOMPARE(entriesOf(job.out), strips);
        for (const QString &strip : strips) {
            const QImage read(job.outPath(strip));
            // The first strip holds the 10000-wide picture and the second the 9000-wide one.
            QCOMPARE(read.width(), strip == strips[0] ? 10000 : 9000);
            QCOMPARE(read.colorSpace().iccProfile(), profile(kept));
        }
        QVERIFY2(job.outcome.message.startsWith(QStringLiteral("The joined picture is wider than WebP allows")),
                 qPrintable(job.outcome.message));
        QCOMPARE(job.outcome.message.contains(QStringLiteral("\r\n\r\nThe pictures carry different colour profiles")),
                 kept == 0);
    }
};

QTEST_MAIN(TestMetadata)
#include "test_metadata.moc"
