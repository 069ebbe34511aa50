#include "join/JobPictures.h"

#include "plan/JoinPlan.h"

#include <QImageReader>

QImage LoadJobPicture(const QString &path, const char *format)
{
    // Qt refuses pictures over 256 MiB by default; the job takes on up to 1 GiB. The limit is the
    // whole process's, so it is raised only for the job's own reads: pictures the window loads
    // keep Qt's guard.
    const int usual = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(int(JoinPlan::MaxCanvasPixels * 4 / (1024 * 1024)));
    QImage picture;
    picture.load(path, format);
    QImageReader::setAllocationLimit(usual);
    return picture;
}

QImage ScaleJobPicture(const QImage &picture, const QSize &size)
{
    return size == picture.size() ? picture : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
