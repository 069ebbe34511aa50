/*
 * Builds the error report's text and shows it through Dialogs; the three-argument text takes its
 * support address from BuildConfig.
 */
#include "report/ErrorReport.h"

#include "report/BuildConfig.h"
#include "report/Dialogs.h"

namespace ErrorReport {

QString text(const QString &description, const QString &location, int label, const QString &supportAddress)
{
    QString report = description + QStringLiteral("\r\n") + QStringLiteral("in ") + location
        + QStringLiteral(" ") + QStringLiteral("at line ") + QString::number(label);
    if (!supportAddress.isEmpty())
        report += QStringLiteral("\r\r") + QStringLiteral("Please email screenshot of this message to ")
            + supportAddress;
    return report;
}

QString text(const QString &description, const QString &location, int label)
{
    return text(description, location, label, QString::fromUtf8(BuildConfig::SupportEmail));
}

void show(Dialogs &dialogs, const QString &description, const QString &location, int label)
{
    dialogs.errorReport(text(description, location, label));
}

}  // namespace ErrorReport
