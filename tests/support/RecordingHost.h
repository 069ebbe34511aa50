#pragma once
// A join job's host for tests: records what the job shows and answers dialogs as planned.
#include "ScriptedDialogs.h"
#include "join/JobHost.h"

#include <QCoreApplication>
#include <QList>
#include <functional>

class RecordingHost final : public JobHost
{
public:
    struct Progress
    {
        double value;
        QString text;
        Pointer pointer;  // the pointer when the progress was shown
    };

    QList<Progress> progress;
    QList<Pointer> pointerChanges;
    int resets = 0;  // resetProgress calls
    QStringList stages;
    ScriptedDialogs scripted;
    // Runs on every yield of the job (JobHost::yield): lets a test act in the middle of a job.
    std::function<void()> onYield;
    // Runs when the job says which stage begins.
    std::function<void(const QString &)> onStage;

    void setProgress(double value, const QString &text) override
    {
        progress.append({value, text, m_pointer});
    }
    // As the window shows it: the bar at 0 with its resting text.
    void resetProgress() override
    {
        progress.append({0, QStringLiteral("Progress Bar"), m_pointer});
        ++resets;
    }
    Pointer pointer() const override { return m_pointer; }
    void setPointer(Pointer pointer) override
    {
        m_pointer = pointer;
        pointerChanges.append(pointer);
    }
    void yield() override
    {
        if (onYield)
            onYield();
    }
    void stage(const QString &text) override
    {
        stages << text;
        if (onStage)
            onStage(text);
    }
    Dialogs &dialogs() override { return scripted; }

private:
    Pointer m_pointer = Pointer::Default;
};
