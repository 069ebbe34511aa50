// The manual page keeps step with the program: the options `tessaline join --help` lists are the
// ones the page describes, and its synopsis names the same options as the usage's.
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace TestSupport;

namespace {

// Long option names in text, "--" alone left out; roff's escaped "\-" counts as "-".
QStringList optionNames(const QString &text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    QStringList names;
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z0-9-]*"));
    for (const QRegularExpressionMatch &m : option.globalMatch(plain))
        if (!names.contains(m.captured()))
            names << m.captured();
    names.sort();
    return names;
}

// The lines of one section of the page: from its .SH line to the next.
QStringList section(const QStringList &page, const QString &name)
{
    QStringList lines;
    bool inside = false;
    for (const QString &line : page) {
        if (line.startsWith(QLatin1String(".SH "))) {
            inside = line.mid(4).remove(QLatin1Char('"')).trimmed() == name;
            continue;
        }
        if (inside)
            lines << line;
    }
    return lines;
}

QStringList manualPage()
{
    QFile file(QStringLiteral(MANUAL_PAGE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

QString joinHelp()
{
    const RunResult result = run(tessalinePath(), {"join", "--help"});
    return result.finished && result.exitCode == 0 ? QString::fromUtf8(result.out) : QString();
}

}  // namespace

class TestManual : public QObject
{
    Q_OBJECT

private slots:
    // Each option of the help's list (a line that starts with the option) has an entry under
    // OPTIONS (the tag line of a .TP), and no entry names an option the program lacks.
    void optionsMatchTheHelp()
    {
        const QString help = joinHelp();
        QVERIFY2(!help.isEmpty(), "tessaline join --help failed");
        QStringList listed;
        for (const QString &line : help.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("  --")))
                listed << line.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char('='), 0, 0);
        listed = optionNames(listed.join(QLatin1Char(' ')));

        const QStringList page = manualPage();
        QVERIFY2(!page.isEmpty(), MANUAL_PAGE);
        const QStringList options = section(page, QStringLiteral("OPTIONS"));
        QStringList tags;
        for (qsizetype i = 0; i + 1 < options.size(); ++i)
            if (options.at(i) == QLatin1String(".TP"))
                tags << options.at(i + 1);
        const QStringList described = optionNames(tags.join(QLatin1Char(' ')));

        QVERIFY2(listed.contains(QLatin1String("--vertical")) && listed.contains(QLatin1String("--version")),
                 qPrintable(listed.join(' ')));
        QVERIFY2(described == listed, qPrintable(QStringLiteral("manual page: %1\njoin --help: %2")
                                                     .arg(described.join(' '), listed.join(' '))));
    }

    // The usage's first lines and the page's SYNOPSIS name the same options.
    void synopsisMatchesTheUsage()
    {
        const QString help = joinHelp();
        QVERIFY2(!help.isEmpty(), "tessaline join --help failed");
        const QString usage = help.section(QStringLiteral("\n\n"), 0, 0);
        QVERIFY2(usage.startsWith(QLatin1String("Usage: tessaline join")), qPrintable(usage));

        const QStringList page = manualPage();
        QVERIFY2(!page.isEmpty(), MANUAL_PAGE);
        QStringList synopsis = section(page, QStringLiteral("SYNOPSIS"));
        // The page's synopsis has a line of its own for --help and --version, which the usage
        // lists with the options.
        synopsis.removeIf([](const QString &line) { return line.contains(QLatin1String("\\-\\-version")); });

        const QStringList onPage = optionNames(synopsis.join(QLatin1Char(' ')));
        const QStringList inUsage = optionNames(usage);
        QVERIFY2(onPage == inUsage, qPrintable(QStringLiteral("manual page: %1\nusage: %2")
                                                   .arg(onPage.join(' '), inUsage.join(' '))));
    }
};

QTEST_MAIN(TestManual)
#include "test_manual.moc"
