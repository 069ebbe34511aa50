#pragma once
#include "report/Dialogs.h"
#include "report/LineBreaks.h"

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

    // CR LF, a lone CR and a lone LF each become one line break.
    static QString displayText(const QString &text) { return WithLineFeeds(text); }

private:
    QWidget *m_parent;
};
