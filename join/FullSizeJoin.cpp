#include "join/FullSizeJoin.h"

#include "join/JobContext.h"
#include "join/JoinPlan.h"
#include "join/Messages.h"
#include "join/ToolSet.h"

QString JoinFullSize(JobContext &job, const QString &resultPath, bool vertical)
{
    Trap &trap = job.trap;
    if (!trap.run(Label::ProvisionJoiner,
                  [&] { ProvisionTool(ToolSet::Joiner, ToolSet::JoinerFile, job.workFolder, job.yield); }))
        job.workFolderFailed = true;
    trap.run(Label::ClearJoinedPngFull, [&] { DeleteQuietly(job.outputPath(QStringLiteral("joined.png")), job.yield); });
    QString joinedPng;
    trap.run(Label::JoinedPngPath, [&] { joinedPng = StripExtension(resultPath) + QStringLiteral(".png"); });

    QStringList listed;
    const int n = int(job.settings.rows.size());
    for (int j = 1; j <= n && !job.abandoned; ++j) {
        const QString png = job.decodeRow(j, n, Label::FullRow);
        if (!png.isEmpty())
            listed << png;
    }

    QString problem;
    if (listed.isEmpty()) {
        problem = job.nothingJoined(Messages::NothingReadable);
    } else if (!job.abandoned) {
        // An earlier job's list must never be joined in place of this one's.
        const QString listFile = job.workPath(JoinPlan::ListFile);
        DeleteQuietly(listFile, job.yield);
        job.workFiles << listFile;
        if (!trap.run(Label::WriteJoinerList, [&] { WriteTextFile(listed.join(QStringLiteral("\r\n")), listFile); })) {
            job.workFolderFailed = true;
            problem = job.workFolderProblem();
        } else {
            job.host.stage(Messages::Joining);
            trap.run(Label::RunJoiner, [&] {
                StageTimer timer(job.timings.join);
                job.runTool(JoinPlan::JoinerCommand(job.workFolder, vertical, joinedPng));
            });
            if (!RegularFileExists(joinedPng))
                problem = Messages::NotMade + Messages::NotJoined + job.outputDiskNote();
        }
    }
    trap.run(Label::RemoveJoiner, [&] { DeleteQuietly(job.workPath(ToolSet::JoinerFile), job.yield); });
    return problem;
}
