#include "join/JobEnd.h"

#include "platform/FileHelpers.h"
#include "plan/JoinPlan.h"

JobProblem StoppedJob()
{
    return {JobProblem::Kind::Stopped, Messages::NotMade + Messages::Stopped};
}

JobEnd EndOfJob(const StepsMade &steps)
{
    JobEnd end;
    end.problem = steps.problem;
    bool strips = steps.madeStrips;
    // The pictures' colour profile goes into what the user keeps.
    if (!steps.stopped && (strips || end.problem.ok())) {
        end.keepMetadata = true;
        end.metadataInto = strips ? steps.strips : QStringList{steps.joinedWebp};
    } else if (!steps.keptPicture.isEmpty()) {
        // The picture kept in the result's place is the user's result too, with the same
        // colours; a stopped job keeps it quietly, telling only the stop.
        end.keepMetadata = true;
        end.metadataInto = QStringList{steps.keptPicture};
        end.quietMetadata = steps.stopped;
    }
    // However far it got, a stopped job says it was stopped, not that a step failed.
    if (steps.stopped && !end.problem.is(JobProblem::Kind::Stopped))
        end.problem = StoppedJob();
    if (strips && !end.problem.ok()) {
        // Part of a result is no result, after a stop too: the PNG strips already in place go
        // (WebP strips that were encoded went with their failed encode).
        if (!steps.split)
            end.dropped = steps.strips;
        strips = false;
    }
    end.strips = strips;
    if (strips)
        end.results = steps.strips;
    else if (end.problem.ok())
        end.results = QStringList{steps.joinedWebp};
    return end;
}

JobOutcome Told(const JobEnd &end, const StepsMade &steps, const QString &outputFolder, const QString &metadataNote,
                const QStringList &stayed, const QList<Messages::LeftOut> &leftOut)
{
    JobOutcome outcome;
    outcome.settle(end.problem);
    outcome.results = end.results;
    QString told = end.problem.text;  // empty: "Done."
    if (end.strips) {
        QStringList names;
        for (const QString &strip : end.results)
            names << FileNameOf(strip);
        told = steps.split ? Messages::SavedAsWebpStrips(outputFolder, names)
                           : Messages::SavedAsStrips(JoinPlan::WebpMaxSide, outputFolder, names);
    }
    const QString note = end.quietMetadata ? QString() : metadataNote;
    if ((outcome.status == JobOutcome::Status::Made || !steps.keptPicture.isEmpty()) && !note.isEmpty())
        told = (told.isEmpty() ? Messages::Done : told) + QStringLiteral("\r\n\r\n") + note;
    if (!stayed.isEmpty())
        told = (told.isEmpty() ? Messages::Done : told) + QStringLiteral("\r\n\r\n") + Messages::EarlierResultsStay(stayed);
    outcome.message = Messages::Outcome(told, Messages::LeftOutLines(leftOut));
    if (outcome.status != JobOutcome::Status::Made)
        outcome.kept = steps.keptPicture;
    return outcome;
}
