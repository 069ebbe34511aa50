#include "app/window/WindowSkin.h"

#include "platform/FileHelpers.h"
#include "report/Failure.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include <cstdio>

namespace {

// Catches Qt's "Could not parse" warnings while it lives; every other message goes on as before.
class SheetParseWarnings
{
public:
    SheetParseWarnings() : m_previous(qInstallMessageHandler(&SheetParseWarnings::handle))
    {
        s_current = this;
    }
    ~SheetParseWarnings()
    {
        s_current = nullptr;
        qInstallMessageHandler(m_previous);
    }
    SheetParseWarnings(const SheetParseWarnings &) = delete;
    SheetParseWarnings &operator=(const SheetParseWarnings &) = delete;

    bool caught() const { return m_caught; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        SheetParseWarnings *self = s_current;
        if (self && type == QtWarningMsg && message.startsWith(QLatin1String("Could not parse"))) {
            self->m_caught = true;
            return;
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }

    static inline SheetParseWarnings *s_current = nullptr;
    QtMessageHandler m_previous;
    bool m_caught = false;
};

}  // namespace

namespace WindowSkin {

QString SkinPath(const QString &programFolder)
{
    return programFolder + QStringLiteral("/x/o.cjs");
}

void ApplyPlain(QWidget &window, const QList<QRadioButton *> &options)
{
    QPalette plain = window.palette();
    plain.setColor(QPalette::Window, Qt::white);
    plain.setColor(QPalette::Base, Qt::white);
    plain.setColor(QPalette::WindowText, Qt::black);
    plain.setColor(QPalette::Text, Qt::black);
    window.setPalette(plain);
    for (QRadioButton *option : options) {
        QPalette dark = option->palette();
        dark.setColor(QPalette::ButtonText, Qt::black);
        option->setPalette(dark);
    }
}

void Apply(QWidget &window, const QString &skin)
{
    if (!RegularFileExists(skin))
        return;
    // A skin is read and tried before anything of the window changes: one that cannot be used
    // is refused and leaves the window exactly as it is without a skin.
    QFile file(skin);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot load the skin \"%1\": %2").arg(skin, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot load the skin \"%1\": %2").arg(skin, file.errorString()));
    const QString sheet = QString::fromUtf8(bytes);
    {
        // Qt parses a sheet when it polishes a widget, and says it cannot only as a warning.
        SheetParseWarnings warnings;
        QWidget probe;
        probe.setStyleSheet(sheet);
        probe.ensurePolished();
        if (warnings.caught())
            fail(QStringLiteral("Cannot apply the skin \"%1\": it is not a style sheet that can be read. Correct "
                                "it, or remove it to use the plain look").arg(skin));
    }
    // With a skin the window takes the button face, and the text colours are the skin's and
    // the desktop's, not the plain window's.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    QPalette face = window.palette();
    face.setColor(QPalette::Window, buttonFace);
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        face.setColor(role, QApplication::palette().color(role));
    window.setPalette(face);
    for (QWidget *control : window.findChildren<QWidget *>()) {
        if (qobject_cast<QRadioButton *>(control) || qobject_cast<QGroupBox *>(control)
            || qobject_cast<QLabel *>(control)) {
            QPalette controlFace = control->palette();
            controlFace.setColor(QPalette::Window, buttonFace);
            controlFace.setColor(QPalette::ButtonText, QApplication::palette().color(QPalette::ButtonText));
            control->setPalette(controlFace);
        }
    }
    window.setStyleSheet(sheet);
    window.ensurePolished();
}

}  // namespace WindowSkin
