#pragma once
// The RIFF container of a WebP file without decoding its picture: the chunks, the metadata they
// carry (colour profile, EXIF, XMP), and a finished file rewritten to carry a colour profile.
#include "webp/RiffChunks.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

namespace WebpChunks {

// A colour profile larger than this is not carried from picture to picture (real ones are a few KB).
inline constexpr qint64 LargestProfile = 16 * 1024 * 1024;

using Chunk = Riff::Chunk;

struct Layout
{
    QList<Chunk> chunks;  // in file order; those read before a fault when there is one
    QString problem;      // why the container is not sound; empty when it is
    bool ok() const { return problem.isEmpty() && !chunks.isEmpty(); }
};

// Reads the chunk headers, seeking past the payloads; a file of more than maxChunks chunks is
// refused. The chunks must tile the RIFF payload exactly and the file must hold all of it.
Layout ReadLayout(QIODevice &file, int maxChunks = 4096);

// What a viewer takes from a WebP besides its pixels.
struct Metadata
{
    QByteArray icc;            // the colour profile: an ICCP chunk that VP8X's flag announces
    bool iccTooLarge = false;  // it has one, larger than LargestProfile (icc is empty then)
    bool exif = false;         // an EXIF chunk
    bool xmp = false;          // an XMP chunk
    bool hasProfile() const { return !icc.isEmpty() || iccTooLarge; }
};

// Read leniently, as a viewer would: the chunks before a fault still count. Nothing for a file
// that is not a WebP.
Metadata ReadMetadata(QIODevice &file);
// Opens only a regular file, and never waits on one (a FIFO in its place).
Metadata ReadMetadata(const QString &path);

// Writes to out the WebP in with icc as its colour profile: a simple (VP8 or VP8L) file becomes
// an extended one, with a VP8X chunk giving the canvas and the alpha flag from its bitstream;
// the ICCP chunk comes right after VP8X and replaces one already there; every other chunk is
// copied as it is. Returns why it cannot, and then out holds nothing useful.
QString WriteWithProfile(QIODevice &in, QIODevice &out, const QByteArray &icc);

}  // namespace WebpChunks
