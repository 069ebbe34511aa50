#include "plan/HeaderPlan.h"

#include "platform/FileHelpers.h"
#include "plan/Messages.h"
#include "webp/WebpHeader.h"


#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr qint64 MiB = qint64(1) << 20;

QString shown(const JobSettings &settings, int row)
{
    return Messages::ShownName(FileNameOf(settings.rows.at(row)));
}

QString stripName(int number, const QString &extension)
{
    return QStringLiteral("joined-%1.%2").arg(number).arg(extension);
}

QString sizeOf(const JoinPlan::CanvasSize &size)
{
    return QStringLiteral("%1 × %2").arg(size.width).arg(size.height);
}

// The largest canvas the pictures of these sizes make, as the job will cut them.
JoinPlan::CanvasSize canvasOf(const QList<QSize> &sizes, const JobSettings &settings)
{
    JoinPlan::CanvasSize largest;
    for (const JoinPlan::StripPlan &strip : JoinPlan::PlanStrips(sizes, settings.layoutOptions(), settings.cut()))
        if (strip.size.pixels() > largest.pixels())
            largest = strip.size;
    return largest;
}

// The most inputs a refusal names: beyond a few, the list as a whole is too large, and naming
// hundreds of files helps nobody.
constexpr int MostCulpritsNamed = 5;

// The inputs worth trying to leave out: those with the widest, tallest or largest pictures. Only
// these can shrink a canvas most, and trying each of thousands would freeze the window.
QList<qsizetype> CulpritCandidates(const QList<QSize> &sizes)
{
    constexpr qsizetype PerMeasure = 8;
    QList<qsizetype> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    QList<qsizetype> candidates;
    const auto takeLargest = [&](auto measure) {
        QList<qsizetype> byMeasure = order;
        const qsizetype count = std::min(PerMeasure, byMeasure.size());
        std::partial_sort(byMeasure.begin(), byMeasure.begin() + count, byMeasure.end(),
                          [&](qsizetype a, qsizetype b) {
                              const qint64 ma = measure(sizes.at(a)), mb = measure(sizes.at(b));
                              return ma != mb ? ma > mb : a < b;
                          });
        candidates.append(byMeasure.first(count));
    };
    takeLargest([](const QSize &s) { return qint64(s.width()); });
    takeLargest([](const QSize &s) { return qint64(s.height()); });
    takeLargest([](const QSize &s) { return qint64(s.width()) * s.height(); });
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
}

// Before anything is decoded: the canvas the inputs' headers promise must fit in memory. A
// refusal names the few inputs without which it would fit (the largest first): a tiny file whose
// header claims a huge picture is otherwise hard to find in a long list.
JobProblem sizeProblem(const JobSettings &settings, const HeaderPlan &plan)
{
    const QList<QSize> &sizes = plan.sizes;
    const JoinPlan::CanvasSize canvas = plan.largest;
    if (canvas.fitsMemory())
        return {};
    // Leave out, one at a time, the input whose absence shrinks the canvas most, until it fits.
    QList<qsizetype> culprits;
    QList<qsizetype> rest(sizes.size());
    std::iota(rest.begin(), rest.end(), 0);
    QList<QSize> restSizes = sizes;
    while (!rest.isEmpty() && culprits.size() <= MostCulpritsNamed && !canvasOf(restSizes, settings).fitsMemory()) {
        qsizetype best = 0;
        qint64 smallest = -1;
        for (const qsizetype i : CulpritCandidates(restSizes)) {
            QList<QSize> without = restSizes;
            without.removeAt(i);
            const qint64 pixels = canvasOf(without, settings).pixels();
            if (smallest < 0 || pixels < smallest) {
                smallest = pixels;
                best = i;
            }
        }
        culprits << rest.takeAt(best);
        restSizes.removeAt(best);
    }
    QStringList names;
    if (culprits.size() <= MostCulpritsNamed)
        for (const qsizetype i : std::as_const(culprits))
            names << shown(settings, plan.rows.at(i)) + QStringLiteral(" (")
                    + Messages::SizeText(plan.headerSizes.at(i).width(), plan.headerSizes.at(i).height())
                    + QLatin1Char(')');
    // Where the front end has --split and it is not given: would strips have fitted?
    bool splitWouldFit = false;
    if (settings.splitOffered && !settings.split) {
        JobSettings split = settings;
        split.split = true;
        splitWouldFit = canvasOf(sizes, split).fitsMemory()
            && JoinPlan::FindUnsplittable(sizes, settings.layoutOptions()).kind == JoinPlan::Unsplittable::Kind::Nothing;
    }
    return {JobProblem::Kind::TooLarge,
            Messages::CanvasTooLarge(canvas.width, canvas.height, JoinPlan::MaxCanvasPixels, splitWouldFit)
                + (names.isEmpty() ? QString() : Messages::CanvasTooLargeBecauseOf(names))};
}

}  // namespace

