#pragma once
#include <QStringList>

// One mouse move of a row being dragged within the list: the dragged row exchanges its text with
// each row from its own to the one under the pointer, one after another, so the dragged path
// travels along, the other rows keep their order, and the selection follows it. A row with the
// dragged text is passed without an exchange. Rows are numbered from 1.
namespace DragExchange {

inline constexpr int NoRow = 0;    // no row clicked yet, or no row under the pointer
inline constexpr int GoneRow = -1; // the dragged row has left the list (removed or cleared)

// Pointer heights on the screen: above the first, a move scrolls the row above into view; from
// the second down, the row below.
inline constexpr int ScrollUpBelow = 305;
inline constexpr int ScrollDownFrom = 365;

enum class Outcome {
    Nothing,     // nothing to exchange: no dragged or hovered row, or equal texts
    Exchanged,   // rows, current and dragged below say what changed
    DraggedGone, // the dragged row is no longer in the list: the move ends
};

struct Step
{
    Outcome outcome = Outcome::Nothing;
    QStringList rows;  // the rows after the move
    int current = NoRow;   // the row to select and make current
    int dragged = NoRow;   // the dragged row from now on
    int scrollTo = NoRow;  // the row to scroll into view (beside the last exchanged), or NoRow
};

// draggedRow: the dragged row's position, NoRow when none was clicked, any other position outside
// the list (GoneRow) when it has left it. hoveredRow: the row under the pointer or NoRow.
// pointerScreenY: the pointer's vertical position on the screen.
Step Move(const QStringList &rows, int draggedRow, int hoveredRow, int pointerScreenY);

}  // namespace DragExchange
