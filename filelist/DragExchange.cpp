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
    const QString dragged = rows[draggedRow - 1];
    const QString hovered = rows[hoveredRow - 1];
    if (dragged == hovered)
        return step;  // also the dragged row itself: equal texts are never exchanged

    step.outcome = Outcome::Exchanged;
    step.rows[draggedRow - 1] = hovered;
    step.rows[hoveredRow - 1] = dragged;
    step.current = hoveredRow;
    step.dragged = hoveredRow;
    if (pointerScreenY < ScrollUpBelow && hoveredRow >= 2)
        step.scrollTo = hoveredRow - 1;
    else if (pointerScreenY >= ScrollDownFrom && hoveredRow + 1 <= count)
        step.scrollTo = hoveredRow + 1;
    return step;
}

}  // namespace DragExchange
