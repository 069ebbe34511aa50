#include "app/console/ConsoleHost.h"

#include "report/LineBreaks.h"

#include <QCoreApplication>

#include <cmath>
#include <unistd.h>

ConsoleHost::ConsoleHost(std::FILE *stream)
    : m_stream(stream), m_terminal(isatty(fileno(stream)) == 1)
{}

ConsoleHost::~ConsoleHost()
{
    endProgressLine();
}

void ConsoleHost::resetProgress()
{
    // The job's reset after it ends is no news to a reader of the console.
    endProgressLine();
    m_lastLine.clear();
}

void ConsoleHost::setProgress(double value, const QString &text)
{
    const QString line = printable(value > 0 ? QStringLiteral("[%1%] %2").arg(int(std::lround(value)), 3).arg(text)
                                             : text);
    if (m_terminal) {
        // One line that updates in place.
        std::fputs("\r\033[K", m_stream);
        std::fputs(line.toLocal8Bit().constData(), m_stream);
        std::fflush(m_stream);
        m_progressShown = true;
    } else if (line != m_lastLine) {
        // Two inputs of the same name are two lines; a repeated waiting notice is one.
        print(line);
    }
    m_lastLine = line;
}

QString ConsoleHost::printable(QString text)
{
    // A file name may hold control characters; on a terminal they would be commands.
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7f && u <= 0x9f))
            c = QLatin1Char('?');
    }
    return text;
}

void ConsoleHost::message(const QString &text, const QString &)
{
    print(printable(WithLineFeeds(text)));
}

bool ConsoleHost::question(const QString &text, const QString &, QuestionIcon)
{
    print(printable(WithLineFeeds(text)) + QStringLiteral("\n(no one to answer on the command line: no)"));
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
    print(QStringLiteral("Application Error\n") + printable(WithLineFeeds(text)));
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
