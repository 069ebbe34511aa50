#include "join/FullSizeJoin.h"

#include "join/JobContext.h"
#include "join/JobPictures.h"
#include "join/ToolCommands.h"
#include "plan/JoinPlan.h"
#include "plan/Messages.h"
#include "join/JoinerDecode.h"
#include "platform/WorkFolder.h"
#include "webp/WebpHeader.h"
#include "join/BatchDecode.h"
#include "join/PngHeader.h"
#include "join/ProcessRunner.h"
#include "join/ToolSet.h"
#include "join/TrapTask.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Room a joined picture's own headers take beyond its raw pixels, and some blocks to spare.
constexpr qint64 PictureMargin = 64 * 1024;

// A decoded picture at the size --fit gives it, alpha kept, as a PNG of the work folder; the
// joiner does no scaling. The path of the picture to join, or empty when it could not be made.
QString Fitted(JobContext &job, const QString &png, const QSize &size)
{
    const QString path = job.workPath(QStringLiteral("fit-") + FileNameOf(png));
    job.files.work << path;
    job.writeWork(0, [&] {
        StageTimer timer(job.timings.scale);
        QImage picture = LoadJobPicture(png, "PNG");
        if (picture.isNull())
            fail(Messages::CannotLoadBitmap(png));
        picture = ScaleJobPicture(picture, size);
        if (picture.isNull())
            fail(Messages::NoMemoryToScale(FileNameOf(png)));
        ReplaceFile(path, 0600, [&](int fd) {
            QFile file;
            return file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle) && picture.save(&file, "PNG", 0)
                && file.flush();
        });
    });
    return RegularFileExists(path) ? path : QString();
}

// A picture under a private name of the job's own in the output folder, for the joiner to write:
// a joined.png of the user's is neither removed nor replaced. Empty when none can be made.
QString NewJoinedPng(JobContext &job)
{
    const QStringList made = job.newOutputTemps({QStringLiteral(".png")});
    return made.isEmpty() ? QString() : made.first();
}

// The joiner puts its picture in place only when whole: till then our own file stays empty.
bool WhollyWritten(const QString &png)
{
    return !png.isEmpty() && QFileInfo(png).size() > 0;
}

// Runs the joiner on one canvas of the plan into joinedPng; true when it made the PNG.
Task<bool> JoinPlaced(JobContext &job, JoinPlan::StripPlan strip, QStringList pictures, QString joinedPng)
{
    if (joinedPng.isEmpty())
        co_return false;
    const QString listFile = job.workPath(JoinPlan::ListFile);
    DeleteQuietly(listFile, job.yield);
    job.files.work << listFile;
    const QString text = JoinPlan::PlacedList(strip, pictures.mid(strip.first, strip.places.size()),
                                              job.settings.background);
    if (!job.writeWork(Label::WriteJoinerList, [&] { WriteTextFile(text, listFile); })) {
        job.failures.workFolderFailed = true;
        co_return false;
    }
    co_await TrapRun(job.trap, Label::RunJoiner, [&]() -> Task<void> {
        StageTimer timer(job.timings.join);
        co_await job.runTool(JoinPlan::PlacedJoinerCommand(job.workFolder, listFile, joinedPng));
    });
    co_return WhollyWritten(joinedPng);
}

// Why a row whose header the plan refused is left out, in the words of the decode that used to
// find it: the plan read the header already; only refused rows are read again.
QString HeaderRefusal(const QString &input)
{
    const QString path = QFileInfo(input).absoluteFilePath();
    if (!QFileInfo::exists(path))
        return QStringLiteral("the file cannot be found");
    const QString problem = ReadWebpHeader(path).problem;
    return problem.isEmpty() ? Messages::NotDecoded : problem;
}

// The rows as the joiner decodes them: each row's progress, in list order, and its outcome.
class JoinerProgress
{
public:
    JoinerProgress(JobContext &job, const QList<int> &linkedRows)
        : m_job(job), m_linkedRows(linkedRows), m_linked(job.settings.rows.size(), false)
    {
        for (const int row : linkedRows)
            m_linked[row] = true;
    }

