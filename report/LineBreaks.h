#pragma once
#include <QString>

// Texts of this program end lines with CR LF, and the error report holds a CR CR. Shown in a
// dialog or on a terminal, each CR LF, lone CR and lone LF is one line feed.
QString WithLineFeeds(const QString &text);
