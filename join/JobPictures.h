#pragma once
// The job's own reads and scaling of its pictures.
#include <QImage>
#include <QSize>
#include <QString>

// A picture of the job read at any size the job takes on (Qt's own guard is lower); null on failure.
QImage LoadJobPicture(const QString &path, const char *format);
// The picture at size, with the reduced-size join's filter; alpha kept.
QImage ScaleJobPicture(const QImage &picture, const QSize &size);
