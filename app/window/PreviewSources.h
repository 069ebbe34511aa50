#pragma once
// What the preview reads of the list's files, off the window's thread: their headers, kept while
// a file stays the same, and small pictures of them decoded by libwebp.
#include "plan/HeaderPlan.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

// The header of each file, by path, read again only when the file's size or time changed. Safe
// to use from several threads.
class HeaderCache
{
public:
    // stamp, when given, is set to the file's FileStamp as it was read.
    InputHeader header(const QString &path, QString *stamp = nullptr);
    // How many headers were read from their files (not taken from the cache).
    qint64 reads() const;

private:
    struct Entry
    {
        qint64 size = -1;
        qint64 modified = 0;
        InputHeader header;
    };
    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    qint64 m_reads = 0;
};

// The file's identity for the caches: its path, size and time, which change when it does.
QString FileStamp(const QString &path);

// The picture at path decoded by libwebp straight to at most size (its own scaling, proportions
// kept), premultiplied; a null image when it cannot be decoded.
QImage DecodeThumbnail(const QString &path, QSize size);
