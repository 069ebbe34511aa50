#include "app/window/WindowPlacement.h"

#include "app/window/ControlTable.h"
#include "app/window/WindowRules.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

void WindowPlacement::centre()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_window.move(screen->availableGeometry().center() - m_window.rect().center());
}

void WindowPlacement::follow(QEvent::Type type)
{
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::WindowActivate)
        return;
    // Until the window manager's frame is known and on the screen; after that only the title
    // bar is kept from going above the screen (a window half off a side is the user's choice).
    // The window manager has placed and framed the window by the time it activates it.
    if (!m_placed) {
        m_placed = fitToScreen() && type == QEvent::WindowActivate;
    } else if (const QScreen *screen = m_window.screen()) {
        const QRect client = m_window.geometry();
        const int titleBar = client.top() - m_window.frameGeometry().top();
        const int top = screen->availableGeometry().top();
        if (titleBar >= 0 && client.top() - titleBar < top)
            m_window.setGeometry(QRect(QPoint(client.left(), top + titleBar), client.size()));
    }
}

void WindowPlacement::showControl(QWidget &control, int yMargin)
{
    if (m_scroller)
        m_scroller->ensureWidgetVisible(&control, 0, yMargin);
}

bool WindowPlacement::fitToScreen()
{
    const QScreen *screen = m_window.screen() ? m_window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return true;
    const QRect available = screen->availableGeometry();
    const QRect client = m_window.geometry();
    const QRect frameRect = m_window.frameGeometry();
    QMargins frame(client.left() - frameRect.left(), client.top() - frameRect.top(), frameRect.right() - client.right(),
                   frameRect.bottom() - client.bottom());
    // Before the window manager has framed the window (or while it does): room for a title bar
    // and borders.
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        frame = QMargins();
    const bool framed = !frame.isNull();
    if (!framed && !m_placed && m_window.isWindow() && QGuiApplication::platformName() != QLatin1String("offscreen"))
        frame = QMargins(4, 2 * m_window.fontMetrics().height() + 4, 4, 4);
    const int scrollBar = m_window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &m_window);
    const QSize fitted = WindowRules::FittedClientSize(m_controls.size(), available, frame, scrollBar);
    if (fitted != m_controls.size() && !m_scroller) {
        m_scroller = new QScrollArea(&m_window);
        Name(*m_scroller, Control::Scroller);
        m_scroller->setFrameShape(QFrame::NoFrame);
        m_scroller->setWidget(&m_controls);
        m_scroller->show();
    }
    if (fitted != m_window.size()) {
        m_window.setFixedSize(fitted);
        if (m_scroller)
            m_scroller->setGeometry(m_window.rect());
    }
    const QSize frameSize = fitted.grownBy(frame);
    const QRect frameNow(m_window.frameGeometry().topLeft(), frameSize);
    if (available.contains(frameNow))
        return framed;
    // Placed by its client area: a window manager may read a frame position as the client's
    // before it has drawn the frame, which put the title bar above the screen.
    const QPoint framePosition = WindowRules::FramePosition(frameSize, available);
    m_window.setGeometry(QRect(framePosition + QPoint(frame.left(), frame.top()), fitted));
    return false;
}