    // The outcome of the joiner's picture at position (1-based), and the rows before it.
    void told(const JoinerDecode::Outcome &outcome)
    {
        if (outcome.position < 1 || outcome.position > m_linkedRows.size())
            return;
        const int row = m_linkedRows.at(outcome.position - 1);
        if (row < m_next)
            return;
        showUpTo(row);
        if (!outcome.ok)
            m_job.leaveOut(m_job.settings.rows.at(row), outcome.reason);
        // After the last picture, the rows the plan refused that follow it; then the joining.
        if (outcome.position == m_linkedRows.size()) {
            showRest();
            joining();
        }
    }
    // Every row not yet shown (the joiner ended early, or never ran).
    void showRest()
    {
        showUpTo(int(m_linked.size()) - 1);
    }
    // Once every picture is decoded the joiner places them and writes the joined picture.
    void joining()
    {
        if (!m_joining)
            m_job.host.stage(Messages::Joining);
        m_joining = true;
    }

private:
    // Progress for the rows up to row, as the one-at-a-time decode shows it; rows the plan
    // refused are left out with their reasons on the way.
    void showUpTo(int row)
    {
        const qsizetype n = m_linked.size();
        const RowLabels &labels = Label::FullRow;
        for (; m_next <= row; ++m_next) {
            const QString input = m_job.settings.rows.at(m_next);
            m_job.trap.run(labels.progress, [&] {
                m_job.host.setProgress(double(m_next + 1) / double(n) * 100.0,
                                       Messages::Processing + Messages::ShownName(FileNameOf(input)));
            });
            m_job.trap.run(labels.yield, [&] {
                m_job.host.yield();
                m_job.host.setPointer(Pointer::Hourglass);
            });
            if (!m_linked.at(m_next))
                m_job.leaveOut(input, HeaderRefusal(input));
        }
    }

    JobContext &m_job;
    const QList<int> &m_linkedRows;  // the row (0-based) of each of the joiner's pictures, in order
    QList<bool> m_linked;            // per row: the joiner has it
    int m_next = 0;                  // the first row not yet shown
    bool m_joining = false;
};

// The links to the joiner's pictures, named by position, spread over a few subfolders of the
// link folder: the system makes one folder's entries one at a time, so with a folder each,
// threads make them side by side. Shared with those threads.
class PictureLinks
{
public:
    // Below this many links a folder of their own is not worth its thread.
    static constexpr qsizetype LinksAShelf = 64;
    static constexpr int MostShelves = 4;

    PictureLinks(const QString &folder, const QStringList &inputs, const QList<int> &rows)
        : m_folder(folder), m_inputs(inputs), m_rows(rows),
          m_shelves(int(std::clamp<qsizetype>(rows.size() / LinksAShelf, 1, MostShelves)))
    {}
    ~PictureLinks()
    {
        for (const int dir : m_dirs)
            ::close(dir);
    }
    PictureLinks(const PictureLinks &) = delete;
    PictureLinks &operator=(const PictureLinks &) = delete;

    int shelves() const { return m_shelves; }

