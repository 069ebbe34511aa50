/*
 * Scans /proc/meminfo for the MemAvailable line and converts its kilobyte count to bytes.
 */
#include "platform/MemoryAvailable.h"

#include <QByteArray>
#include <QFile>

qint64 MemoryAvailable()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return -1;
    // "MemAvailable:   12345678 kB"
    for (QByteArray line = meminfo.readLine(); !line.isEmpty(); line = meminfo.readLine()) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        bool ok = false;
        const qint64 kib = words.size() >= 2 ? words.at(1).toLongLong(&ok) : 0;
        // "MemAvailable: 2048 kB" splits into words, the second is 2048, giving 2097152; a
        // non-number gives -1.
        return ok ? kib * 1024 : -1;
    }
    return -1;
}
