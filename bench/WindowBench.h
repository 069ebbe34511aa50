// What the window's benchmarks share: an offscreen start whose settings live in a sandbox, boxes
// that answer nothing, and a step timed until it has shown its effect.
#pragma once

#include "report/Dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace WindowBench {

// Before the application exists: the offscreen platform unless another is asked for, and the
// settings file in the sandbox, so no run reads or writes the user's.
inline void StartOffscreen(const QTemporaryDir &sandbox)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.path() + QStringLiteral("/config")));
}

// Answers every box with its default and shows nothing; messages are told on standard error
// when the program asks for it (a join's own "Done." is expected and not told).
class SilentDialogs final : public Dialogs
{
public:
    SilentDialogs(const char *program, bool tellMessages) : m_program(program), m_tellMessages(tellMessages) {}
    void message(const QString &text, const QString &) override
    {
        if (m_tellMessages)
            std::fprintf(stderr, "%s: message: %s\n", m_program, qPrintable(text));
    }
    bool question(const QString &, const QString &, QuestionIcon) override { return false; }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return std::nullopt; }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    void errorReport(const QString &text) override { std::fprintf(stderr, "%s: report: %s\n", m_program, qPrintable(text)); }

private:
    const char *m_program;
    bool m_tellMessages;
};

// Runs the events a step caused until done() says it has shown its effect (at most two minutes),
// prints "what: milliseconds" and returns them; -1 when it never showed.
inline qint64 Timed(const char *what, const std::function<void()> &step, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    step();
    while (!done() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    const qint64 ms = clock.elapsed();
    std::printf("%s: %lld\n", what, static_cast<long long>(ms));
    std::fflush(stdout);
    return done() ? ms : -1;
}

}  // namespace WindowBench
