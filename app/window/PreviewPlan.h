#pragma once
// What the window's preview shows: the job's own plan from the inputs' headers, as boxes on a
// canvas, and the result in words, before anything is decoded.
#include "plan/HeaderPlan.h"
#include "plan/JoinPlan.h"

#include <QLine>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

struct PreviewPlan
{
    struct Box
    {
        int row = 0;     // in the list, 0-based
        QRect place;     // on the canvas
        QString path;
        QString name;    // as messages show it
        QSize picture;   // its header's size
        QString stamp;   // the file as it was read (FileStamp), for its thumbnail
    };
    struct LeftOut
    {
        int row = 0;
        QString name;
        QString reason;
    };

    JoinPlan::CanvasSize canvas;  // the whole picture, before any cut
    QList<Box> boxes;             // in picture order
    QList<LeftOut> leftOut;       // in list order
    QList<QLine> cuts;            // where strips part, on the canvas
    // What fills the canvas where no picture is: nothing (transparent), or this colour.
    bool transparent = true;
    QColor fill;
    QString words;                // the result, the memory, what stops the join
};

// The plan drawn from headers already read (one per row, in order) and the output folder's facts.
PreviewPlan MakePreviewPlan(const JobSettings &settings, const QList<InputHeader> &headers,
                            const OutputFolderFacts &facts);

// The preview's words for a plan: "Result: W × H pixels, N pictures", strips or the PNG kept,
// lossless, pictures left out; the memory the join needs; what would refuse it.
QString PreviewWords(const JobSettings &settings, const HeaderPlan &plan, const OutputFolderFacts &facts);
