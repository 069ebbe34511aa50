#include "app/window/QtDialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// A file name such as "<b>x.webp" in a text must show as it is, never as markup.
int ExecPlain(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

}  // namespace

void QtDialogs::message(const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::NoIcon, title, displayText(text), QMessageBox::Ok, m_parent);
    ExecPlain(box);
}

bool QtDialogs::question(const QString &text, const QString &title, QuestionIcon icon)
{
    const QMessageBox::Icon shownIcon = icon == QuestionIcon::None ? QMessageBox::NoIcon : QMessageBox::Question;
    QMessageBox box(shownIcon, title, displayText(text), QMessageBox::Yes | QMessageBox::No, m_parent);
    return ExecPlain(box) == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::input(const QString &prompt, const QString &title,
                                        const QString &defaultText)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(m_parent, title, displayText(prompt),
                                                 QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

QStringList QtDialogs::openFiles(const QString &title, const QString &filter,
                                 const QString &startFolder)
{
    // Qt's own dialog, the same on every desktop: its filter ignores case (a desktop's own
    // dialog may not), so IMG.WEBP shows beside a.webp.
    QFileDialog dialog(m_parent, title, startFolder, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtDialogs::chooseFolder(const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(m_parent, title, startFolder);
}

void QtDialogs::errorReport(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Application Error"), displayText(text),
                    QMessageBox::Ok, m_parent);
    ExecPlain(box);
}
