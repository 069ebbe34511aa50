/*
 * Pure rules for the window's texts and geometry, kept free of widgets so that each can be checked
 * from its arguments alone. The text helpers turn captions, a job's message, the home folder and
 * the build's product name and contact page into what the window shows or uses. `ProgramFolder` is
 * the only one that asks the system. `WindowPlacement::fitToScreen` first takes the client size
 * from `FittedClientSize`, then grows it by the frame and passes that to `FramePosition` when the
 * frame would leave the screen's free area.
 */
#include "app/window/WindowRules.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace WindowRules {

QString ApplicationTitle(const QString &productName)
{
    QString title = productName;
    // Cuts whole words from the end until the title fits. Example: a 45-character name whose last
    // blank is at index 30 becomes its first 30 characters, and the loop then ends.
    while (title.size() > TitleLimit) {
        const qsizetype blank = title.lastIndexOf(QLatin1Char(' '));
        // Without a blank after the first character the loop would never end, or end empty.
        if (blank <= 0)
            return title.left(TitleLimit);
        title.truncate(blank);
    }
    return title;
}

QString PlainCaption(const QString &caption)
{
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A '&' takes the character after it as it is, so "Start &Joining" gives "Start Joining"
        // and "&&" gives one '&'. A '&' in last place has nothing after it and is kept.
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        plain += caption.at(i);
    }
    return plain;
}

QChar AccessKey(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) != QLatin1Char('&'))
            return caption.at(i + 1).toLower();
        // Skips the second '&' of a "&&" pair, so "Save && &Quit" gives 'q', not '&'.
        ++i;
    }
    return {};
}

QString DoneText(const QString &message, const QStringList &results)
{
    const QString done = QStringLiteral("Done.");
    const QString crlf = QStringLiteral("\r\n");
    QString rest = message;
    // The job's own "Done." and the blank lines after it are dropped here, so the box never says
    // it twice.
    if (rest.startsWith(done))
        rest.remove(0, done.size());
    while (rest.startsWith(crlf))
        rest.remove(0, crlf.size());
    QStringList paths = results;
    // More than two results keep only the first and last. Example: a, b, c with rest "note" give
    // "Done.", a blank line, "a" and "c", a blank line, then "note".
    if (paths.size() > 2)
        paths = QStringList{paths.first(), paths.last()};
    QString text = done;
    if (!paths.isEmpty())
        text += crlf + crlf + paths.join(crlf);
    if (!rest.isEmpty())
        text += crlf + crlf + rest;
    return text;
}

int HomePageDraw(double fraction)
{
    // The fraction's hundredths plus one: 0.065 gives int(6.5) + 1 = 7, and 0.999 gives 100.
    return int(fraction * 100.0) + 1;
}

bool OpensHomePage(double fraction, const QString &homePage)
{
    return HomePageDraw(fraction) == 7 && !homePage.isEmpty();
}

QString HomeExpanded(const QString &text, const QString &home)
{
    if (home.isEmpty() || !(text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))))
        return text;
    QString base = home;
    // Trailing slashes are dropped, but a lone "/" stays. Example: a home of "/home/u/" expands
    // "~/x" to "/home/u/x".
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (text == QLatin1String("~"))
        return base;
    // A home of "/" adds nothing before the rest, so "~/x" becomes "/x", not "//x". "~user" does
    // not match the test above and stays as typed.
    return (base == QLatin1String("/") ? QString() : base) + text.mid(1);
}

QString ProgramFolder()
{
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // Falls back to Qt's own answer where the link cannot be read, as on a system without /proc.
    if (!executable.isEmpty())
        return QFileInfo(executable).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString HelpText(const QString &contactPage)
{
    QString text = QStringLiteral(
        "Add WebP pictures to the list with the buttons above it or by dragging them onto it, put them in order "
        "with Move Up and Move Down, choose the formation, full or reduced size and the output folder, then press "
        "Start Joining. The result is joined.webp in the output folder.\r\r"
        "On the command line: tessaline join --help, and man tessaline.");
    if (!contactPage.isEmpty())
        text += QStringLiteral("\r\r") + QStringLiteral("Questions? Please contact Team Varnelle at ") + contactPage;
    return text;
}

}  // namespace WindowRules

QSize WindowRules::FittedClientSize(QSize controls, QRect available, QMargins frame, int scrollBar)
{
    const QSize room = available.size().shrunkBy(frame);
    QSize fitted = controls;
    // A side that scrolls takes a scroll bar across the other side, where there is room for it.
    if (controls.height() > room.height())
        fitted.rwidth() += scrollBar;
    if (controls.width() > room.width())
        fitted.rheight() += scrollBar;
    // Keeps at least one pixel each way, even when the frame takes all the room.
    return fitted.boundedTo(room).expandedTo(QSize(1, 1));
}

QPoint WindowRules::FramePosition(QSize frame, QRect available)
{
    const auto axis = [](int size, int start, int room) {
        // Example: a frame 800 wide on an area 1920 wide starting at 0 goes to x = 560. A frame as
        // wide as the area or wider goes to the area's start.
        return size >= room ? start : start + (room - size) / 2;
    };
    return {axis(frame.width(), available.x(), available.width()),
            axis(frame.height(), available.y(), available.height())};
}
