#pragma once
// Trap::run for a statement that waits: statement() returns a Task, and a failure it ends with is
// reported at the label, as for any statement.
#include "report/Trap.h"
#include "join/Task.h"

template <typename Statement>
Task<bool> TrapRun(Trap &trap, Statement statement)
{
    std::exception_ptr failure;
    try {
        co_await statement();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return trap.reportFailure(failure);
    co_return true;
}

template <typename Statement>
Task<bool> TrapRun(Trap &trap, int label, Statement statement)
{
    trap.setLabel(label);
    co_return co_await TrapRun(trap, std::move(statement));
}
