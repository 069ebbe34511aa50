#pragma once
#include <QByteArrayView>
#include <QString>

// What the start of a file says about it as a WebP picture, read without decoding it.
struct WebpHeader
{
    int width = 0;
    int height = 0;
    QString problem;  // why it cannot be decoded to one picture; empty for a still WebP
    bool alpha = false;  // it says it has transparent parts (a hint: they may all be opaque)
    // A plain file whose RIFF holds its picture's chunk and nothing else: it carries no colour
    // profile, EXIF or XMP, so nothing more need be read of it for them.
    bool pictureOnly = false;
    qint64 fileBytes = -1;  // the file's size when it was read; -1: not read
    // The regular file read, as the system knows it (device and inode), whatever name reached it;
    // identified is false when no regular file was opened.
    bool identified = false;
    quint64 device = 0;
    quint64 inode = 0;
    bool ok() const { return problem.isEmpty(); }
};

// The picture's size as its bitstream's own frame header gives it (a VP8 key frame's or a VP8L
// header's), held against the container: the RIFF size and every chunk's size against the
// file's, and an extended file's canvas against the frame. A file whose picture data is missing
// or cut short, or whose header and frame disagree, has a problem, so a header alone can never
// claim a size. head is the file's first bytes, fileSize its whole size. When head ends before
// the answer, *needs (when given) is set to how many bytes from the start are needed and the
// result is not the answer; with the whole file as head, it is always the answer.
WebpHeader ParseWebpHeader(QByteArrayView head, qint64 fileSize, qint64 *needs = nullptr);

// Reads a regular file's first few KB (more only when its chunks before the picture need it)
// and parses them: one open and one read for most files.
WebpHeader ReadWebpHeader(const QString &path);

// An input as listed: "the file cannot be found" when nothing is at path, else its header. The
// job and its plan (--dry-run) give a file left out the same reason.
WebpHeader ReadInputHeader(const QString &path);
