/*
 * Follows links; only a regular file counts, and an empty path never does.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <sys/stat.h>

bool RegularFileExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0
        && S_ISREG(st.st_mode);
}
