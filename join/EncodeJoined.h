#pragma once
#include "join/JobProblem.h"
#include "join/Labels.h"

#include <QString>

struct JobContext;

// Encodes the joined picture (JobContext::joinedPicture, else {output}joined.png) to joined.webp,
// with the carried encoders. Returns the problem when no joined.webp was made though a joined
// picture existed; it is then kept for the user as a PNG. Nothing to do (and None) when
// there is no joined picture. stem: joined, or a strip's joined-N (always a PNG).
JobProblem EncodeJoined(JobContext &job, const EncodeLabels &labels, const QString &stem = QStringLiteral("joined"));
