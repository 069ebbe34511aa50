#pragma once
#include <functional>

class QCoreApplication;

// Ctrl+C, a polite kill or a hang-up stops the program the way closing its window does: stop()
// runs from the event loop, so the wait in progress is abandoned and the job removes what it had
// begun. A second such signal ends the program at once, and the tools' process groups with it:
// nothing else would end a decoder that its script's shell started. Signals that were ignored
// when the program started stay ignored.
void StopOnSignals(QCoreApplication &app, std::function<void()> stop);

// The stop signal that came first; 0 while none has come.
int FirstStopSignal();

// Ends the program by signal with its default action, once the stopped job has cleaned up: the
// shell then sees a program stopped by that signal (status 128 + its number: 130 for Ctrl+C, 143
// for SIGTERM, 129 for SIGHUP), and a script's loop stops as it does for any program so stopped.
[[noreturn]] void EndBySignal(int signal);
