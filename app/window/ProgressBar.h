#pragma once
#include <QProgressBar>

// A progress bar that shows its text as given: QProgressBar's own format would turn a "%v" or
// "%p" in a file name into numbers. A screen reader hears the text as the bar's description, so
// it learns the stage and not only a number.
class ProgressBar final : public QProgressBar
{
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

    QString text() const override { return m_text; }
    void setText(const QString &text)
    {
        m_text = text;
        setAccessibleDescription(text);
        update();
        emit textChanged(text);
    }

signals:
    // Every setText, also of the same text: two inputs may have one name.
    void textChanged(const QString &text);

private:
    QString m_text;
};
