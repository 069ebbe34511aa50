/*
 * Turns job settings, headers already read and the output folder's facts into what the preview
 * shows, without decoding any picture. MakePreviewPlan plans from the headers, has PreviewWords
 * write the result lines, lists rows whose header failed, picks the canvas fill, and then lays out
 * the planned pictures with JoinPlan::PlanLayout to get the canvas, boxes and strip cut lines.
 * PreviewWords builds a result line, a memory line and at most one line on what stops the join.
 */
#include "app/window/PreviewPlan.h"

#include "plan/Messages.h"
#include "platform/FileHelpers.h"

namespace {

// Divisions by this round up: 1 byte shows as 1 MiB, exactly 2 MiB as 2.
constexpr qint64 MiB = qint64(1) << 20;

// The reduced-size join's canvas colour, where it draws through bitmaps.
const QColor BitmapCanvas(240, 240, 240);

QString pictures(qint64 count)
{
    // A count of 0 reads "0 pictures".
    return count == 1 ? QStringLiteral("1 picture") : QStringLiteral("%1 pictures").arg(count);
}

}  // namespace

QString PreviewWords(const JobSettings &settings, const HeaderPlan &plan, const OutputFolderFacts &facts)
{
    using R = HeaderPlan::Result;
    // An empty list returns at once, with no memory or left-out text.
    if (settings.rows.isEmpty())
        return QStringLiteral("Result: no pictures in the list yet");
    QStringList lines;
    QString result;
    // The list has rows but none survived planning, so no size can be given.
    if (plan.rows.isEmpty()) {
        result = QStringLiteral("Result: nothing to join, no file is a WebP picture");
    } else {
        result = QStringLiteral("Result: %1 × %2 pixels, %3")
                     .arg(plan.whole.width)
                     .arg(plan.whole.height)
                     .arg(pictures(plan.rows.size()));
        if (plan.result == R::WebpStrips || plan.result == R::PngStrips)
            result += QStringLiteral(" in %1 strips").arg(plan.strips.size());
        if (plan.result == R::PngStrips)
            result += QStringLiteral(" (PNG)");
        // KeptPng is tested first, so a kept PNG never also says lossless; PngStrips and Refused
        // never say it either.
        if (plan.result == R::KeptPng)
            result += QStringLiteral(", too large for WebP: it would be kept as %1").arg(facts.keptName);
        else if (settings.encoder.lossless && plan.result != R::PngStrips && plan.result != R::Refused)
            result += QStringLiteral(", lossless");
    }
    // Skipped pictures are counted even when nothing is left to join.
    if (!plan.skipped.isEmpty())
        result += QStringLiteral("; %1 left out").arg(plan.skipped.size());
    lines << result;
    if (!plan.rows.isEmpty()) {
        const MemoryEstimate estimate = EstimateMemory(settings, plan);
        // The memory line appears only when some picture is planned, in whole MiB rounded up.
        lines << QStringLiteral("Memory needed: about %1 MiB (%2)").arg((estimate.process + MiB - 1) / MiB).arg(estimate.which);
        // What the command line says before the work: too large for any strip, for memory, for
        // this machine. The folder's own problems are told by "Start Joining".
        if (plan.result == HeaderPlan::Result::Refused) {
            // A refused plan is told only by this notice; the memory and PlanProblem checks run
            // only when the plan is not refused, and of PlanProblem's answers only TooLarge is
            // shown.
            lines << TooLargeNotice(settings, plan, facts);
        } else if (!plan.largest.fitsMemory()) {
            // Said without the job's search for the pictures to blame, which grows with the
            // cube of the rows; the preview shows every picture's box.
            lines << Messages::CanvasTooLarge(plan.largest.width, plan.largest.height, JoinPlan::MaxCanvasPixels);
        } else if (const JobProblem problem = PlanProblem(settings, plan, facts); problem.is(JobProblem::Kind::TooLarge)) {
            lines << problem.text;
        }
    }
    // At most three lines: result, memory, and one reason.
    return lines.join(QLatin1Char('\n'));
}

PreviewPlan MakePreviewPlan(const JobSettings &settings, const QList<InputHeader> &headers,
                            const OutputFolderFacts &facts)
{
    const HeaderPlan plan = PlanFromHeaders(settings, headers);
    PreviewPlan preview;
    preview.words = PreviewWords(settings, plan, facts);
    // Bounded by both lists, so a headers list shorter than the rows is never indexed past its
    // end.
    for (int row = 0; row < settings.rows.size() && row < headers.size(); ++row)
        if (!headers.at(row).header.ok())
            preview.leftOut << PreviewPlan::LeftOut{row, Messages::ShownName(FileNameOf(settings.rows.at(row))),
                                                    headers.at(row).header.problem};

    const JoinPlan::Background &background = settings.background;
    // The default background is transparent only in full size; otherwise it is BitmapCanvas. A
    // non-default background that is not drawn leaves transparent true and fill unset.
    if (background.kind == JoinPlan::Background::Kind::Default) {
        preview.transparent = settings.sizeMode == SizeMode::Full;
        if (!preview.transparent)
            preview.fill = BitmapCanvas;
    } else if (background.drawn()) {
        preview.transparent = background.colour.alpha() < 255;
        preview.fill = background.colour;
    }
    // With nothing planned, the preview keeps its words, left-out rows and fill, but has no canvas
    // size, boxes or cuts.
    if (plan.rows.isEmpty())
        return preview;

    const JoinPlan::LayoutOptions options = settings.layoutOptions();
    // plan.sizes follows plan.rows, so places.at(i) is the place of plan.rows.at(i).
    const JoinPlan::StripPlan whole = JoinPlan::PlanLayout(plan.sizes, options);
    preview.canvas = whole.size;
    preview.boxes.reserve(plan.rows.size());
    for (int i = 0; i < plan.rows.size() && i < whole.places.size(); ++i) {
        const int row = plan.rows.at(i);
        const QString &path = settings.rows.at(row);
        preview.boxes << PreviewPlan::Box{row, whole.places.at(i), path, Messages::ShownName(FileNameOf(path)),
                                          plan.headerSizes.at(i), QString()};
    }
    // Where the job cuts the picture into strips: before a strip's first picture, between lines
    // when it starts one, else within the one line.
    QList<int> lineStarts;
    for (const JoinPlan::Line &line : whole.lines)
        lineStarts << line.first;
    // Cuts sit in the middle of the gap before a strip: with gap 10 and a place top of 200, y is
    // 195; an odd gap of 5 gives half 2.
    const qint64 half = settings.gap / 2;
    // Strip 0 starts at the canvas edge, so it needs no cut.
    for (int s = 1; s < plan.strips.size(); ++s) {
        const int first = plan.strips.at(s).first;
        // A strip whose first picture has no place ends the loop, so no later strip gets a cut
        // either.
        if (first >= whole.places.size())
            break;
        const QRect place = whole.places.at(first);
        // The cut falls between lines only when the strip starts a line and there is more than one
        // line.
        const bool acrossLines = lineStarts.contains(first) && whole.lines.size() > 1;
        // Lines of a left-and-right layout are rows, stacked down the canvas.
        const bool horizontalCut = settings.vertical ? !acrossLines : acrossLines;
        if (horizontalCut) {
            const int y = int(place.top() - half);
            preview.cuts << QLine(0, y, int(whole.size.width), y);
        } else {
            const int x = int(place.left() - half);
            preview.cuts << QLine(x, 0, x, int(whole.size.height));
        }
    }
    return preview;
}
