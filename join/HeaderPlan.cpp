// The job planned from the inputs' headers: the command line tells the size before any work, and
// the memory check sees the canvas the options make.
#include "join/JoinJob.h"

#include "platform/FileHelpers.h"
#include "join/Messages.h"
#include "join/OutputFiles.h"
#include "join/WebpHeader.h"

namespace {

QString shown(const JobSettings &settings, int row)
{
    return Messages::ShownName(FileNameOf(settings.rows.at(row)));
}

// Strips are numbered from 1, so the third is joined-3.webp or joined-3.png; ChangesOf,
// TooLargeNotice and DescribePlan all name strips through this, so the notice, the report and the
// list of files written agree.
QString stripName(int number, const QString &extension)
{
    return QStringLiteral("joined-%1.%2").arg(number).arg(extension);
}

QString sizeOf(const JoinPlan::CanvasSize &size)
{
    return QStringLiteral("%1 × %2").arg(size.width).arg(size.height);
}

}  // namespace

// Only inputs with a readable header enter the plan: rows holds their row numbers in the settings,
// so a plan index maps back to its file through rows, while each left-out file goes to skipped as
// its shown name followed by the problem.
HeaderPlan PlanFromHeaders(const JobSettings &settings)
{
    HeaderPlan plan;
    for (int row = 0; row < settings.rows.size(); ++row) {
        const QString &path = settings.rows.at(row);
        // A path that is not a regular file is not read; it gets a header carrying the problem "no
        // such file" and is then left out like an unreadable one.
        const WebpHeader header = RegularFileExists(path) ? ReadWebpHeader(path) : WebpHeader{0, 0, QStringLiteral("no such file")};
        if (!header.ok()) {
            plan.skipped << shown(settings, row) + QStringLiteral(": ") + header.problem;
            continue;
        }
        plan.rows << row;
        plan.headerSizes << QSize(header.width, header.height);
    }
    // The fit target comes from the header sizes as read, so each picture is first fitted and only
    // then, in Reduced mode, scaled by the percentage.
    plan.fitTarget = JoinPlan::FitTarget(plan.headerSizes, settings.vertical, settings.fit);
    for (const QSize &size : std::as_const(plan.headerSizes)) {
        QSize joined = JoinPlan::FittedSize(size, settings.vertical, plan.fitTarget);
        if (settings.sizeMode == SizeMode::Reduced)
            joined = JoinPlan::ScaledSize(joined, settings.percentage);
        plan.sizes << joined;
    }
    // With no readable input, the plan returns without a layout or strips, and its result stays as
    // HeaderPlan starts it.
    if (plan.rows.isEmpty())
        return plan;

    const JoinPlan::LayoutOptions options = settings.layoutOptions();
    plan.whole = JoinPlan::PlanLayout(plan.sizes, options).size;
    // When splitting, a picture or line that no cut could bring within the limit refuses the whole
    // plan before any strip is planned, and unsplittable keeps which one it was for the notice.
    if (settings.split) {
        plan.unsplittable = JoinPlan::FindUnsplittable(plan.sizes, options);
        if (plan.unsplittable.kind != JoinPlan::Unsplittable::Kind::Nothing) {
            plan.result = HeaderPlan::Result::Refused;
            return plan;
        }
    }
    plan.strips = JoinPlan::PlanStrips(plan.sizes, options, settings.cut());
    // largest ends as the strip with the most pixels; the memory line and the canvas check in
    // DescribePlan use it.
    for (const JoinPlan::StripPlan &strip : std::as_const(plan.strips))
        if (strip.size.pixels() > plan.largest.pixels())
            plan.largest = strip.size;
    // More than one strip gives WebP strips if splitting was asked, else PNG strips; a single
    // strip gives joined.webp when the whole size fits WebP, else a kept PNG. Two strips with
    // split off, for example, give PngStrips.
    if (plan.strips.size() > 1)
        plan.result = settings.split ? HeaderPlan::Result::WebpStrips : HeaderPlan::Result::PngStrips;
    else
        plan.result = plan.whole.fitsWebp() ? HeaderPlan::Result::Webp : HeaderPlan::Result::KeptPng;
    return plan;
}

