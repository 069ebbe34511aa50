#include "platform/ProcessorWidth.h"

#include <QSysInfo>

QString ProcessorWidth()
{
    // The kernel's architecture, not this build's: a 32-bit build on a 64-bit kernel still says 64.
    const QString arch = QSysInfo::currentCpuArchitecture();
    return arch.contains(QLatin1String("64")) ? QStringLiteral("64") : QStringLiteral("32");
}