HeaderPlan PlanFromHeaders(const JobSettings &settings)
{
    QList<InputHeader> headers;
    headers.reserve(settings.rows.size());
    for (const QString &path : settings.rows)
        headers << ReadInput(path);
    return PlanFromHeaders(settings, headers);
}

InputHeader ReadInput(const QString &path)
{
    // The file's size as the header's read found it: not looked up again.
    const WebpHeader header = ReadInputHeader(path);
    return {header, header.ok() ? header.fileBytes : 0};
}

HeaderPlan PlanFromHeaders(const JobSettings &settings, const QList<InputHeader> &headers)
{
    HeaderPlan plan;
    for (int row = 0; row < settings.rows.size() && row < headers.size(); ++row) {
        const WebpHeader &header = headers.at(row).header;
        if (!header.ok()) {
            plan.skipped << shown(settings, row) + QStringLiteral(": ") + header.problem;
            continue;
        }
        plan.rows << row;
        plan.headerSizes << QSize(header.width, header.height);
        plan.fileBytes << headers.at(row).fileBytes;
        plan.pictureOnly << header.pictureOnly;
        plan.alpha = plan.alpha || header.alpha;
    }
    plan.fitTarget = JoinPlan::FitTarget(plan.headerSizes, settings.vertical, settings.fit);
    for (const QSize &size : std::as_const(plan.headerSizes)) {
        QSize joined = JoinPlan::FittedSize(size, settings.vertical, plan.fitTarget);
        if (settings.sizeMode == SizeMode::Reduced)
            joined = JoinPlan::ScaledSize(joined, settings.percentage);
        plan.sizes << joined;
    }
    if (plan.rows.isEmpty())
        return plan;

    const JoinPlan::LayoutOptions options = settings.layoutOptions();
    plan.whole = JoinPlan::PlanLayout(plan.sizes, options).size;
    if (settings.split) {
        plan.unsplittable = JoinPlan::FindUnsplittable(plan.sizes, options);
        if (plan.unsplittable.kind != JoinPlan::Unsplittable::Kind::Nothing) {
            plan.result = HeaderPlan::Result::Refused;
            return plan;
        }
    }
    plan.strips = JoinPlan::PlanStrips(plan.sizes, options, settings.cut());
    for (const JoinPlan::StripPlan &strip : std::as_const(plan.strips))
        if (strip.size.pixels() > plan.largest.pixels())
            plan.largest = strip.size;
    if (plan.strips.size() > 1)
        plan.result = settings.split ? HeaderPlan::Result::WebpStrips : HeaderPlan::Result::PngStrips;
    else
        plan.result = plan.whole.fitsWebp() ? HeaderPlan::Result::Webp : HeaderPlan::Result::KeptPng;
    return plan;
}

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
        // joined.webp is replaced whatever it is; only strips are told apart.
        if (changes.writes.contains(file.name))
            (file.picture || file.name == QLatin1String("joined.webp") ? changes.replaces : changes.notPictures)
                << file.name;
        else if (file.picture)
            (file.input.isEmpty() ? changes.removes : changes.stays) << file.name;
    }
    return changes;
}

JobProblem PlanProblem(const JobSettings &settings, const HeaderPlan &plan, const OutputFolderFacts &facts)
{
    if (plan.result == HeaderPlan::Result::Refused)
        return {JobProblem::Kind::TooLarge, TooLargeNotice(settings, plan, facts)};
    if (const JobProblem problem = sizeProblem(settings, plan); !problem.ok())
        return problem;
    // The machine must have the memory the largest process needs, or the job would swap or be
    // killed half-way.
    if (facts.memoryAvailable >= 0) {
        const MemoryEstimate estimate = EstimateMemory(settings, plan);
        if (estimate.process > facts.memoryAvailable)
            return {JobProblem::Kind::TooLarge,
                    Messages::NotEnoughMemory((estimate.process + MiB - 1) / MiB, estimate.which,
                                              facts.memoryAvailable / MiB)};
    }
    // Every result is written into the output folder: a folder we cannot write to is said up
    // front, not found as a tool's silent failure.
    const QString folder = JoinPlan::OutputFolderPath(settings.outputFolder);
    if (!facts.notWritable.isEmpty())
        return {JobProblem::Kind::OutputFolder, Messages::OutputFolderNotWritable(folder, facts.notWritable)};
    const ResultChanges changes = ChangesOf(plan, facts);
    // A file of someone else's under a name the job must write is never replaced.
    if (!changes.notPictures.isEmpty())
        return {JobProblem::Kind::InputAtRisk, Messages::NotAJoinPicture(folder + changes.notPictures.first())};
    // A strip the job writes over an input would lose it: joined.webp alone is written after
    // every input has been read.
    for (const OutputFolderFacts::Earlier &file : facts.earlier)
        if (!file.input.isEmpty() && file.name != QLatin1String("joined.webp") && changes.writes.contains(file.name))
            return {JobProblem::Kind::InputAtRisk, Messages::InputIsJobFile(file.input, folder + file.name)};
    return {};
}

