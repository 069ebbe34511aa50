/*
 * Shows a failure's report with the trap's location and current label, counting each report.
 */
#include "report/Trap.h"

#include "report/ErrorReport.h"

Trap::Trap(Dialogs &dialogs, QString location)
    : m_dialogs(dialogs), m_location(std::move(location))
{
}

void Trap::report(const QString &description)
{
    ++m_reports;
    ErrorReport::show(m_dialogs, description, m_location, m_label);
}
