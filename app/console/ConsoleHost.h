#pragma once
#include "report/Dialogs.h"
#include "join/JobHost.h"

#include <cstdio>

// Runs a job without a window: progress and every message go to stderr. Nothing is asked of the
// user, so questions are answered no and choosers come back empty.
class ConsoleHost final : public JobHost, public Dialogs
{
public:
    explicit ConsoleHost(std::FILE *stream = stderr);
    ~ConsoleHost() override;

    void setProgress(double value, const QString &text) override;
    void resetProgress() override;
    Pointer pointer() const override { return m_pointer; }
    void setPointer(Pointer pointer) override { m_pointer = pointer; }
    void stage(const QString &text) override { setProgress(0, text); }
    void notice(const QString &text) override { message(text, QString()); }
    Dialogs &dialogs() override { return *this; }

    void message(const QString &text, const QString &title) override;
    bool question(const QString &text, const QString &title,
                  QuestionIcon icon = QuestionIcon::Question) override;
    std::optional<QString> input(const QString &prompt, const QString &title,
                                 const QString &defaultText) override;
    QStringList openFiles(const QString &title, const QString &filter,
                          const QString &startFolder) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    void errorReport(const QString &text) override;

    // Control characters other than line feed and tab shown as '?'.
    static QString printable(QString text);

private:
    void endProgressLine();
    void print(const QString &text);

    std::FILE *m_stream;
    bool m_terminal;
    bool m_progressShown = false;  // a terminal line waits to be overwritten
    QString m_lastLine;
    Pointer m_pointer = Pointer::Default;
};
