#pragma once
// The layouts the window offers besides the two directions and the percentage: how they read in
// the window (captions that follow the direction) and what the job takes of them.
#include "plan/JobSettings.h"
#include "plan/JoinPlan.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct LayoutChoices
{
    JoinPlan::Align align = JoinPlan::Align::Start;
    int gap = 0;
    JoinPlan::Background background;  // Default: the plain join's bytes
    int wrapAfter = 0;                // pictures a line; 0: one line
    JoinPlan::Fit sameSize = JoinPlan::Fit::None;
    int quality = -1;                 // -1: the encoder's default
    bool lossless = false;
    bool split = false;

    bool operator==(const LayoutChoices &other) const;

    // The job's settings with these choices; with the defaults they are left as they were.
    void applyTo(JobSettings &settings) const;
};

namespace LayoutCaptions {

// The three alignments, start first: across a row (left and right) or a column (up and down).
QStringList Align(bool vertical);
// What "Wrap after" shows for 0.
QString OneLine(bool vertical);
// The three choices of "Same size", off first.
QStringList SameSize(bool vertical);
// The three background choices' captions.
QStringList Background();

}  // namespace LayoutCaptions

// #RRGGBB for an opaque colour, #RRGGBBAA otherwise, upper-case digits.
QString ColourText(const QColor &colour);
