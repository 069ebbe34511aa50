#pragma once
// What the steps of a join hand on: the joining steps what they joined, the encoder what it made.
#include "plan/JobProblem.h"

#include <QString>
#include <QStringList>

// The one joined picture a joining step made, for the encoder.
struct JoinedPicture
{
    QString path;      // empty: none was made
    bool raw = false;  // raw PAM in the work folder, planned to fit WebP; else a PNG of the job's own
                       // in the output folder
};

// What a joining step made: the joined picture, or the strips it cut it into, or why neither.
struct Joined
{
    JobProblem problem;     // why nothing was made; None when something was
    JoinedPicture picture;
    // The strips made instead: in place as the results joined-N.png, or PNGs of the job's own
    // still to be encoded (--split).
    QStringList strips;
};

// What an encode came to: why no WebP was made (None when it was), and where the joined picture
// was kept for the user then.
struct Encoded
{
    JobProblem problem;
    QString kept;
};
