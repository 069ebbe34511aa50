#pragma once
// What a job works from, as the window or the command line sets it.
#include "plan/JoinPlan.h"

#include <QString>
#include <QStringList>

// How many decodes a job runs at once unless told otherwise: one per processor, at most 8.
int DefaultDecodeSlots();

// The decoded pixels the decodes in flight may hold together (width × height × 4 bytes from each
// input's header). A single picture over the budget still runs, alone.
inline constexpr qint64 DefaultDecodeBudget = qint64(1) << 30;

enum class SizeMode { Full, Reduced };

// What a job works from, taken when it starts: later edits of the list or the options do not
// change a running job.
struct JobSettings
{
    QStringList rows;          // full paths, in picture order
    bool vertical = false;     // up and down; otherwise left and right
    SizeMode sizeMode = SizeMode::Full;
    int percentage = 100;      // reduced size only, 1..100
    QString outputFolder;      // as the user typed it; a trailing '/' is optional
    int decodeSlots = DefaultDecodeSlots();  // decodes at once; 1: one after another
    qint64 decodeBudget = DefaultDecodeBudget;  // bytes of decoded pixels the decodes may hold

    // Layouts: the command line's options and the window's layout panel; the defaults are the plain join.
    JoinPlan::Align align = JoinPlan::Align::Start;
    int gap = 0;
    int across = 0;
    JoinPlan::Fit fit = JoinPlan::Fit::None;
    JoinPlan::Background background;
    JoinPlan::EncoderOptions encoder;
    bool split = false;  // a result too large for WebP becomes WebP strips
    bool splitOffered = false;  // the front end has --split: a refusal may suggest it

    JoinPlan::LayoutOptions layoutOptions() const
    {
        return {vertical, align, gap, across, fit};
    }
    // The joiner's own arrangement by its mode word, no picture scaled for it and nothing to
    // draw under the pictures: its mode word knows no background.
    bool plainLayout() const
    {
        return layoutOptions().plain() && fit == JoinPlan::Fit::None && !background.drawn();
    }
    // The reduced-size join's opaque road: bitmaps through the converter onto the canvas colour.
    bool throughBitmaps() const { return background.kind == JoinPlan::Background::Kind::Default; }
    // The pictures travel between the tools as raw PAM, with nothing to compress or uncompress,
    // when decodes run side by side and only our own tools read them: the joiner, or the converter
    // that makes the reduced-size join's bitmaps; not where the job reads or scales a decoded
    // picture itself (--fit at full size, reduced size without bitmaps). The one-at-a-time job
    // keeps its PNGs.
    bool rawPictures() const
    {
        if (decodeSlots <= 1)
            return false;
        return sizeMode == SizeMode::Full ? fit == JoinPlan::Fit::None : throughBitmaps();
    }
    JoinPlan::Cut cut() const
    {
        return split ? JoinPlan::Cut::WebpStrips
                     : sizeMode == SizeMode::Reduced ? JoinPlan::Cut::PngStrips : JoinPlan::Cut::None;
    }
};
