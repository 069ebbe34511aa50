#include "app/window/QtDialogs.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTextEdit>

#include <algorithm>

namespace {

// How many lines of text a box may show and still have its buttons on the screen.
int LinesThatFit(const QMessageBox &box)
{
    const QScreen *screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int height = screen ? screen->availableGeometry().height() : 600;
    // The title bar, the margins, the buttons and the details button take about this much.
    constexpr int boxChrome = 220;
    constexpr int fewest = 5;
    constexpr int most = 30;
    return std::clamp((height - boxChrome) / std::max(1, box.fontMetrics().lineSpacing()), fewest, most);
}

// How wide a line of a box's text may be before Qt would wrap it by itself (at half the screen,
// at most 500 pixels, less the icon and the margins): lines are broken before that, where a
// reader expects it, and Qt never breaks a path after its first "/".
int LineWidth(const QMessageBox &box)
{
    const QScreen *screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int icon = box.icon() == QMessageBox::NoIcon ? 0 : 64;
    constexpr int margins = 40;
    return std::max(120, std::min(screenWidth / 2, 500) - icon - margins);
}

// Qt sizes a box by its text alone, so a short text left the title cut off in the title bar;
// the title's width, with room for the title bar's buttons, is the box's least width.
void MakeRoomForTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    constexpr int titleBarButtons = 140;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + titleBarButtons;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// Qt's box shows its details four lines tall and as wide as the text, and grows past the
// screen's bottom when they open. Here they take the room the screen has, and the box is kept on
// the screen whenever it changes size.
class DetailsRoom final : public QObject
{
public:
    explicit DetailsRoom(QMessageBox &box) : QObject(&box), m_box(box) { box.installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_box && event->type() == QEvent::Show && !m_sized)
            sizeDetails();
        // After Qt's own sizing of the box has finished, which drops the layout requests made
        // while it runs.
        if (watched == &m_box && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            QMetaObject::invokeMethod(this, &DetailsRoom::keepOnScreen, Qt::QueuedConnection);
        return false;
    }

private:
    QRect available() const
    {
        const QScreen *screen = m_box.screen() ? m_box.screen() : QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    }
    // The title bar's height: the frame's once a window manager drew one, else a fair guess.
    int titleBar() const
    {
        const int framed = m_box.geometry().top() - m_box.frameGeometry().top();
        return framed > 0 ? framed : 2 * m_box.fontMetrics().height();
    }
    void sizeDetails()
    {
        auto *details = m_box.findChild<QTextEdit *>();
        if (!details)
            return;
        m_sized = true;
        const QRect room = available();
        const int lines = details->fontMetrics().lineSpacing();
        // The box without its details, its title bar, and the line above the details.
        const int height = room.height() - titleBar() - m_box.sizeHint().height() - lines;
        details->setFixedHeight(std::max(4 * lines + 8, height));
        const int wide = std::min(room.width() - 80, std::max(480, m_box.width()));
        details->setMinimumWidth(std::max(240, std::min(wide, 640)));
    }
    void keepOnScreen()
    {
        const QRect room = available();
        const QRect frame = m_box.frameGeometry().height() > m_box.height()
            ? m_box.frameGeometry()
            : m_box.geometry().adjusted(0, -titleBar(), 0, 0);
        // Taller than the screen: the details give up what is too much (the guess above cannot
        // know every style's spacing); the box then shrinks, and comes here again.
        auto *details = m_box.findChild<QTextEdit *>();
        if (details && details->isVisible() && frame.height() > room.height()) {
            const int least = 4 * details->fontMetrics().lineSpacing() + 8;
            const int fitting = std::max(least, details->height() - (frame.height() - room.height()));
            if (fitting < details->height()) {
                details->setFixedHeight(fitting);
                QCoreApplication::postEvent(&m_box, new QEvent(QEvent::LayoutRequest));
                return;
            }
        }
        int dy = 0;
        if (frame.bottom() > room.bottom())
            dy = room.bottom() - frame.bottom();
        if (frame.top() + dy < room.top())
            dy = room.top() - frame.top();
        int dx = 0;
        if (frame.right() > room.right())
            dx = room.right() - frame.right();
        if (frame.left() + dx < room.left())
            dx = room.left() - frame.left();
        if (dx || dy)
            m_box.move(m_box.pos() + QPoint(dx, dy));
    }

