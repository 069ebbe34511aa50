#pragma once
// The "Layout" panel: alignment, gap, background, wrapping, one common size, the encoder's
// quality and lossless, and strips past WebP's limit. Its captions follow the direction.
#include "app/window/LayoutChoices.h"

#include <QGroupBox>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class LayoutPanel final : public QGroupBox
{
    Q_OBJECT
public:
    // Asks the user for a colour with its alpha, starting from the one given; nothing when
    // cancelled. Tests give one of their own; the program the desktop's colour dialog.
    using ChooseColour = std::function<std::optional<QColor>(const QColor &start)>;

    explicit LayoutPanel(ChooseColour chooseColour, QWidget *parent = nullptr);

    LayoutChoices choices() const { return m_choices; }
    // Shows these choices; changed() is not emitted for them.
    void setChoices(const LayoutChoices &choices);
    // Up and down: the captions say left, centre, right, width and column.
    void setVertical(bool vertical);

    // The colour dialog of the desktop, with its alpha.
    static std::optional<QColor> DesktopColour(QWidget *parent, const QColor &start);

signals:
    // The user changed a choice.
    void changed();

private:
    void show(const LayoutChoices &choices);
    void takeFromControls();
    // fromList: "Colour" was just picked in the list, and a cancel goes back to the choice before.
    void chooseColour(bool fromList);
    // Shows next and, when it differs, makes it the choice and says so.
    void take(const LayoutChoices &next);
    void showSwatch();

    ChooseColour m_chooseColour;
    LayoutChoices m_choices;
    bool m_vertical = false;
    bool m_showing = false;
    QColor m_lastColour{0xff, 0xff, 0xff};
    LayoutChoices m_beforeColour;
    bool m_colourFromList = false;

    QComboBox *m_align;
    QSpinBox *m_gap;
    QComboBox *m_background;
    QPushButton *m_swatch;
    QSpinBox *m_wrapAfter;
    QComboBox *m_sameSize;
    QSpinBox *m_quality;
    QCheckBox *m_lossless;
    QCheckBox *m_split;
};
