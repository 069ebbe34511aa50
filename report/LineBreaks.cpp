/*
 * Turns each CR LF and each lone CR into a single LF.
 */
#include "report/LineBreaks.h"

#include <QRegularExpression>

QString WithLineFeeds(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r"));
    return QString(text).replace(lineEnd, QStringLiteral("\n"));
}
