#include "app/window/BackgroundWork.h"

#include <QThread>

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
    m_thread = QThread::create([this, work = std::move(work)] { work(m_stop); });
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
