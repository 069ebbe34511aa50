/*
 * Reports a job's progress and messages as text on a C stream, answering every question no and
 * every chooser with nothing. On a terminal, progress redraws one line in place; elsewhere each
 * new progress text is printed once as its own line. print first clears any pending progress line,
 * so a message never lands in the middle of one.
 */
#include "app/ConsoleHost.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>
#include <unistd.h>

// m_terminal chooses between redrawing in place and printing plain lines, and stays fixed for the
// object's lifetime.
ConsoleHost::ConsoleHost(std::FILE *stream)
    : m_stream(stream), m_terminal(isatty(fileno(stream)) == 1)
{}

ConsoleHost::~ConsoleHost()
{
    // Leaves a cleared line behind if progress was the last thing drawn.
    endProgressLine();
}

void ConsoleHost::setProgress(double value, const QString &text)
{
    // The job's reset after it ends is no news to a reader of the console.
    if (text == QLatin1String("Progress Bar")) {
        endProgressLine();
        m_lastText.clear();
        return;
    }
    // A positive value is rounded and padded to three places: 42.6 with the text "decode" gives "[
    // 43%] decode". Zero or less shows the text alone.
    const QString line = value > 0 ? QStringLiteral("[%1%] %2").arg(int(std::lround(value)), 3).arg(text)
                                    : text;
    if (m_terminal) {
        // One line that updates in place.
        std::fputs("\r\033[K", m_stream);
        std::fputs(line.toLocal8Bit().constData(), m_stream);
        std::fflush(m_stream);
        m_progressShown = true;
    } else if (text != m_lastText) {
        print(line);
    }
    m_lastText = text;
}

void ConsoleHost::yield()
{
    QCoreApplication::processEvents();
}

void ConsoleHost::message(const QString &text, const QString &)
{
    print(asLines(text));
}

bool ConsoleHost::question(const QString &text, const QString &)
{
    print(asLines(text) + QStringLiteral("\n(no one to answer on the command line: no)"));
    return false;
}

std::optional<QString> ConsoleHost::input(const QString &, const QString &, const QString &)
{
    return std::nullopt;
}

QStringList ConsoleHost::openFiles(const QString &, const QString &, const QString &)
{
    return {};
}

QString ConsoleHost::chooseFolder(const QString &, const QString &)
{
    return {};
}

void ConsoleHost::errorReport(const QString &text)
{
    print(QStringLiteral("Application Error\n") + asLines(text));
}

QString ConsoleHost::asLines(const QString &text)
{
    // Both CR LF and a lone CR become LF; CR LF is tried first, so each pair yields one line feed.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r"));
    return QString(text).replace(lineEnd, QStringLiteral("\n"));
}

void ConsoleHost::endProgressLine()
{
    if (!m_progressShown)
        return;
    std::fputs("\r\033[K", m_stream);
    std::fflush(m_stream);
    m_progressShown = false;
}

void ConsoleHost::print(const QString &text)
{
    endProgressLine();
    std::fputs(text.toLocal8Bit().constData(), m_stream);
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
}
