#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// Every modal interaction of the program goes through this seam, so the engine and the window
// can be driven by tests with planned answers (tests/support/ScriptedDialogs.h).
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // The icon of a question box: most questions show the question mark; some show none.
    enum class QuestionIcon { Question, None };

    // A plain message box: the text, an OK button, no icon.
    virtual void message(const QString &text, const QString &title) = 0;
    // A Yes/No question; true for Yes. Every implementation keeps this default icon.
    virtual bool question(const QString &text, const QString &title,
                          QuestionIcon icon = QuestionIcon::Question) = 0;
    // An input box; nothing when the user cancels.
    virtual std::optional<QString> input(const QString &prompt, const QString &title,
                                         const QString &defaultText) = 0;
    // An open-file dialog allowing several files; full paths, empty when cancelled.
    virtual QStringList openFiles(const QString &title, const QString &filter,
                                  const QString &startFolder) = 0;
    // A folder chooser; empty when cancelled.
    virtual QString chooseFolder(const QString &title, const QString &startFolder) = 0;
    // The "Application Error" box with the warning icon; text is the full report text.
    virtual void errorReport(const QString &text) = 0;
    // A box with buttons of its own, no icon; the index of the one pressed, the last one when the
    // box is closed otherwise (Esc, the title bar). Where no buttons can be shown, a message.
    virtual int choice(const QString &text, const QString &title, const QStringList &buttons)
    {
        message(text, title);
        return int(buttons.size()) - 1;
    }
};