// Earlier files the result writes over go to replaces when they are pictures, or to notPictures
// otherwise, except joined.webp, which is always listed as replaced; earlier pictures not written
// over are removed, unless they are inputs of this job, which stay. With three strips planned and
// earlier pictures joined-1 to joined-5, joined-1 to joined-3 are replaced and joined-4 and
// joined-5 removed.
ResultChanges ChangesOf(const HeaderPlan &plan, const OutputFolderFacts &facts)
{
    using R = HeaderPlan::Result;
    ResultChanges changes;
    if (plan.result == R::Webp) {
        changes.writes << QStringLiteral("joined.webp");
    } else if (plan.result == R::WebpStrips || plan.result == R::PngStrips) {
        const QString extension = plan.result == R::WebpStrips ? QStringLiteral("webp") : QStringLiteral("png");
        for (int s = 0; s < plan.strips.size(); ++s)
            changes.writes << stripName(s + 1, extension);
    } else {
        // Nothing made, or a PNG kept under a free name: the earlier results stay as they are.
        return changes;
    }
    for (const OutputFolderFacts::Earlier &file : facts.earlier) {
        // joined.webp is replaced whatever it is, as ever; only strips are told apart.
        if (changes.writes.contains(file.name))
            (file.picture || file.name == QLatin1String("joined.webp") ? changes.replaces : changes.notPictures)
                << file.name;
        else if (file.picture)
            (file.input ? changes.stays : changes.removes) << file.name;
    }
    return changes;
}

QString TooLargeNotice(const JobSettings &settings, const HeaderPlan &plan)
{
    using R = HeaderPlan::Result;
    const qint64 limit = JoinPlan::WebpMaxSide;
    switch (plan.result) {
    case R::Nothing:
    case R::Webp:
        return {};
    case R::Refused: {
        const JoinPlan::Unsplittable &u = plan.unsplittable;
        if (u.kind == JoinPlan::Unsplittable::Kind::Picture)
            return Messages::PictureTooLargeForStrips(shown(settings, plan.rows.at(u.index)),
                                                      Messages::SizeText(u.width, u.height), limit);
        return Messages::LineTooLargeForStrips(settings.vertical, u.index + 1,
                                               shown(settings, plan.rows.at(u.line.first)),
                                               shown(settings, plan.rows.at(u.line.first + u.line.count - 1)),
                                               Messages::SizeText(u.width, u.height), limit);
    }
    // The name is found by probing numbers from 1 upward until KeptPicturePath names no present
    // file; with numbers 1 and 2 taken, the notice names number 3.
    case R::KeptPng:
    {
        // The name the kept picture will take, by the one rule: a file of the user's keeps its name.
        const QString folder = JoinPlan::OutputFolderPath(settings.outputFolder);
        int number = 1;
        while (FileIsPresent(OutputFiles::KeptPicturePath(folder, number)))
            ++number;
        return Messages::WillKeepPng(Messages::SizeText(plan.whole.width, plan.whole.height), limit,
                                     FileNameOf(OutputFiles::KeptPicturePath(folder, number)));
    }
    case R::WebpStrips:
    case R::PngStrips: {
        const QString extension = plan.result == R::WebpStrips ? QStringLiteral("webp") : QStringLiteral("png");
        // The notice names the first and last strip: four PNG strips read as joined-1.png to
        // joined-4.png.
        return Messages::WillMakeStrips(Messages::SizeText(plan.whole.width, plan.whole.height), limit,
                                        int(plan.strips.size()), stripName(1, extension),
                                        stripName(int(plan.strips.size()), extension));
    }
    }
    return {};
}