    QMessageBox &m_box;
    bool m_sized = false;
};

// A file name such as "<b>x.webp" in a text must show as it is, never as markup; a text too
// long for the screen is cut to fit, whole in the details.
int ExecPlain(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    const QtDialogs::BoxText fitted = QtDialogs::fitToLines(box.text(), LinesThatFit(box));
    box.setText(QtDialogs::breakLongLines(fitted.shown, LineWidth(box),
                                          [&box](const QString &line) { return box.fontMetrics().horizontalAdvance(line); }));
    if (!fitted.details.isEmpty()) {
        box.setDetailedText(fitted.details);
        new DetailsRoom(box);
    }
    MakeRoomForTitle(box);
    return box.exec();
}

}  // namespace

QtDialogs::BoxText QtDialogs::fitToLines(const QString &text, int maxLines)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() <= maxLines)
        return {text, {}};
    // The longest run of lines without a blank one is the list to cut.
    qsizetype runStart = 0, runLength = 0;
    for (qsizetype i = 0; i < lines.size();) {
        if (lines.at(i).isEmpty()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < lines.size() && !lines.at(end).isEmpty())
            ++end;
        if (end - i > runLength) {
            runStart = i;
            runLength = end - i;
        }
        i = end;
    }
    // Keep the run's first line (the list's heading or first entry) and the "... and N more." line.
    const qsizetype excess = lines.size() - maxLines;
    const qsizetype kept = std::max<qsizetype>(1, runLength - excess - 1);
    const qsizetype hidden = runLength - kept;
    if (hidden < 2)
        return {text, {}};
    lines.remove(runStart + kept, hidden);
    lines.insert(runStart + kept, QStringLiteral("... and %1 more.").arg(hidden));
    return {lines.join(QLatin1Char('\n')), text};
}

QString QtDialogs::breakLongLines(const QString &text, int maxWidth, const std::function<int(const QString &)> &widthOf)
{
    // Qt wraps a line at its blanks; only a word wider than a line (a long path) is broken here.
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &word : words) {
        QStringList lines = word.split(QLatin1Char('\n'));
        for (QString &line : lines) {
            QStringList pieces;
            QString rest = line;
            while (rest.size() > 1 && widthOf(rest) > maxWidth) {
                // The longest start that fits, at least one character.
                qsizetype fits = 1;
                while (fits < rest.size() && widthOf(rest.left(fits + 1)) <= maxWidth)
                    ++fits;
                const qsizetype slash = rest.left(fits).lastIndexOf(QLatin1Char('/'));
                const qsizetype cut = slash > 0 ? slash + 1 : fits;
                pieces << rest.left(cut);
                rest = rest.mid(cut);
            }
            pieces << rest;
            line = pieces.join(QLatin1Char('\n'));
        }
        word = lines.join(QLatin1Char('\n'));
    }
    return words.join(QLatin1Char(' '));
}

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

int QtDialogs::choice(const QString &text, const QString &title, const QStringList &buttons)
{
    QMessageBox box(QMessageBox::NoIcon, title, displayText(text), QMessageBox::NoButton, m_parent);
    QList<QAbstractButton *> made;
    // One role for all, so the style lays them out in the order given rather than by role.
    for (const QString &button : buttons)
        made << box.addButton(button, QMessageBox::ActionRole);
    // The last button is the box's answer to Esc and the one Enter presses.
    if (!made.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton *>(made.last()));
        box.setEscapeButton(made.last());
    }
    ExecPlain(box);
    const int pressed = int(made.indexOf(box.clickedButton()));
    return pressed >= 0 ? pressed : int(buttons.size()) - 1;
}

void QtDialogs::errorReport(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Application Error"), displayText(text),
                    QMessageBox::Ok, m_parent);
    ExecPlain(box);
}
