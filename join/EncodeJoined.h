#pragma once
#include "join/Labels.h"

#include <QString>

struct JobContext;

// Encodes {output}joined.png to joined.webp, with the carried encoders. Returns the problem when
// no joined.webp was made though a joined PNG existed; the PNG is then kept for the user.
// Nothing to do (and no problem) when there is no joined PNG. stem: joined, or a strip's joined-N.
QString EncodeJoined(JobContext &job, const EncodeLabels &labels, const QString &stem = QStringLiteral("joined"));
