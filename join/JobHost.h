#pragma once
#include <QString>

class Dialogs;

// The window's pointer state; the hourglass doubles as the "a job is running" flag.
enum class Pointer { Default, Hand, Hourglass };

// What the join job may touch of whoever runs it: the window, or the command line.
class JobHost
{
public:
    virtual ~JobHost() = default;

    virtual void setProgress(double value, const QString &text) = 0;
    // The job is over: the window shows its progress bar at rest, the console ends its line.
    virtual void resetProgress() = 0;
    virtual Pointer pointer() const = 0;
    virtual void setPointer(Pointer pointer) = 0;
    // Lets queued events run once; the window stays live during a job.
    virtual void yield() = 0;
    virtual Dialogs &dialogs() = 0;
};
