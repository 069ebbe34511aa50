#pragma once
// Files a test plants for a job to read. A table's column holds the function that makes each one,
// so the test's body makes whatever its row names without looking words up.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMetaType>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include <functional>

#include <sys/stat.h>

namespace TestSupport {

// Makes something at path: a file, a folder, a FIFO, a link, or nothing at all. Fails the test
// when it cannot.
using Planter = std::function<void(const QString &path)>;

// A file of a table: where it goes (relative to the test's folder) and how it is made.
struct PlantedFile
{
    QString name;
    Planter plant;
};
using PlantedFiles = QList<PlantedFile>;

namespace Plant {

// A real lossless WebP of makePicture(width, height, seed).
inline Planter webp(int width, int height, int seed = 1)
{
    return [=](const QString &path) { writeWebp(makePicture(width, height, seed), path); };
}

// A real lossless WebP of one colour (solidWebp): a few dozen bytes, whatever its size.
inline Planter solid(int width, int height)
{
    return [=](const QString &path) { QVERIFY(writeFile(path, solidWebp(width, height))); };
}

// A PNG picture, whatever its name says.
inline Planter png(int width, int height, int seed = 0)
{
    return [=](const QString &path) { QVERIFY(makePicture(width, height, seed).save(path, "PNG")); };
}

// A file of these bytes.
inline Planter bytes(const QByteArray &content)
{
    return [=](const QString &path) { QVERIFY(writeFile(path, content)); };
}

inline void nothing(const QString &)
{
}

inline void empty(const QString &path)
{
    QVERIFY(writeFile(path, {}));
}

inline void folder(const QString &path)
{
    QVERIFY(QDir().mkdir(path));
}

inline void fifo(const QString &path)
{
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

inline void linkToDevZero(const QString &path)
{
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
}

// Bytes of no format, from a fixed sequence.
inline void randomBytes(const QString &path)
{
    QByteArray bytes;
    quint32 x = 12345;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes += char(x >> 24);
    }
    QVERIFY(writeFile(path, bytes));
}

// An animated WebP of two frames (img2webp).
inline void animated(const QString &path)
{
    const QString img2webp = QStandardPaths::findExecutable(QStringLiteral("img2webp"));
    QVERIFY2(!img2webp.isEmpty(), "img2webp is not installed");
    const QString f1 = path + QStringLiteral(".f1.png"), f2 = path + QStringLiteral(".f2.png");
    QVERIFY(makePicture(8, 8, 1).save(f1, "PNG"));
    QVERIFY(makePicture(8, 8, 2).save(f2, "PNG"));
    const RunResult r = run(img2webp, {QStringLiteral("-lossless"), f1, f2, QStringLiteral("-o"), path});
    QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
    QVERIFY(readFile(path).contains("ANMF"));
    QFile::remove(f1);
    QFile::remove(f2);
}

namespace Detail {

// A lossy WebP cut in half; with mended, its RIFF and frame chunk claim just what is there, so
// only the picture data is short.
inline void cutShort(const QString &path, bool mended)
{
    const QString whole = path + QStringLiteral(".whole.webp");
    writeWebp(makePicture(64, 64, 5), whole, true);
    QByteArray bytes = readFile(whole);
    QFile::remove(whole);
    QCOMPARE(bytes.mid(12, 4), QByteArray("VP8 "));
    bytes.truncate(bytes.size() / 2 & ~1);
    if (mended) {
        qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
        qToLittleEndian<quint32>(quint32(bytes.size() - 20), bytes.data() + 16);
    }
    QVERIFY(writeFile(path, bytes));
}

}  // namespace Detail

// A WebP that ends before its picture data does, and says so in its chunk sizes.
inline void truncated(const QString &path)
{
    Detail::cutShort(path, false);
}

// A WebP cut short whose sizes were mended to hide the cut: only decoding finds it.
inline void mended(const QString &path)
{
    Detail::cutShort(path, true);
}

}  // namespace Plant

// Plants each file under folder; false when one failed (the test has failed then).
inline bool PlantAll(const PlantedFiles &files, const QString &folder)
{
    for (const PlantedFile &file : files) {
        file.plant(folder + QLatin1Char('/') + file.name);
        if (QTest::currentTestFailed())
            return false;
    }
    return true;
}

}  // namespace TestSupport

Q_DECLARE_METATYPE(TestSupport::Planter)
Q_DECLARE_METATYPE(TestSupport::PlantedFiles)
