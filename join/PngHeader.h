#pragma once
#include <QSize>
#include <QString>

// The size a PNG's header gives; an empty size when path holds no PNG header. Read here rather
// than by Qt, whose reader refuses a side over a million pixels and would hide why WebP cannot
// take the picture.
QSize ReadPngSize(const QString &path);

// The size of a decoded picture: a PNG's header, or a PAM's (WIDTH and HEIGHT before ENDHDR).
// An empty size when path holds neither.
QSize ReadPictureSize(const QString &path);
