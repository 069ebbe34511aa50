#pragma once
#include "report/Failure.h"

#include <QString>
#include <exception>
#include <new>
#include <utility>

class Dialogs;

// The error trap of one call of a trapped procedure. Each labelled statement runs through it:
//
//     Trap trap(dialogs, Locations::PushButton2_Click);
//     trap.run(100, [&]{ ... });
//     if (trap.test(102, [&]{ return ...; })) { ... }
//
// A failing statement shows an error report with the location and the current label, and the
// procedure goes on with the next statement; a failing test counts as passed, so the branch it
// guards runs. Routines without a trap of their own simply throw: the failure then reaches the
// caller's statement and is reported with the caller's location and label.
class Trap
{
public:
    Trap(Dialogs &dialogs, QString location);
    Trap(const Trap &) = delete;
    Trap &operator=(const Trap &) = delete;

    // Runs a labelled statement; false when it failed (and was reported).
    template <typename Statement>
    bool run(int label, Statement &&statement)
    {
        m_label = label;
        return run(std::forward<Statement>(statement));
    }

    // Runs a statement without a label of its own: it reports the label of the last one.
    template <typename Statement>
    bool run(Statement &&statement)
    {
        return guarded([&] { std::forward<Statement>(statement)(); });
    }

    // The test of a conditional: its value, or true when evaluating it failed.
    template <typename Condition>
    bool test(int label, Condition &&condition)
    {
        m_label = label;
        return test(std::forward<Condition>(condition));
    }

    template <typename Condition>
    bool test(Condition &&condition)
    {
        bool value = true;
        guarded([&] { value = static_cast<bool>(std::forward<Condition>(condition)()); });
        return value;
    }

    // For a statement that cannot run inside run(): one that waits, in a step of the job.
    void setLabel(int label) { m_label = label; }
    // Reports a failure such a statement ended with, as run() would have; false.
    bool reportFailure(std::exception_ptr failure)
    {
        return guarded([&] { std::rethrow_exception(failure); });
    }

    int label() const { return m_label; }
    const QString &location() const { return m_location; }
    // How many reports this call has shown.
    int reports() const { return m_reports; }

private:
    template <typename Body>
    bool guarded(Body &&body)
    {
        try {
            body();
            return true;
        } catch (const Failure &failure) {
            report(failure.description());
        } catch (const std::bad_alloc &) {
            report(QStringLiteral("Out of memory"));
        } catch (const std::exception &error) {
            report(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            report(QStringLiteral("Unknown error"));
        }
        return false;
    }

    void report(const QString &description);

    Dialogs &m_dialogs;
    QString m_location;
    int m_label = 0;
    int m_reports = 0;
};
