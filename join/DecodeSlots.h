#pragma once
// Decodes run side by side, each in a slot of its own, while the job still takes their results
// one row at a time, in list order.
#include "join/BatchDecode.h"
#include "join/Labels.h"
#include "join/Task.h"
#include "plan/JobSettings.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class JobTurns;
class ToolProcess;
class Trap;

// Slot 1 is the work folder itself; slot k > 1 is its subfolder "slot-k", holding that slot's own
// webp.bat and temp_file.tmp. The pictures are written to the work folder under the names the
// one-at-a-time decode gives them (as PAM, ".pam" in place of ".png", when the job passes its
// pictures raw: Job::raw), and with toBitmap the slot's script also converts its PNG to
// the bitmap beside it, so the reduced-size join finds it made.
//
// Slots are started only from take(), that is from the job's own steps, in list order; a write
// that fails is reported at its row's own label as it happens. Destroying the slots ends every
// decode still running, with its whole process group, and removes what it had half made.
class DecodeSlots
{
public:
    // What the slots take from their job, which outlives them: its rows and work folder, how
    // many decodes at once and in what budget, and the job's own records they add to.
    struct Job
    {
        const QStringList &rows;  // full paths, in picture order
        QString workFolder;
        int slotCount = 1;
        qint64 budget = DefaultDecodeBudget;
        bool raw = false;          // the pictures travel as PAM (see JobSettings::rawPictures)
        Trap &trap;
        Yield yield;
        JobTurns &turns;           // where the slots wait for an end
        bool &abandoned;           // the job was stopped; set when a wait is ended by a stop
        bool &workFolderFull;      // a write found no room on the work folder's disk (see JobContext)
        const bool &inputsLostToWorkFolder;
        QSet<QString> &pngNamesUsed;
        QStringList &workFiles;    // the files the job removes when it ends
        // A write of the job's own into the work folder (JobContext::writeWork).
        std::function<bool(int label, const std::function<void()> &write)> writeWork;

        QString workPath(const QString &name) const { return JoinPath(workFolder, name); }
        bool lostToWorkFolder() const { return workFolderFull || inputsLostToWorkFolder; }
        bool halted() const { return abandoned || lostToWorkFolder(); }
    };

    DecodeSlots(const Job &job, const RowLabels &labels, bool toBitmap);
    ~DecodeSlots();
    DecodeSlots(const DecodeSlots &) = delete;
    DecodeSlots &operator=(const DecodeSlots &) = delete;

    // Row j's (1-based) decode. Starts the rows from j on that free slots and the budget allow,
    // and ends once row j's decode has ended; on a stop, with abandoned set.
    Task<DecodeResult> take(int j);

    bool makesBitmaps() const { return m_toBitmap; }

    // The script a slot runs: the decode of BatchDecode::ScriptText and, with bitmap, the
    // converter's `-out bmp` on the picture when the decoder made one, before the marker goes.
    static QString ScriptText(const QString &workFolder, const QString &inputPath,
                              const QString &pngPath, bool bitmap, bool raw = false);

private:
    struct Running
    {
        int row = 0;
        int slot = 0;          // index into m_folders
        qint64 bytes = 0;      // decoded pixels it holds
        std::unique_ptr<ToolProcess> process;
        DecodeResult result;   // the header's size; the PNG path once it is made
        QString png;
    };

    void startRows();
    bool startNext();  // false when the next row must wait for a slot or for room in the budget
    int freeSlot();
    QString slotFolder(int slot);
    void harvest();
    Task<void> waitForAnEnd();
    void stop();

    Job m_job;
    RowLabels m_labels;
    bool m_toBitmap;
    int m_slots;
    qint64 m_budget;
    int m_next = 1;                    // the next row to start
    QList<QString> m_folders;          // per slot: its folder; empty until made, "-" when unusable
    QList<bool> m_busy;
    std::vector<Running> m_running;
    qint64 m_inFlight = 0;
    QMap<int, DecodeResult> m_done;    // ended, not yet taken
    // Names and sizes of the next row, once looked at: a row waiting for room keeps them.
    struct Pending
    {
        int row = 0;
        QString input;
        QString png;
        DecodeResult result;
        bool ready = false;    // set: decode it; unset: its result is already known
    };
    std::optional<Pending> m_pending;
};
