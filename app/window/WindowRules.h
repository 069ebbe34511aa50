#pragma once
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The window's small rules, apart from its widgets so that each can be checked on its own.
namespace WindowRules {

inline constexpr char ProductName[] = "Tessaline";
inline constexpr int TitleLimit = 40;

// Positions and sizes are given in twips: 15 twips make one device-independent pixel.
constexpr int Twips(int twips) { return (twips * 2 + 15) / 30; }

// A caption as the controls take it marks its access key with '&' ("Start &Joining"); what a
// screen reader says, and what a box or a test names, is the caption without the mark ("&&"
// stands for one '&').
QString PlainCaption(const QString &caption);
// The access key a caption marks, lower case; nothing when it marks none.
QChar AccessKey(const QString &caption);

// The final box of a join that made its result: "Done.", an empty line, the result's path (or the
// first and last strip's), then the rest of the job's message (its notes and the files left out)
// after an empty line. Lines end with CR LF, as the job's messages do.
QString DoneText(const QString &message, const QStringList &results);

// The product name shortened by whole words from its end to at most 40 characters. A name
// with no blank to cut at is cut at the limit.
QString ApplicationTitle(const QString &productName);

// The start-up draw: a whole number from 1 to 100 from a fraction in [0, 1).
int HomePageDraw(double fraction);
// One start in a hundred opens the home page, and only when the build names one.
bool OpensHomePage(double fraction, const QString &homePage);

// The output folder as the window uses it: "~" and "~/…" typed in the box name the home folder,
// as a shell would read them; any other text is used as it stands.
QString HomeExpanded(const QString &text, const QString &home);

// The folder of the running executable as the system resolves it (links followed).
QString ProgramFolder();

// The Help text: how the window is used, where the command line's help is, and the contact page
// from the build settings, a CR CR between the paragraphs. Without a contact page the contact
// sentence is left out.
QString HelpText(const QString &contactPage);

// The client area on a screen with this much room: the controls' own size where it fits with
// the frame around it, else as much as the room leaves (the controls then scroll, and their
// scroll bars take room of their own).
QSize FittedClientSize(QSize controls, QRect available, QMargins frame, int scrollBar);

// Where a window's frame goes so that all of it, title bar first, lies on the available area:
// centred where it fits, else at the area's top or left edge.
QPoint FramePosition(QSize frame, QRect available);

}  // namespace WindowRules
