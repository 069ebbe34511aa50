#pragma once
#include "join/OutputFiles.h"
#include "plan/JobProblem.h"

#include <QString>
#include <QList>
#include <QStringList>

#include <optional>

// Besides its results (see PlanProblem: an input that is a strip the job writes is refused
// there), the job removes the temporary files that jobs ended outright left in the output folder,
// and replaces every file of the work folder. An input that is one of them (the same file, by
// device and inode, whatever path names it) would be lost or joined half-written, so the job
// refuses up front. joined.png and joined.bmp are not among them: the job never touches them.
//
// leftoversRemoved: the job removes the leftovers of jobs gone (OutputFiles::RemoveLeftovers).
// identities: the inputs' files as found just before (the plan's header reads), one an input, in
// order; an input without one, or beyond them, is looked up here.
// None when no input is such a file; otherwise InputAtRisk, naming the input and what to do.
JobProblem OverwrittenInputProblem(const QStringList &inputs, const QString &workFolder,
                                   const QString &outputFolder, bool leftoversRemoved,
                                   const QList<std::optional<OutputFiles::FileId>> &identities = {});
