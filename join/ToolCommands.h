#pragma once
// Every command line the job runs, as pure functions of their inputs, so they can be tested
// without running anything. They keep the plan's namespace: they carry it out.
#include "plan/JoinPlan.h"

#include <QString>
#include <QStringList>

namespace JoinPlan {

// The joiner's list of decoded pictures, in the work folder.
inline const QString ListFile = QStringLiteral("filelist.txt");
// The joined picture the joiner hands the encoder when the pictures travel raw, in the work
// folder: its ".pam" makes the joiner write PAM.
inline const QString JoinedRawFile = QStringLiteral("joined.pam");

QStringList JoinerCommand(const QString &workFolder, bool vertical, const QString &joinedPng);
// The joiner given every place by the list file itself (see PlacedList).
QStringList PlacedJoinerCommand(const QString &workFolder, const QString &listFile, const QString &joinedPng);

// threaded: libwebp's -mt, which writes the same bytes sooner.
QStringList EncoderCommand(const QString &encoder, const QString &inputPng, const QString &outputWebp,
                           bool threaded = false, const EncoderOptions &options = {});
QStringList ConverterCommand(const QString &converter, const QString &format, const QString &file);

}  // namespace JoinPlan
