#pragma once
#include <QString>

class Dialogs;

// What the list's parts (editing, drag and drop, folder scan, sample files) may ask of the window
// they sit in. The window answers; the parts never see its other controls.
class ListHost
{
public:
    // Every box a part shows goes through here.
    virtual Dialogs &dialogs() = 0;
    // The title of the window's message boxes.
    virtual const QString &applicationTitle() const = 0;
    // True while the hourglass shows: rows are not moved or removed then.
    virtual bool busy() const = 0;
    // The hourglass over the whole window (true) or the usual pointers (false).
    virtual void showBusy(bool busy) = 0;
    // The folder browser, opened on the output folder; empty when the user cancels.
    virtual QString ChooseFolder(const QString &title) = 0;
    // A plain message in the window's name.
    virtual void tell(const QString &text) = 0;
    // True once the window closes or the program quits: work that ends then adds nothing.
    virtual bool closing() const = 0;

protected:
    ~ListHost() = default;
};