// The report is built line by line and joined with newlines: the size, the strips, where each
// picture lands, the memory needed, the files left out, the result, and what happens to earlier
// files in the output folder.
QString DescribePlan(const JobSettings &settings, const HeaderPlan &plan, const OutputFolderFacts &facts)
{
    using R = HeaderPlan::Result;
    QStringList lines;
    if (plan.rows.isEmpty()) {
        lines << QStringLiteral("Nothing to join: no file has a readable WebP header.");
    } else {
        lines << QStringLiteral("Size: %1").arg(sizeOf(plan.whole));
        const bool strips = plan.result == R::WebpStrips || plan.result == R::PngStrips;
        const QString extension = plan.result == R::WebpStrips ? QStringLiteral("webp") : QStringLiteral("png");
        if (strips) {
            lines << QStringLiteral("Strips: %1").arg(plan.strips.size());
            for (int s = 0; s < plan.strips.size(); ++s)
                lines << QStringLiteral("  %1: %2").arg(stripName(s + 1, extension), sizeOf(plan.strips.at(s).size));
        }
        lines << QStringLiteral("Places:");
        // strip.first is the plan index of the strip's first picture, so strip.first + i, taken
        // through rows, names its file; a refused plan has no strips and so lists no places here.
        for (int s = 0; s < plan.strips.size(); ++s) {
            const JoinPlan::StripPlan &strip = plan.strips.at(s);
            for (int i = 0; i < strip.places.size(); ++i) {
                const int index = strip.first + i;
                const QRect &r = strip.places.at(i);
                QString line = QStringLiteral("  %1 × %2 at x %3, y %4: %5")
                                   .arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y())
                                   .arg(shown(settings, plan.rows.at(index)));
                if (strips)
                    line += QStringLiteral(" on ") + stripName(s + 1, extension);
                lines << line;
            }
        }
        // A refused plan stopped before strips were planned, so largest is still as HeaderPlan
        // starts it.
        if (plan.result == R::Refused) {
            // Nothing is placed; every picture's size still helps to see why.
            for (int i = 0; i < plan.rows.size(); ++i)
                lines << QStringLiteral("  %1 × %2: %3").arg(plan.sizes.at(i).width()).arg(plan.sizes.at(i).height())
                             .arg(shown(settings, plan.rows.at(i)));
        }
        // Four bytes a pixel for the largest canvas plus the decoding budget, rounded up to whole
        // MiB: a 10000 × 5000 canvas is 200,000,000 bytes, and with a 64 MiB budget the sum is
        // 267,108,864 bytes, which gives 255 MiB.
        const qint64 canvasBytes = plan.largest.pixels() * 4;
        lines << QStringLiteral("Memory needed: %1 MiB (canvas %2 × 4 bytes, and %3 MiB for decoding)")
                     .arg((canvasBytes + settings.decodeBudget + (1 << 20) - 1) >> 20)
                     .arg(sizeOf(plan.largest))
                     .arg(settings.decodeBudget >> 20);
        if (!plan.largest.fitsMemory())
            lines << Messages::CanvasTooLarge(plan.largest.width, plan.largest.height, JoinPlan::MaxCanvasPixels);
    }
    for (const QString &skip : plan.skipped)
        lines << QStringLiteral("Left out: ") + skip;
    switch (plan.result) {
    case R::Webp: lines << QStringLiteral("Result: joined.webp"); break;
    case R::Nothing: lines << QStringLiteral("Result: nothing"); break;
    // Strips, kept PNGs and refusals show the same text as the notice, so the report and the
    // notice cannot differ.
    default: lines << QStringLiteral("Result: ") + TooLargeNotice(settings, plan); break;
    }
    const ResultChanges changes = ChangesOf(plan, facts);
    for (const QString &name : changes.notPictures)
        lines << Messages::NotAJoinPicture(JoinPlan::OutputFolderPath(settings.outputFolder) + name);
    for (const QString &name : changes.replaces)
        lines << QStringLiteral("Replaces: ") + name;
    for (const QString &name : changes.removes)
        lines << QStringLiteral("Removes: %1 (an earlier result)").arg(name);
    for (const QString &name : changes.stays)
        lines << QStringLiteral("Stays: %1 (an earlier result, one of the pictures joined)").arg(name);
    return lines.join(QLatin1Char('\n'));
}
