#pragma once
// Reading and copying a file's bytes by position, for the container parsers and rewriters.
#include <QByteArray>

class QIODevice;

namespace DeviceBytes {

// Exactly length bytes at pos, or an empty array.
QByteArray ReadAt(QIODevice &file, qint64 pos, qint64 length);
bool WriteAll(QIODevice &out, const QByteArray &bytes);
// Copies [from, to) of in to out.
bool CopyRange(QIODevice &in, QIODevice &out, qint64 from, qint64 to);

}  // namespace DeviceBytes
