#include "app/window/BackgroundWork.h"

#include <QThread>

namespace {

// Not QThread::create, whose std::future would make the program need the dynamic loader itself.
class WorkThread final : public QThread
{
public:
    explicit WorkThread(std::function<void()> work) : m_work(std::move(work)) {}

protected:
    void run() override { m_work(); }

private:
    std::function<void()> m_work;
};

}  // namespace

BackgroundWork::BackgroundWork(QObject *parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork()
{
    if (!m_thread)
        return;
    m_stop = true;
    m_thread->wait();
    delete m_thread;
}

void BackgroundWork::start(Work work, std::function<void()> done)
{
    Q_ASSERT(!m_thread);
    m_stop = false;
    m_done = std::move(done);
    m_thread = new WorkThread([this, work = std::move(work)] { work(m_stop); });
    // Sent from the worker as it ends, delivered here as an event; taken on one more turn, so an
    // application told to quit in the turn the work ended ends without it.
    connect(m_thread, &QThread::finished, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                QThread *thread = std::exchange(m_thread, nullptr);
                thread->wait();
                delete thread;
                const std::function<void()> done = std::exchange(m_done, {});
                if (done)
                    done();
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
}
