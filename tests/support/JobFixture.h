#pragma once
// One join job run in a test: its own sandbox (and so its own TEMP and work folder), a recording
// host, and the files it reads and makes.
#include "RecordingHost.h"
#include "TestSupport.h"
#include "join/JoinJob.h"
#include "platform/WorkFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace TestSupport {

// Runs a join job on the event loop until it is finished, as the window and the command line do;
// *running names it meanwhile. A job still running after ten minutes is stopped.
inline JobOutcome RunJob(JobHost &host, const JobSettings &settings, JoinJob **running = nullptr)
{
    JoinJob job(host, settings);
    if (running)
        *running = &job;
    QEventLoop loop;
    QObject::connect(&job, &JoinJob::finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &job, [&job] {
        qWarning("the job ran for ten minutes: stopped");
        job.stop();
    });
    limit.start(600000);
    job.start();
    if (!job.isFinished())
        loop.exec();
    if (running)
        *running = nullptr;
    return job.outcome();
}

// One job in a sandbox of its own: inputs in in/, results in out/.
struct Job
{
    Sandbox sandbox;
    QString in = sandbox.mkdir(QStringLiteral("in"));
    QString out = sandbox.mkdir(QStringLiteral("out"));
    RecordingHost host;
    JobSettings settings;
    JobOutcome outcome;
    JoinJob *running = nullptr;  // while start() runs it

    Job() { settings.outputFolder = out; }

    QString work() const { return WorkFolder::PathIn(sandbox.tempBase()); }
    QString outPath(const QString &name) const { return out + QLatin1Char('/') + name; }

    // Writes a lossless WebP input and adds it to the list.
    QString add(const QString &relative, const QImage &picture)
    {
        const QString path = in + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeWebp(picture, path);
        settings.rows << path;
        return path;
    }
    // Adds a file of these bytes to the list.
    QString addBytes(const QString &relative, const QByteArray &bytes)
    {
        const QString path = in + QLatin1Char('/') + relative;
        writeFile(path, bytes);
        settings.rows << path;
        return path;
    }

    void start() { outcome = RunJob(host, settings, &running); }
    // Stops the running job, as closing the window does.
    void stop()
    {
        if (running)
            running->stop();
    }

    // Runs the job and stops it where it reaches stage ("decode": its first yield; else the
    // stage of that text), as closing the window does. True when the stop came.
    bool startAndQuitAt(const QString &stage)
    {
        bool quit = false;
        const auto stop = [this, &quit] {
            if (!quit) {
                quit = true;
                this->stop();
            }
        };
        if (stage == QStringLiteral("decode"))
            host.onYield = stop;
        else
            host.onStage = [&](const QString &now) {
                if (now == stage)
                    stop();
            };
        start();
        host.onYield = nullptr;
        host.onStage = nullptr;
        return quit;
    }

    QStringList toolsLeft() const
    {
        QStringList left;
        for (const char *name : {"nconvert.exe", "cwebp32.exe", "cwebp64.exe", "dwebp.exe", "pngjoin.exe",
                                 "webp.bat"}) {
            const QFileInfo info(work() + QLatin1Char('/') + QLatin1String(name));
            if (info.exists() || info.isSymLink())
                left << QLatin1String(name);
        }
        return left;
    }
    QStringList messages() const { return host.scripted.texts(ScriptedDialogs::Kind::Message); }
    QStringList errorReports() const { return host.scripted.texts(ScriptedDialogs::Kind::ErrorReport); }
    QImage result() const { return decodeWebp(outPath(QStringLiteral("joined.webp"))); }
};

}  // namespace TestSupport
