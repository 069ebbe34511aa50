#pragma once
// Writes one picture as a Windows icon (.ico) or cursor (.cur) file: a single 32-bit entry with an
// AND mask, the layout every reader of the format knows, Qt's included.
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <optional>

// The file's bytes. With a hotspot the file is a cursor, without one an icon.
QByteArray iconFileBytes(const QImage &image, std::optional<QPoint> hotspot);