namespace {

qint64 pixelsOf(const QSize &size)
{
    return qint64(size.width()) * size.height();
}

}  // namespace

// Figures measured with photographs and with noise (see the manual page and bench/run): bytes a
// pixel of what each process holds, and its own fixed share.
bool DecodesInJoiner(const JobSettings &settings, const HeaderPlan &plan)
{
    return settings.decodeSlots > 1 && settings.sizeMode == SizeMode::Full && settings.fit == JoinPlan::Fit::None
        && plan.strips.size() == 1;
}

MemoryEstimate EstimateMemory(const JobSettings &settings, const HeaderPlan &plan)
{
    constexpr qint64 ProgramOwn = 24 * MiB;  // this program with Qt, before any picture
    constexpr qint64 ToolOwn = 4 * MiB;
    constexpr qint64 ToolFiles = 4 * MiB;    // the tools written into the work folder
    MemoryEstimate estimate;
    const auto consider = [&estimate](qint64 bytes, const QString &which) {
        if (bytes > estimate.process) {
            estimate.process = bytes;
            estimate.which = which;
        }
    };
    consider(ProgramOwn, QStringLiteral("the program"));
    estimate.workRoom = ToolFiles;
    if (plan.rows.isEmpty())
        return estimate;

    qint64 largestPicture = 0, allPictures = 0, allJoined = 0, inputBytes = 0;
    for (int i = 0; i < plan.rows.size(); ++i) {
        largestPicture = std::max(largestPicture, pixelsOf(plan.headerSizes.at(i)));
        allPictures += pixelsOf(plan.headerSizes.at(i));
        allJoined += pixelsOf(plan.sizes.at(i));
        inputBytes += plan.fileBytes.value(i);
    }
    const qint64 canvas = plan.largest.pixels();
    const bool reduced = settings.sizeMode == SizeMode::Reduced;
    const bool raw = settings.rawPictures();
    // The joined picture goes raw through the work folder when it is one WebP.
    const bool rawJoined = raw && !reduced && plan.result == HeaderPlan::Result::Webp;

    const bool inJoiner = DecodesInJoiner(settings, plan);
    if (inJoiner) {
        // The joiner holds the canvas it decodes into, the files of up to 1 MiB it read once (at
        // most 256 MiB of them), and each thread a larger file while it decodes it.
        constexpr qint64 KeptFile = MiB, KeptAll = 256 * MiB;
        qint64 kept = 0, largestFile = 0;
        for (const qint64 bytes : plan.fileBytes) {
            if (bytes <= KeptFile)
                kept += bytes;
            else
                largestFile = std::max(largestFile, bytes);
        }
        consider(4 * canvas + std::min(kept, KeptAll) + settings.decodeSlots * largestFile + ToolOwn,
                 QStringLiteral("the joiner"));
    } else {
        // A decoder holds its picture, 4 bytes a pixel.
        consider(4 * largestPicture + ToolOwn, QStringLiteral("a decoder"));
    }
    if (!reduced) {
        // The joiner holds the canvas it paints.
        consider(4 * canvas + ToolOwn, QStringLiteral("the joiner"));
        // With --fit the program scales each picture: the decoded one and its scaled copy.
        if (settings.fit != JoinPlan::Fit::None)
            consider(ProgramOwn + 8 * largestPicture, QStringLiteral("the program"));
    } else {
        // The program holds a strip's scaled pictures and its canvas, and the picture it scales.
        consider(ProgramOwn + 8 * canvas + 8 * largestPicture, QStringLiteral("the program"));
        // The converter turns a bitmap into a PNG and back: a picture, or the canvas.
        consider(8 * std::max(canvas, settings.throughBitmaps() ? largestPicture : 0) + ToolOwn,
                 QStringLiteral("the converter"));
    }
    if (plan.result == HeaderPlan::Result::Webp || plan.result == HeaderPlan::Result::WebpStrips) {
        // The encoder holds the picture it reads (raw it reads the whole file first), its own
        // copy in the encoder's colours and the compressed data, which grows with the pictures'
        // detail: their files' size stands for that, scaled to the strip and the reduction.
        // A lossy encode of a picture with transparent parts compresses the alpha on its own too.
        // The joined picture has them where a picture has, or where no picture covers the canvas,
        // unless a colour that hides everything is drawn under the pictures.
        qint64 covered = 0;
        for (const QSize &size : plan.sizes)
            covered += pixelsOf(size);
        const bool opaqueUnder = (reduced && settings.throughBitmaps())
            || (settings.background.kind == JoinPlan::Background::Kind::Colour && settings.background.colour.alpha() == 255);
        const bool transparent = !opaqueUnder && (plan.alpha || covered < plan.whole.pixels());
        const qint64 perPixel = settings.encoder.lossless ? (rawJoined ? 24 : 20)
            : transparent                                 ? (rawJoined ? 23 : 19)
                                                          : (rawJoined ? 12 : 8);
        double share = plan.whole.pixels() > 0 ? double(canvas) / double(plan.whole.pixels()) : 1.0;
        // A scaled picture has fewer pixels, and less detail in each (measured: the cube fits).
        if (reduced)
            share *= std::pow(settings.percentage / 100.0, 3);
        consider(perPixel * canvas + qint64(18 * share * double(inputBytes)) + 2 * ToolOwn, QStringLiteral("the encoder"));
    }

    // Decoded pictures stay in the work folder until they are joined: raw, 4 bytes a pixel; as
    // PNGs, compressed, at most that. At reduced size their bitmaps too, 3 bytes a pixel. The
    // joiner that decodes them itself keeps none there.
    if (!inJoiner)
        estimate.workRoom += 4 * allPictures + (reduced && settings.throughBitmaps() ? 3 * allJoined : 0);
    if (rawJoined)
        estimate.workRoom += 4 * canvas;
    estimate.roomAtMost = !raw;
    return estimate;
}

