#include "join/DecodeSlots.h"

#include "report/Trap.h"
#include "join/ToolCommands.h"
#include "plan/JoinPlan.h"
#include "plan/Messages.h"
#include "join/ProcessRunner.h"
#include "join/ShellQuote.h"
#include "join/ToolSet.h"
#include "platform/ToolProcess.h"
#include "platform/WorkFolder.h"

#include "join/JobTurns.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <unistd.h>

namespace {

const QString Unusable = QStringLiteral("-");

QString BitmapOf(const QString &png)
{
    return StripExtension(png) + QStringLiteral(".bmp");
}


}  // namespace

DecodeSlots::DecodeSlots(const Job &job, const RowLabels &labels, bool toBitmap)
    : m_job(job), m_labels(labels), m_toBitmap(toBitmap),
      m_slots(std::max(1, job.slotCount)), m_budget(job.budget)
{
    for (int i = 0; i < m_slots; ++i) {
        m_folders << QString();
        m_busy << false;
    }
}

DecodeSlots::~DecodeSlots()
{
    stop();
    // Bitmaps made ahead for rows a stopped job never reached.
    if (m_toBitmap) {
        for (const DecodeResult &ended : std::as_const(m_done))
            if (!ended.pngPath.isEmpty())
                DeleteQuietly(BitmapOf(ended.pngPath), m_job.yield);
    }
    // Slot 1's script is the work folder's own, which the job removes with the tools.
    for (int i = 1; i < m_folders.size(); ++i) {
        const QString &folder = m_folders.at(i);
        if (folder.isEmpty() || folder == Unusable)
            continue;
        DeleteQuietly(JoinPath(folder, ToolSet::ScriptFile), m_job.yield);
        DeleteQuietly(JoinPath(folder, BatchDecode::MarkerFile), m_job.yield);
        ::rmdir(QFile::encodeName(folder).constData());
    }
}

QString DecodeSlots::ScriptText(const QString &workFolder, const QString &inputPath,
                                const QString &pngPath, bool bitmap, bool raw)
{
    QString text = BatchDecode::ScriptText(workFolder, inputPath, pngPath, raw);
    if (!bitmap)
        return text;
    // The converter goes before the marker's removal, the script's last line; its status is the
    // script's when it fails (NoRoomExit: the bitmap found no room).
    const QString last = QStringLiteral("rm -f ") + BatchDecode::MarkerFile + QStringLiteral("; exit $s\n");
    QStringList convert;
    for (const QString &word : JoinPlan::ConverterCommand(JoinPath(workFolder, ToolSet::ConverterFile),
                                                          QStringLiteral("bmp"), pngPath))
        convert << ShellQuote(word);
    text.insert(text.size() - last.size(),
                QStringLiteral("[ -f ") + ShellQuote(pngPath) + QStringLiteral(" ] && { ") + convert.join(QLatin1Char(' '))
                    + QStringLiteral(" || s=$?; }\n"));
    return text;
}

Task<DecodeResult> DecodeSlots::take(int j)
{
    startRows();
    while (!m_done.contains(j) || m_job.lostToWorkFolder()) {
        // A picture lost to the work folder ends the job, whichever row it was: the decodes still
        // running go too.
        if (m_job.lostToWorkFolder()) {
            stop();
            DecodeResult lost;
            lost.workFolderFull = m_job.workFolderFull;
            lost.workFolderFailed = !m_job.workFolderFull;
            co_return lost;
        }
        if (m_job.abandoned) {
            stop();
            DecodeResult stopped;
            stopped.abandoned = true;
            stopped.reason = QStringLiteral("the job was stopped");
            co_return stopped;
        }
        co_await waitForAnEnd();
        harvest();
        startRows();
    }
    co_return m_done.take(j);
}

void DecodeSlots::startRows()
{
    bool started = false;
    while (!m_job.halted() && startNext())
        started = true;
    // A later row's writes set the trap's label: what fails next in this row reports its own.
    if (started)
        m_job.trap.run(m_labels.decode, [] {});
}

