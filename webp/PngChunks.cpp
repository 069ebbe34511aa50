/*
 * Adds a colour profile to a finished PNG. WriteWithProfile checks the signature and IHDR, matches
 * the profile's colour space to IHDR's colour type, and walks the chunk headers up to the first
 * IDAT to refuse one that already has iCCP or sRGB. It then writes the first 33 bytes, a new iCCP
 * chunk and the rest of the file. Crc32 gives that chunk's checksum.
 */
#include "webp/PngChunks.h"

#include "webp/DeviceBytes.h"
#include "webp/WebpChunks.h"

#include <QIODevice>
#include <QtEndian>

#include <array>

namespace PngChunks {

namespace {

// The most chunks walked before the first IDAT; past this the file counts as cut short.
constexpr int MostPngChunks = 4096;

quint32 be32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

QByteArray be32Bytes(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

}  // namespace

quint32 Crc32(const QByteArray &bytes)
{
    // The byte table for the CRC-32 that PNG uses, built once, on the first call.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xff] ^ (crc >> 8);
    // The CRC starts and ends inverted, so an empty array gives 0.
    return crc ^ 0xffffffffu;
}

QString WriteWithProfile(QIODevice &in, QIODevice &out, const QByteArray &icc)
{
    if (icc.isEmpty() || icc.size() > WebpChunks::LargestProfile)
        return QStringLiteral("the colour profile is empty or too large");
    // The PNG signature, IHDR's length and type, its 13 data bytes and its CRC: 33 bytes.
    constexpr qint64 IhdrEnd = 8 + 8 + 13 + 4;
    const QByteArray start = DeviceBytes::ReadAt(in, 0, IhdrEnd);
    if (start.isEmpty() || !start.startsWith("\x89PNG\r\n\x1a\n") || be32(start, 8) != 13
        || start.mid(12, 4) != "IHDR")
        return QStringLiteral("it is not a PNG file");
    // A grey PNG takes a grey profile, a colour one a colour profile.
    const bool grey = (quint8(start.at(8 + 8 + 9)) & 2) == 0;
    // Bytes 16 to 19 of an ICC profile's header give its colour space.
    const QByteArray space = icc.mid(16, 4);
    if ((grey && space == "RGB ") || (!grey && space == "GRAY"))
        return QStringLiteral("the colour profile does not fit its colours");

    const qint64 fileSize = in.size();
    qint64 offset = IhdrEnd;
    for (int count = 0;; ++count) {
        const QByteArray header = count < MostPngChunks ? DeviceBytes::ReadAt(in, offset, 8) : QByteArray();
        if (header.isEmpty())
            return QStringLiteral("it is cut short");
        const QByteArray type = header.mid(4, 4);
        if (type == "IDAT")
            break;
        if (type == "iCCP" || type == "sRGB")
            return QStringLiteral("it names its colours already");
        // Length, type, data and CRC: a 20-byte chunk at offset 33 puts the next header at 65.
        offset += 8 + qint64(be32(header, 0)) + 4;
        if (offset > fileSize)
            return QStringLiteral("it is cut short");
    }

    // The name is the profile's for the PNG reader; its bytes follow, compressed with zlib.
    const QByteArray data = QByteArray("ICC profile") + '\0' + '\0' + qCompress(icc, 9).mid(4);
    const QByteArray body = "iCCP" + data;
    // The length counts the data alone, while the CRC covers the type and the data.
    const QByteArray chunk = be32Bytes(quint32(data.size())) + body + be32Bytes(Crc32(body));
    if (!DeviceBytes::WriteAll(out, start) || !DeviceBytes::WriteAll(out, chunk) || !DeviceBytes::CopyRange(in, out, IhdrEnd, fileSize))
        return QStringLiteral("it could not be written");
    return {};
}

}  // namespace PngChunks
