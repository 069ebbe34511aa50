#pragma once
#include <functional>

class QCoreApplication;

// Ctrl+C, a polite kill or a hang-up stops the program the way closing its window does: stop()
// runs from the event loop, so the wait in progress is abandoned and the job removes what it had
// begun. A second such signal ends the program at once, and the tools' process groups with it:
// nothing else would end a decoder that its script's shell started. Signals that were ignored
// when the program started stay ignored.
void StopOnSignals(QCoreApplication &app, std::function<void()> stop);
