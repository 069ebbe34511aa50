#pragma once
// The default full-size job decodes its pictures in the joiner itself (its "webp" mode): the
// joiner reads links the job makes in the work folder, named by their place in the list, so no
// user path reaches the joiner's list as text, and it tells each picture's outcome as it goes.
#include "plan/JoinPlan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace JoinerDecode {

// The work folder's subfolder whose subfolders hold the links.
inline const QString LinkFolder = QStringLiteral("pictures");

// The link of the picture at 1-based position in the joiner's list: digits and ".webp" only.
QString LinkName(int position);

// The joiner's list: the arrangement, then one link a line; lines end in CR LF.
QString ListText(const JoinPlan::LayoutOptions &layout, const JoinPlan::Background &background,
                 const QStringList &links);

QStringList Command(const QString &joiner, const QString &listFile, const QString &target);

// One picture's outcome as the joiner tells it: position counts from 1 in its list.
struct Outcome
{
    int position = 0;
    bool ok = false;
    QString reason;  // why it was left out
};

// Reads the joiner's report as it arrives, a line at a time; what is not a report line is passed
// over (it names no picture).
class ReportReader
{
public:
    void feed(const QByteArray &bytes);
    // The outcomes of the whole lines fed so far, not yet taken.
    QList<Outcome> take();

private:
    QByteArray m_partial;
    QList<Outcome> m_outcomes;
};

}  // namespace JoinerDecode
