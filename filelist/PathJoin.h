#pragma once
#include <QString>

// A folder and a name joined with exactly one '/': one is inserted unless the folder already ends
// with one (as the root "/" does). Nothing else in either part is changed.
QString JoinPath(const QString &folder, const QString &name);
