#include "filelist/DragExchange.h"

namespace DragExchange {

Step Move(const QStringList &rows, int draggedRow, int hoveredRow, int pointerScreenY)
{
    Step step;
    step.rows = rows;
    step.dragged = draggedRow;
    const int count = int(rows.size());
    if (draggedRow == NoRow)
        return step;
    if (draggedRow < 1 || draggedRow > count) {
        step.outcome = Outcome::DraggedGone;
        step.dragged = NoRow;
        return step;
    }
    if (hoveredRow < 1 || hoveredRow > count)
        return step;
    // A pointer that passed several rows since the last move carries the dragged text past each
    // of them in turn, as a slow drag would; a row with the same text is passed over.
    const QString dragged = rows[draggedRow - 1];
    const int direction = hoveredRow > draggedRow ? 1 : -1;
    int at = draggedRow;
    for (int row = draggedRow; row != hoveredRow;) {
        row += direction;
        if (step.rows[row - 1] == dragged)
            continue;
        step.rows[at - 1] = step.rows[row - 1];
        step.rows[row - 1] = dragged;
        at = row;
    }
    if (at == draggedRow)
        return step;  // also the dragged row itself: equal texts are never exchanged

    step.outcome = Outcome::Exchanged;
    step.current = at;
    step.dragged = at;
    if (pointerScreenY < ScrollUpBelow && at >= 2)
        step.scrollTo = at - 1;
    else if (pointerScreenY >= ScrollDownFrom && at + 1 <= count)
        step.scrollTo = at + 1;
    return step;
}

}  // namespace DragExchange
