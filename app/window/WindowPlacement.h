#pragma once
#include <QEvent>

class QScrollArea;
class QWidget;

// Where the window lies on the screen: it opens in the middle of the screen; where the screen's
// free area cannot hold it and its frame, it takes what there is and its controls scroll; its
// frame, title bar first, stays on that area.
class WindowPlacement
{
public:
    // controls: the window's client area at its own fixed size, a child of window.
    WindowPlacement(QWidget &window, QWidget &controls) : m_window(window), m_controls(controls) {}

    // In the middle of the screen it opens on.
    void centre();
    // The window was shown, moved or activated (other events change nothing).
    void follow(QEvent::Type type);
    // Where the controls scroll: scrolled so that control shows, with yMargin pixels above and
    // below it. Nothing where they do not scroll.
    void showControl(QWidget &control, int yMargin);

private:
    // True once the frame the window manager drew lies on the screen.
    bool fitToScreen();

    QWidget &m_window;
    QWidget &m_controls;
    QScrollArea *m_scroller = nullptr;  // made the first time the controls do not fit
    bool m_placed = false;              // the window manager's frame has been seen on the screen
};
