#pragma once
// Work that may take long (a folder tree walked) done on a thread of its own, so that the
// window's thread never waits for it: its end reaches the window as an event.
#include <QObject>

#include <atomic>
#include <functional>

class QThread;

class BackgroundWork final : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<void(const std::atomic_bool &stop)>;

    explicit BackgroundWork(QObject *parent = nullptr);
    // Work still running is stopped, and waited for until it notices; done is not called then.
    ~BackgroundWork() override;

    // work runs on a thread of its own and reads stop as often as it can; done runs afterwards on
    // this object's thread, from its event loop. One piece of work at a time.
    void start(Work work, std::function<void()> done);
    bool running() const { return m_thread != nullptr; }

private:
    QThread *m_thread = nullptr;
    std::atomic_bool m_stop{false};
    std::function<void()> m_done;
};
