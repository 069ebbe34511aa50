#pragma once
#include <QString>

// The window's small rules, apart from its widgets so that each can be checked on its own.
namespace WindowRules {

inline constexpr char ProductName[] = "Tessaline";
inline constexpr int TitleLimit = 40;

// Positions and sizes are given in twips: 15 twips make one device-independent pixel.
constexpr int Twips(int twips) { return (twips * 2 + 15) / 30; }

// The product name shortened by whole words from its end to at most 40 characters. A name
// with no blank to cut at is cut at the limit.
QString ApplicationTitle(const QString &productName);

// The start-up draw: a whole number from 1 to 100 from a fraction in [0, 1).
int HomePageDraw(double fraction);
// One start in a hundred opens the home page, and only when the build names one.
bool OpensHomePage(double fraction, const QString &homePage);

// The output folder box's text for a chosen folder: one trailing '/', and '/' stays '/'.
QString OutputFolderText(const QString &chosen);

// The folder of the running executable as the system resolves it (links followed).
QString ProgramFolder();

// The Help text: both addresses from the build settings, a CR CR between the sentences.
QString HelpText(const QString &frameworkPage, const QString &contactPage);

}  // namespace WindowRules
