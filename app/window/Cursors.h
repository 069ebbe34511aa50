#pragma once
#include <QCursor>
#include <QImage>
#include <QString>

// A Windows cursor file (.cur) as a pointer: its picture, and its hotspot as the file gives it.
// An icon file (.ico) has no hotspot and gets the picture's centre. Fails with a description
// when the file cannot be read as either.
QCursor LoadCursorFile(const QString &path);

// The Move Up / Move Down pictures: a 32 × 32 arrow drawn in color on a transparent ground.
QImage ArrowPicture(bool up, const QColor &color);
