#pragma once
// A PNG's chunks, as far as the joined picture's colour profile needs them: the strips of a very
// wide join get their pictures' profile as an iCCP chunk.
#include <QByteArray>
#include <QString>

class QIODevice;

namespace PngChunks {

// The CRC-32 a PNG chunk ends with, over its type and data.
quint32 Crc32(const QByteArray &bytes);

// Writes to out the PNG in with an iCCP chunk right after IHDR. Refuses a PNG that already
// names its colours (iCCP or sRGB).
QString WriteWithProfile(QIODevice &in, QIODevice &out, const QByteArray &icc);

}  // namespace PngChunks