bool DecodeSlots::startNext()
{
    const int n = int(m_job.rows.size());
    if (m_next > n)
        return false;
    if (!m_pending) {
        // As the one-at-a-time decode does it, in list order: the name, then the checks before
        // the decoder runs.
        Pending next;
        next.row = m_next;
        const QString row = m_job.rows.at(m_next - 1);
        next.png = m_job.workPath(JoinPlan::UniqueName(BatchDecode::DecodedNameFor(row, m_job.raw),
                                                       m_job.pngNamesUsed));
        m_job.workFiles << next.png;
        next.result = BatchDecode::Prepare(row, next.png, m_job.workFolder, m_job.yield, next.input);
        // A bitmap of that name from an earlier job must not pass for this input's.
        if (m_toBitmap)
            DeleteQuietly(BitmapOf(next.png), m_job.yield);
        next.ready = next.result.reason.isEmpty();
        m_pending = next;
    }
    Pending &next = *m_pending;
    if (!next.ready) {
        m_done.insert(next.row, next.result);
        m_pending.reset();
        ++m_next;
        return true;
    }

    const qint64 bytes = qint64(next.result.width) * next.result.height * 4;
    if (!m_running.empty() && m_inFlight + bytes > m_budget)
        return false;
    const int slot = freeSlot();
    if (slot < 0)
        return false;

    const QString folder = m_folders.at(slot);
    const QString marker = JoinPath(folder, BatchDecode::MarkerFile);
    const QString script = JoinPath(folder, ToolSet::ScriptFile);
    DecodeResult result = next.result;
    const int row = next.row;
    const QString png = next.png;
    const QString text = ScriptText(m_job.workFolder, next.input, png, m_toBitmap, m_job.raw);
    m_pending.reset();
    ++m_next;

    m_job.writeWork(m_labels.writeMarker, [&] { WriteTextFile(BatchDecode::MarkerText, marker); });
    if (m_job.workFolderFull || !m_job.writeWork(m_labels.writeScript, [&] { ReplaceFile(script, text.toUtf8(), 0600); })) {
        DeleteQuietly(marker, m_job.yield);
        if (m_job.workFolderFull) {
            result.workFolderFull = true;
            result.reason = Messages::WorkFolderFull(m_job.workFolder);
        } else {
            result.workFolderFailed = true;
            result.reason = BatchDecode::ScriptNotWritten;
        }
        m_done.insert(row, result);
        return true;
    }
    ProcessRunner::ShellLaunchResult launched =
        ProcessRunner::ShellLaunch(script, 0, QString(), folder, QStringLiteral("open"));
    if (!launched.process) {
        DeleteQuietly(marker, m_job.yield);
        result.reason = QStringLiteral("the decoder could not be started");
        m_done.insert(row, result);
        return true;
    }
    Running running;
    running.row = row;
    running.slot = slot;
    running.bytes = bytes;
    running.process = std::move(launched.process);
    running.result = result;
    running.png = png;
    m_running.push_back(std::move(running));
    m_busy[slot] = true;
    m_inFlight += bytes;
    return true;
}

int DecodeSlots::freeSlot()
{
    for (int i = 0; i < m_slots; ++i) {
        if (!m_busy.at(i) && !slotFolder(i).isEmpty())
            return i;
    }
    return -1;
}

QString DecodeSlots::slotFolder(int slot)
{
    QString &folder = m_folders[slot];
    if (folder.isEmpty()) {
        if (slot == 0) {
            folder = m_job.workFolder;
        } else {
            const QString path = m_job.workPath(QStringLiteral("slot-%1").arg(slot + 1));
            // A slot's folder is ours, private and not a link, or it is not used at all.
            folder = WorkFolder::PrepareSubfolder(path).isEmpty() ? path : Unusable;
        }
    }
    return folder == Unusable ? QString() : folder;
}

void DecodeSlots::harvest()
{
    for (auto it = m_running.begin(); it != m_running.end();) {
        if (it->process->state() != QProcess::NotRunning) {
            ++it;
            continue;
        }
        DecodeResult result = it->result;
        BatchDecode::Finish(result, JoinPath(m_folders.at(it->slot), BatchDecode::MarkerFile), it->png,
                            m_job.workFolder, m_job.yield, ProcessRunner::ExitCodeOf(*it->process));
        if (result.workFolderFull)
            m_job.workFolderFull = true;
        m_done.insert(it->row, result);
        m_busy[it->slot] = false;
        m_inFlight -= it->bytes;
        it = m_running.erase(it);
    }
}

Task<void> DecodeSlots::waitForAnEnd()
{
    QList<ToolProcess *> processes;
    for (const Running &r : m_running)
        processes << r.process.get();
    if (co_await ProcessRunner::WaitForAnEnd(m_job.turns, processes) && m_job.turns.stopped()) {
        m_job.abandoned = true;
        stop();
    }
}

void DecodeSlots::stop()
{
    for (Running &r : m_running) {
        // A polite end first, for the whole group: the decoder and converter the script
        // started must not outlive the job, nor leave their files half written.
        r.process->endGroup();
        DeleteQuietly(r.png, m_job.yield);
        if (m_toBitmap)
            DeleteQuietly(BitmapOf(r.png), m_job.yield);
        DeleteQuietly(JoinPath(m_folders.at(r.slot), BatchDecode::MarkerFile), m_job.yield);
        m_busy[r.slot] = false;
    }
    m_running.clear();
    m_inFlight = 0;
}
