#pragma once
#include "report/Dialogs.h"

#include <QList>
#include <QQueue>

// The one stand-in of the test suite: records every dialog and gives planned answers.
// A dialog with no planned answer gets the "cancel"/"no"/empty answer.
class ScriptedDialogs final : public Dialogs
{
public:
    enum class Kind { Message, Question, Input, OpenFiles, ChooseFolder, ErrorReport, Choice };
    struct Shown
    {
        Kind kind;
        QString text;   // message, question, prompt or report text
        QString title;
        QString defaultText = {};  // the input box's text as it opens
        QString filter = {};       // the open-file dialog's filter
        QString startFolder = {};  // the open-file dialog's or the folder chooser's
        // The icon a question was asked with.
        QuestionIcon icon = QuestionIcon::Question;
        QStringList buttons = {};  // a choice's buttons
    };

    QList<Shown> shown;

    QQueue<bool> questionAnswers;
    QQueue<std::optional<QString>> inputAnswers;
    QQueue<QStringList> openFilesAnswers;
    QQueue<QString> folderAnswers;
    QQueue<int> choiceAnswers;  // the index of the button pressed

    void message(const QString &text, const QString &title) override
    {
        shown.append({Kind::Message, text, title});
    }
    bool question(const QString &text, const QString &title,
                  QuestionIcon icon = QuestionIcon::Question) override
    {
        Shown asked{Kind::Question, text, title};
        asked.icon = icon;
        shown.append(asked);
        return questionAnswers.isEmpty() ? false : questionAnswers.dequeue();
    }
    std::optional<QString> input(const QString &prompt, const QString &title,
                                 const QString &defaultText) override
    {
        shown.append({Kind::Input, prompt, title, defaultText});
        return inputAnswers.isEmpty() ? std::nullopt : inputAnswers.dequeue();
    }
    QStringList openFiles(const QString &title, const QString &filter, const QString &startFolder) override
    {
        shown.append({Kind::OpenFiles, QString(), title, QString(), filter, startFolder});
        return openFilesAnswers.isEmpty() ? QStringList() : openFilesAnswers.dequeue();
    }
    QString chooseFolder(const QString &title, const QString &startFolder) override
    {
        shown.append({Kind::ChooseFolder, QString(), title, QString(), QString(), startFolder});
        return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
    }
    int choice(const QString &text, const QString &title, const QStringList &buttons) override
    {
        Shown asked{Kind::Choice, text, title};
        asked.buttons = buttons;
        shown.append(asked);
        return choiceAnswers.isEmpty() ? int(buttons.size()) - 1 : choiceAnswers.dequeue();
    }
    void errorReport(const QString &text) override
    {
        shown.append({Kind::ErrorReport, text, QStringLiteral("Application Error")});
    }

    QStringList texts(Kind kind) const
    {
        QStringList out;
        for (const Shown &s : shown)
            if (s.kind == kind)
                out << s.text;
        return out;
    }
};