    // The folder and its subfolders, made and checked as the work folder is, held open; false
    // when one cannot be.
    bool prepare()
    {
        if (!WorkFolder::PrepareSubfolder(m_folder).isEmpty())
            return false;
        m_prepared = true;
        for (int s = 0; s < m_shelves; ++s) {
            const QString shelf = shelfPath(s);
            if (!WorkFolder::PrepareSubfolder(shelf).isEmpty())
                return false;
            const int dir = ::open(QFile::encodeName(shelf).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (dir < 0)
                return false;
            m_dirs.push_back(dir);
            m_failures.push_back(0);
        }
        return true;
    }

    // Makes the links of one subfolder; stops at its first failure, or when told to stop.
    void make(int s)
    {
        for (qsizetype k = s; k < m_rows.size() && !m_stopped; k += m_shelves) {
            const QByteArray name = nameOf(k);
            const QString &path = m_inputs.at(m_rows.at(k));
            const QByteArray input = QFile::encodeName(path.startsWith(QLatin1Char('/')) ? path : QFileInfo(path).absoluteFilePath());
            bool linked = ::symlinkat(input.constData(), m_dirs[size_t(s)], name.constData()) == 0;
            // A link a killed job left: replaced.
            if (!linked && errno == EEXIST)
                linked = ::unlinkat(m_dirs[size_t(s)], name.constData(), 0) == 0
                    && ::symlinkat(input.constData(), m_dirs[size_t(s)], name.constData()) == 0;
            if (!linked) {
                m_failures[size_t(s)] = errno ? errno : EIO;
                return;
            }
        }
    }
    void stop() { m_stopped = true; }

    // errno of the first link that could not be made; 0 when every one was.
    int failure() const
    {
        for (const int error : m_failures)
            if (error)
                return error;
        return 0;
    }

    // The links as the joiner's list names them, in order.
    QStringList paths() const
    {
        QStringList paths;
        paths.reserve(m_rows.size());
        for (qsizetype k = 0; k < m_rows.size(); ++k)
            paths << shelfPath(int(k % m_shelves)) + QLatin1Char('/') + JoinerDecode::LinkName(int(k) + 1);
        return paths;
    }

    // Every link made, the subfolders and the folder, where they are ours: nothing of them stays.
    void remove()
    {
        for (size_t s = 0; s < m_dirs.size(); ++s) {
            for (qsizetype k = qsizetype(s); k < m_rows.size(); k += m_shelves)
                ::unlinkat(m_dirs[s], nameOf(k).constData(), 0);
            ::close(m_dirs[s]);
            ::rmdir(QFile::encodeName(shelfPath(int(s))).constData());
        }
        m_dirs.clear();
        if (m_prepared)
            ::rmdir(QFile::encodeName(m_folder).constData());
    }

private:
    QString shelfPath(int s) const { return m_folder + QLatin1Char('/') + QString::number(s); }
    static QByteArray nameOf(qsizetype k) { return JoinerDecode::LinkName(int(k) + 1).toLatin1(); }

    const QString m_folder;
    const QStringList m_inputs;  // the job's rows, as given
    const QList<int> m_rows;     // the row of each link, in order
    const int m_shelves;
    bool m_prepared = false;      // the folder is ours
    std::vector<int> m_dirs;      // each subfolder, held open
    std::vector<int> m_failures;  // each subfolder's first failure (errno); 0: none
    std::atomic<bool> m_stopped{false};
};

// The default full-size road: links to the planned pictures, named by position, in a folder of
// the work folder; one run of the joiner decodes, places and draws them into target; the rows'
// progress follows its report. Returns whether target was made.
Task<bool> JoinInJoiner(JobContext &job, QString target)
{
    const HeaderPlan &plan = *job.plan;
    const QList<int> linkedRows = plan.rows;
    const auto links = std::make_shared<PictureLinks>(job.workPath(JoinerDecode::LinkFolder), job.settings.rows, linkedRows);
    // Read by nothing after the joiner: the links and their folders go when it has ended, on a
    // worker thread while the job goes on to its encoder; at once when the job was stopped, which
    // then ends in this turn.
    const auto removeLinks = qScopeGuard([&] {
        if (job.turns.stopped())
            links->remove();
        else
            job.aside.start([links] { links->remove(); });
    });
    bool linked = links->prepare();
    if (linked && links->shelves() == 1) {
        links->make(0);
    } else if (linked) {
        for (int s = 0; s < links->shelves(); ++s)
            job.aside.start([links, s] { links->make(s); });
        // A job stopped meanwhile goes no further: the links being made end with their file.
        if (!co_await job.aside.ended(job.turns, false)) {
            links->stop();
            job.aside.endNow();
            job.abandoned = true;
            co_return false;
        }
    }
    if (linked && links->failure() != 0) {
        job.noRoomForWork(links->failure());
        linked = false;
    }
    JoinerProgress progress(job, linkedRows);
    if (!linked) {
        job.failures.workFolderFailed = true;
        job.failures.inputsLostToWorkFolder = true;
        progress.showRest();
        co_return false;
    }
    const QString listFile = job.workPath(JoinPlan::ListFile);
    DeleteQuietly(listFile, job.yield);
    job.files.work << listFile;
    const QString text = JoinerDecode::ListText(job.settings.layoutOptions(), job.settings.background, links->paths());
    if (!job.writeWork(Label::WriteJoinerList, [&] { WriteTextFile(text, listFile); })) {
        job.failures.workFolderFailed = true;
        progress.showRest();
        co_return false;
    }
    if (target.isEmpty()) {
        progress.showRest();
        co_return false;
    }
    JoinerDecode::ReportReader report;
    const auto onReport = [&](const QByteArray &bytes) {
        report.feed(bytes);
        for (const JoinerDecode::Outcome &outcome : report.take())
            progress.told(outcome);
    };
    const QStringList command = JoinerDecode::Command(job.workPath(ToolSet::JoinerFile), listFile, target);
    const QStringList threads{QStringLiteral("PNGJOIN_THREADS=%1").arg(job.settings.decodeSlots)};
    co_await TrapRun(job.trap, Label::RunJoiner, [&]() -> Task<void> {
        StageTimer timer(job.timings.decode);
        QByteArray words;
        const qint32 rc = co_await ProcessRunner::RunAndRead(job.turns, command, &words, threads, onReport);
        job.failures.toolExit = rc;
        if (rc == ProcessRunner::WaitAbandoned)
            job.abandoned = true;
        else if (rc != 0)
            job.failures.toolWords = words;
    });
    if (job.abandoned)
        co_return false;
    // A joiner that ended early told nothing of the pictures after it: the job has failed.
    progress.showRest();
    co_return WhollyWritten(target);
}

}  // namespace

