#pragma once
#include <QString>

// Quotes text as one word for POSIX sh: inside single quotes every character is plain
// (blanks, double quotes, $, backticks, new lines); a single quote becomes '\''.
QString ShellQuote(const QString &text);
