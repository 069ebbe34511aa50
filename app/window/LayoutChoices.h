#pragma once
// The layouts the window offers besides the two directions and the percentage: how they read in
// the window (captions that follow the direction), how they are remembered (one table of keys),
// and what the job takes of them.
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

// A remembered choice: its key in the settings, its start-up label, the text a file without the
// key gives, what a good text looks like (for the report), and how a text becomes the choice and
// back. The table drives both the start-up's loading and the saving on change.
struct LayoutKey
{
    const char *key;
    int label;
    const char *defaultText;
    const char *expected;
    // False when the text cannot be read; the choices are then left as they were.
    bool (*read)(const QString &text, LayoutChoices &choices);
    QString (*write)(const LayoutChoices &choices);
};

// "Align", "Gap", "Background", "WrapAfter", "SameSize", "Quality", "Lossless", "Split", in the
// order they are loaded.
const QList<LayoutKey> &LayoutKeys();

// #RRGGBB for an opaque colour, #RRGGBBAA otherwise, upper-case digits.
QString ColourText(const QColor &colour);
