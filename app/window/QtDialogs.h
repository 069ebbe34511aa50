#pragma once
#include "report/Dialogs.h"
#include "report/LineBreaks.h"

#include <functional>

class QWidget;

// Real Qt dialogs, parented to the given window.
class QtDialogs final : public Dialogs
{
public:
    explicit QtDialogs(QWidget *parent = nullptr) : m_parent(parent) {}

    void message(const QString &text, const QString &title) override;
    bool question(const QString &text, const QString &title,
                  QuestionIcon icon = QuestionIcon::Question) override;
    std::optional<QString> input(const QString &prompt, const QString &title,
                                 const QString &defaultText) override;
    QStringList openFiles(const QString &title, const QString &filter,
                          const QString &startFolder) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    void errorReport(const QString &text) override;
    int choice(const QString &text, const QString &title, const QStringList &buttons) override;

    // CR LF, a lone CR and a lone LF each become one line break.
    static QString displayText(const QString &text) { return WithLineFeeds(text); }

    // What a box shows of a text too long for the screen: its longest list (a run of lines
    // without a blank one) cut to fit, with "... and N more."; the whole text is then the
    // box's details, so nothing is hidden for good.
    struct BoxText
    {
        QString shown;
        QString details;  // empty when the text fits
    };
    static BoxText fitToLines(const QString &text, int maxLines);

    // A text in which no word is wider than maxWidth (as widthOf measures), so that Qt, which
    // wraps at blanks, never has to break a long path by itself (it broke one after its first
    // "/"): a wider word breaks after the last '/' that fits (not after its first character),
    // else where it must. Only line feeds are added: a screen reader reads the same characters.
    static QString breakLongLines(const QString &text, int maxWidth,
                                  const std::function<int(const QString &)> &widthOf);

private:
    QWidget *m_parent;
};
