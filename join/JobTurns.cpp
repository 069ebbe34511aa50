#include "join/JobTurns.h"

#include <QTimer>

JobTurns::JobTurns(QObject *parent) : QObject(parent) {}

JobTurns::~JobTurns() = default;

JobTurns::Wait JobTurns::nextTurn()
{
    return until([](QObject *context, const std::function<void()> &wake) {
        QMetaObject::invokeMethod(context, wake, Qt::QueuedConnection);
    });
}

JobTurns::Wait JobTurns::after(int ms, bool evenIfStopped)
{
    return until(
        [ms](QObject *context, const std::function<void()> &wake) {
            auto *timer = new QTimer(context);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, context, wake);
            timer->start(ms);
        },
        evenIfStopped);
}

void JobTurns::suspend(std::coroutine_handle<> waiting, const Arm &arm, bool evenIfStopped)
{
    m_waiting = waiting;
    m_evenIfStopped = evenIfStopped;
    m_woken = false;
    m_heldResume = false;
    const quint64 serial = ++m_serial;
    m_context = new QObject(this);
    arm(m_context, [this, serial] { wake(serial); });
}

void JobTurns::wake(quint64 serial)
{
    if (serial != m_serial || m_woken || !m_waiting)
        return;
    m_woken = true;
    // Never from inside the signal that woke it: the step may remove the process that sent it.
    QMetaObject::invokeMethod(this, [this, serial] { resume(serial); }, Qt::QueuedConnection);
}

void JobTurns::resume(quint64 serial)
{
    if (serial != m_serial || !m_waiting)
        return;
    if (m_held > 0) {
        m_heldResume = true;
        return;
    }
    endWait();
    const std::coroutine_handle<> waiting = std::exchange(m_waiting, {});
    waiting.resume();
    emit turnEnded();
}

void JobTurns::endWait()
{
    if (m_context) {
        // Not at once: the signal that woke the wait may still be sending to it. A later wake it
        // passes on is ignored (the serial has moved on).
        m_context->deleteLater();
        m_context = nullptr;
    }
}

void JobTurns::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    if (!m_waiting || m_evenIfStopped || m_held > 0)
        return;
    ++m_serial;
    endWait();
    const std::coroutine_handle<> waiting = std::exchange(m_waiting, {});
    waiting.resume();
    emit turnEnded();
}

void JobTurns::hold()
{
    ++m_held;
}

void JobTurns::release()
{
    if (m_held == 0 || --m_held > 0)
        return;
    if (m_heldResume && m_waiting) {
        m_heldResume = false;
        const quint64 serial = m_serial;
        QMetaObject::invokeMethod(this, [this, serial] { resume(serial); }, Qt::QueuedConnection);
    } else if (m_stopped && m_waiting && !m_evenIfStopped) {
        // Stopped while held: the wait ends on the next turn.
        const quint64 serial = m_serial;
        QMetaObject::invokeMethod(this, [this, serial] { resume(serial); }, Qt::QueuedConnection);
    }
}
