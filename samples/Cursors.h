#pragma once
// The pointer pictures the window reads from the program's folder: the hand over push buttons
// (HAND-M.CUR) and the pointer of a row being dragged within the list (drag.ico).
#include <QImage>
#include <QPoint>

// 32 x 32; the hotspot is the tip of the pointing finger.
QImage paintHand();
QPoint handHotspot();

// 32 x 32; a row with an up-and-down arrow, centred so that the default hotspot sits on it.
QImage paintDrag();