bool PlanMakesResult(const HeaderPlan &plan)
{
    using R = HeaderPlan::Result;
    return plan.result == R::Webp || plan.result == R::WebpStrips || plan.result == R::PngStrips;
}

QString TooLargeNotice(const JobSettings &settings, const HeaderPlan &plan, const OutputFolderFacts &facts)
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
    case R::KeptPng:
        // The name the kept picture will take, by the one rule: a file of the user's keeps its name.
        return Messages::WillKeepPng(Messages::SizeText(plan.whole.width, plan.whole.height), limit, facts.keptName);
    case R::WebpStrips:
    case R::PngStrips: {
        const QString extension = plan.result == R::WebpStrips ? QStringLiteral("webp") : QStringLiteral("png");
        return Messages::WillMakeStrips(Messages::SizeText(plan.whole.width, plan.whole.height), limit,
                                        int(plan.strips.size()), stripName(1, extension),
                                        stripName(int(plan.strips.size()), extension));
    }
    }
    return {};
}

QString DescribePlan(const JobSettings &settings, const HeaderPlan &plan, const OutputFolderFacts &facts,
                     const JobProblem &problem)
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
        if (plan.result == R::Refused) {
            // Nothing is placed; every picture's size still helps to see why.
            for (int i = 0; i < plan.rows.size(); ++i)
                lines << QStringLiteral("  %1 × %2: %3").arg(plan.sizes.at(i).width()).arg(plan.sizes.at(i).height())
                             .arg(shown(settings, plan.rows.at(i)));
        }
        const MemoryEstimate estimate = EstimateMemory(settings, plan);
        lines << QStringLiteral("Memory needed: about %1 MiB in the largest process (%2); the work folder needs %3%4 MiB")
                     .arg((estimate.process + MiB - 1) / MiB)
                     .arg(estimate.which, estimate.roomAtMost ? QStringLiteral("at most ") : QStringLiteral("about "))
                     .arg((estimate.workRoom + MiB - 1) / MiB);
    }
    for (const QString &skip : plan.skipped)
        lines << QStringLiteral("Left out: ") + skip;
    // What the job would do, in its own words: its refusal, or its result and what that does to
    // the earlier results.
    if (!problem.ok()) {
        lines << Messages::AsPlanned(problem.text);
    } else {
        switch (plan.result) {
        case R::Webp: lines << QStringLiteral("Result: joined.webp"); break;
        case R::Nothing: lines << QStringLiteral("Result: ") + Messages::AsPlanned(Messages::NotMade + Messages::NothingReadable); break;
        default: lines << QStringLiteral("Result: ") + TooLargeNotice(settings, plan, facts); break;
        }
        const ResultChanges changes = ChangesOf(plan, facts);
        for (const QString &name : changes.replaces)
            lines << QStringLiteral("Replaces: ") + name;
        for (const QString &name : changes.removes)
            lines << QStringLiteral("Removes: %1 (an earlier result)").arg(name);
        for (const QString &name : changes.stays)
            lines << QStringLiteral("Stays: %1 (an earlier result, one of the pictures joined)").arg(name);
    }
    lines << Messages::HeadersOnly;
    return lines.join(QLatin1Char('\n'));
}
