#pragma once
#include <QList>
#include <QString>

class QRadioButton;
class QWidget;

// The window's two looks: plain (white, dark text) and, when the program's folder holds a skin
// file, the desktop's button face under that skin's style sheet.
namespace WindowSkin {

// The skin file: x/o.cjs in the program's folder.
QString SkinPath(const QString &programFolder);

// The white face; its captions and options take dark text with it, or a dark colour scheme
// would write them white on white. The push buttons keep the desktop's own colours.
void ApplyPlain(QWidget &window, const QList<QRadioButton *> &options);

// The skin at path, when there is one: without the file nothing changes. A skin that cannot be
// read or is not a style sheet fails (a Failure) before anything of the window changes.
void Apply(QWidget &window, const QString &path);

}  // namespace WindowSkin