Task<Joined> JoinFullSize(JobContext &job, bool vertical)
{
    Trap &trap = job.trap;
    if (!job.writeWork(Label::ProvisionJoiner,
                       [&] { ProvisionTool(ToolSet::Joiner, ToolSet::JoinerFile, job.workFolder, job.yield); }))
        job.failures.workFolderFailed = true;

    if (job.decodesInJoiner() && !job.halted()) {
        // Raw to the encoder when it can take the result, else the user's PNG at once.
        QString target;
        QString rawPicture;
        if (job.plan->whole.fitsWebp()) {
            rawPicture = target = job.workPath(JoinPlan::JoinedRawFile);
            DeleteQuietly(rawPicture, job.yield);
            job.files.work << rawPicture;
        } else {
            target = NewJoinedPng(job);
        }
        Joined made;
        if (co_await JoinInJoiner(job, target)) {
            made.picture = {target, !rawPicture.isEmpty()};
        } else if (!job.abandoned) {
            const qint64 bytes = job.plan->whole.pixels() * 4;
            if (job.failures.workFolderFailed || job.failures.workFolderFull)
                made.problem = job.workFolderProblem();
            else if (job.leftOut.size() == job.settings.rows.size())
                made.problem = job.nothingJoined(Messages::NothingReadable);
            else if (rawPicture.isEmpty())
                made.problem = {JobProblem::Kind::ToolFailed, Messages::NotMade + Messages::NotJoined + job.outputFailureNote()};
            else if (job.failures.toolExit == ToolSet::NoRoomExit || !HasRoomFor(job.workFolder, bytes + PictureMargin))
                made.problem = {JobProblem::Kind::WorkFolderFull,
                                Messages::NotMade + Messages::NotJoinedWorkFolderFull(job.workFolder, bytes)};
            else
                made.problem = {JobProblem::Kind::ToolFailed, Messages::NotMade + Messages::NotJoined};
        }
        trap.run(Label::RemoveJoiner, [&] { DeleteQuietly(job.workPath(ToolSet::JoinerFile), job.yield); });
        co_return made;
    }

    // An input named joined.webp must not decode over the joined picture.
    if (job.rawPictures())
        job.pngNamesUsed.insert(JoinPlan::JoinedRawFile);
    QStringList listed;
    const int n = int(job.settings.rows.size());
    for (int j = 1; j <= n && !job.halted(); ++j) {
        const QString png = co_await job.decodeRow(j, n, Label::FullRow);
        if (!png.isEmpty())
            listed << png;
    }

    Joined made;
    JobProblem &problem = made.problem;
    QList<JoinPlan::StripPlan> strips;
    QStringList pictures = listed;
    if (!listed.isEmpty() && !job.halted()) {
        // The plan again from the pictures as decoded: the inputs left out take no place.
        const JobSettings &settings = job.settings;
        QList<QSize> sizes;
        for (qsizetype i = 0; i < listed.size(); ++i)
            sizes << ReadPictureSize(listed.at(i));
        if (settings.fit != JoinPlan::Fit::None) {
            const int target = job.fitTarget > 0 ? job.fitTarget : JoinPlan::FitTarget(sizes, vertical, settings.fit);
            for (qsizetype i = 0; i < pictures.size() && !job.halted(); ++i) {
                const QSize size = JoinPlan::FittedSize(sizes.at(i), vertical, target);
                if (size == sizes.at(i))
                    continue;
                pictures[i] = Fitted(job, listed.at(i), size);
                sizes[i] = size;
            }
            // A picture that could not be scaled is left out, its place with it.
            for (qsizetype i = pictures.size() - 1; i >= 0; --i) {
                if (pictures.at(i).isEmpty()) {
                    pictures.removeAt(i);
                    sizes.removeAt(i);
                }
            }
        }
        strips = JoinPlan::PlanStrips(sizes, settings.layoutOptions(),
                                      settings.split ? JoinPlan::Cut::WebpStrips : JoinPlan::Cut::None);
    }
    // Raw, one joined picture goes to the encoder through the work folder; one too large for WebP
    // is the user's to keep, so it is written as the PNG at once, under a private name of the
    // job's own in the output folder (made when the joiner runs).
    QString rawPicture;
    const JoinPlan::CanvasSize canvas = strips.size() == 1 ? strips.first().size : JoinPlan::CanvasSize();
    if (job.rawPictures() && strips.size() == 1 && canvas.fitsWebp()) {
        rawPicture = job.workPath(JoinPlan::JoinedRawFile);
        DeleteQuietly(rawPicture, job.yield);
        job.files.work << rawPicture;
    }
    // Where the one joined picture goes: raw, or the job's joined PNG.
    const auto joinTarget = [&] { return rawPicture.isEmpty() ? NewJoinedPng(job) : rawPicture; };
    const auto madeInto = [&](const QString &target) { made.picture = {target, !rawPicture.isEmpty()}; };
    // Why the one joined picture was not made; judged while the decoded pictures still take their room.
    const auto notJoined = [&]() -> JobProblem {
        if (job.failures.workFolderFailed || job.failures.workFolderFull)
            return job.workFolderProblem();
        if (rawPicture.isEmpty())
            return {JobProblem::Kind::ToolFailed, Messages::NotMade + Messages::NotJoined + job.outputFailureNote()};
        if (job.failures.toolExit == ToolSet::NoRoomExit || !HasRoomFor(job.workFolder, canvas.pixels() * 4 + PictureMargin))
            return {JobProblem::Kind::WorkFolderFull,
                    Messages::NotMade + Messages::NotJoinedWorkFolderFull(job.workFolder, canvas.pixels() * 4)};
        return {JobProblem::Kind::ToolFailed, Messages::NotMade + Messages::NotJoined};
    };

    const bool placed = !job.settings.plainLayout() || strips.size() > 1;
    if (job.failures.lostToWorkFolder()) {
        problem = job.workFolderProblem();
    } else if (listed.isEmpty() || pictures.isEmpty()) {
        problem = job.nothingJoined(Messages::NothingReadable);
    } else if (placed && !job.abandoned) {
        job.host.stage(Messages::Joining);
        if (strips.size() == 1) {
            const QString target = joinTarget();
            if (co_await JoinPlaced(job, strips.first(), pictures, target))
                madeInto(target);
            else if (!job.abandoned)
                problem = notJoined();
        } else {
            // Strips to be encoded keep their private names until then; strips that are the
            // result become joined-N.png.
            for (int k = 0; k < strips.size() && !job.abandoned; ++k) {
                QString png = NewJoinedPng(job);
                const bool joinedStrip = co_await JoinPlaced(job, strips.at(k), pictures, png);
                if (joinedStrip && !job.settings.split)
                    png = job.putStripInPlace(png, k + 1);
                if (!joinedStrip || png.isEmpty()) {
                    if (!job.abandoned)
                        problem = job.failures.workFolderFailed || job.failures.workFolderFull
                            ? job.workFolderProblem()
                            : JobProblem{JobProblem::Kind::ToolFailed,
                                         Messages::NotMade + Messages::NotJoined + job.outputFailureNote()};
                    // Part of a result is no result: the strips made so far go.
                    for (const QString &strip : std::as_const(made.strips))
                        DeleteQuietly(strip, job.yield);
                    made.strips.clear();
                    break;
                }
                made.strips << png;
            }
        }
    } else if (!job.abandoned) {
        // An earlier job's list must never be joined in place of this one's.
        const QString listFile = job.workPath(JoinPlan::ListFile);
        DeleteQuietly(listFile, job.yield);
        job.files.work << listFile;
        if (!job.writeWork(Label::WriteJoinerList, [&] { WriteTextFile(listed.join(QStringLiteral("\r\n")), listFile); })) {
            job.failures.workFolderFailed = true;
            problem = job.workFolderProblem();
        } else {
            job.host.stage(Messages::Joining);
            const QString target = joinTarget();
            if (!target.isEmpty()) {
                co_await TrapRun(trap, Label::RunJoiner, [&]() -> Task<void> {
                    StageTimer timer(job.timings.join);
                    co_await job.runTool(JoinPlan::JoinerCommand(job.workFolder, vertical, target));
                });
            }
            if (WhollyWritten(target))
                madeInto(target);
            else if (!job.abandoned)
                problem = notJoined();
        }
    }
    // Read by nothing after the joiner: their room goes to the encoder.
    for (const QString &picture : std::as_const(listed))
        DeleteQuietly(picture, job.yield);
    trap.run(Label::RemoveJoiner, [&] { DeleteQuietly(job.workPath(ToolSet::JoinerFile), job.yield); });
    co_return made;
}
