/*
 * Builds the Layout group box, keeps the current LayoutChoices and emits changed() when a user
 * edit alters them. Control edits flow through takeFromControls(), colour picks through
 * chooseColour() and take(), and every redisplay through show(), which raises m_showing so the
 * controls' own signals are ignored while it sets them. Combo indices are cast straight to
 * JoinPlan enums, so the caption lists must keep their enum order. The colour never lives in a
 * control: it sits in m_choices and m_lastColour and is shown on the swatch.
 */
#include "app/window/LayoutPanel.h"

#include "app/window/ControlTable.h"
#include "app/window/WindowRules.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr int MaxWrapAfter = 1000000;

// Paints white, then grey 4-pixel squares on every other slot, shifted by 4 on alternate rows,
// then the colour over them, so a translucent colour lets the checks show through; the black edge
// sits on the last pixel row and column.
QIcon swatchIcon(const QColor &colour, const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    // Half a checkerboard shows what the alpha lets through.
    for (int y = 0; y < size.height(); y += 4)
        for (int x = (y / 4 % 2) * 4; x < size.width(); x += 8)
            painter.fillRect(x, y, 4, 4, QColor(0xcc, 0xcc, 0xcc));
    painter.fillRect(pixmap.rect(), colour);
    painter.setPen(Qt::black);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

}  // namespace

LayoutPanel::LayoutPanel(ChooseColour chooseColour, QWidget *parent)
    : QGroupBox(Caption(Control::LayoutPanel), parent), m_chooseColour(std::move(chooseColour))
{
    Name(*this, Control::LayoutPanel);
    auto *form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setVerticalSpacing(4);
    form->setContentsMargins(8, 6, 8, 6);

    // A field's label is its caption, and gives it its access key.
    const auto label = [this](Control field, QWidget *buddy) {
        auto *made = new QLabel(Caption(field), this);
        made->setBuddy(buddy);
        return made;
    };
    const auto row = [&](Control field, QWidget *made) {
        Name(*made, field);
        form->addRow(label(field, made), made);
    };

    m_align = new QComboBox(this);
    m_align->addItems(LayoutCaptions::Align(false));
    row(Control::AlignBox, m_align);

    m_gap = new QSpinBox(this);
    m_gap->setRange(0, JoinPlan::MaxGap);
    m_gap->setSuffix(QStringLiteral(" px"));
    row(Control::GapBox, m_gap);

    // The background's choice and its colour's swatch share a line: nested layouts, not a widget
    // of their own, so that the panel places them the moment it is placed.
    auto *backgroundLine = new QHBoxLayout;
    m_background = new QComboBox(this);
    m_background->addItems(LayoutCaptions::Background());
    Name(*m_background, Control::BackgroundBox);
    m_swatch = new QPushButton(this);
    Name(*m_swatch, Control::BackgroundSwatch);
    m_swatch->setToolTip(m_swatch->accessibleDescription());
    m_swatch->setAutoDefault(false);
    m_swatch->setFixedWidth(44);
    backgroundLine->addWidget(m_background, 1);
    backgroundLine->addWidget(m_swatch);
    form->addRow(label(Control::BackgroundBox, m_background), backgroundLine);

    m_wrapAfter = new QSpinBox(this);
    // A value of 0 shows the one-line caption instead of a number; setVertical() swaps that
    // caption.
    m_wrapAfter->setRange(0, MaxWrapAfter);
    m_wrapAfter->setSpecialValueText(LayoutCaptions::OneLine(false));
    row(Control::WrapAfterBox, m_wrapAfter);

    m_sameSize = new QComboBox(this);
    m_sameSize->addItems(LayoutCaptions::SameSize(false));
    row(Control::SameSizeBox, m_sameSize);

    m_quality = new QSpinBox(this);
    // The lowest value, -1, reads Default through the special value text, matching the -1 that
    // LayoutChoices::quality uses for the encoder's default.
    m_quality->setRange(-1, 100);
    m_quality->setSpecialValueText(QStringLiteral("Default"));
    row(Control::QualityBox, m_quality);

    m_lossless = new QCheckBox(Caption(Control::LosslessBox), this);
    Name(*m_lossless, Control::LosslessBox);
    m_lossless->setToolTip(QStringLiteral("Every pixel kept; on wins over Quality"));
    m_split = new QCheckBox(Caption(Control::SplitBox).arg(JoinPlan::WebpMaxSide), this);
    Name(*m_split, Control::SplitBox);
    m_split->setToolTip(QStringLiteral("A result larger than WebP allows is saved as WebP strips joined-1.webp, "
                                       "joined-2.webp …"));
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_lossless);
    checks->addWidget(m_split);
    checks->addStretch(1);
    form->addRow(checks);

    // The controls take the default choices before any signal is connected, so this first
    // redisplay reaches no handler.
    show(m_choices);
    const auto fromControls = [this] { takeFromControls(); };
    connect(m_align, &QComboBox::currentIndexChanged, this, fromControls);
    connect(m_gap, &QSpinBox::valueChanged, this, fromControls);
    connect(m_wrapAfter, &QSpinBox::valueChanged, this, fromControls);
    connect(m_sameSize, &QComboBox::currentIndexChanged, this, fromControls);
    connect(m_quality, &QSpinBox::valueChanged, this, fromControls);
    connect(m_lossless, &QCheckBox::toggled, this, fromControls);
    connect(m_split, &QCheckBox::toggled, this, fromControls);
    // "Colour" chosen in the list takes the last colour at once, so that what the box shows is
    // what a join takes, and asks for a colour when the list closes on it; cancelled, the
    // choice before it comes back.
    connect(m_background, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_showing)
            return;
        if (index != 2) {
            takeFromControls();
            return;
        }
        m_beforeColour = m_choices;
        m_colourFromList = true;
        LayoutChoices next = m_choices;
        next.background = {JoinPlan::Background::Kind::Colour, m_lastColour};
        this->take(next);
    });
    // activated also fires when the user picks Colour while it is already chosen; then no index
    // change has set the flag, fromList is false and a cancel leaves the choice as it stands.
    // std::exchange reads and clears the flag at once so it cannot carry over to a later pick.
    connect(m_background, &QComboBox::activated, this, [this](int index) {
        const bool fromList = std::exchange(m_colourFromList, false);
        if (index == 2)
            this->chooseColour(fromList);
    });
    connect(m_swatch, &QPushButton::clicked, this, [this] { this->chooseColour(false); });
}

// QColorDialog::getColor returns an invalid colour when the user cancels, which becomes nullopt
// here.
std::optional<QColor> LayoutPanel::DesktopColour(QWidget *parent, const QColor &start)
{
    const QColor colour = QColorDialog::getColor(start, parent, QStringLiteral("Background"),
                                                 QColorDialog::ShowAlphaChannel);
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

// The dialog starts from the chosen colour when the background is Colour, otherwise from the last
// colour used, which begins as white. With no chooser set, it behaves as a cancel.
void LayoutPanel::chooseColour(bool fromList)
{
    const QColor start = m_choices.background.kind == JoinPlan::Background::Kind::Colour
        ? m_choices.background.colour
        : m_lastColour;
    const std::optional<QColor> chosen = m_chooseColour ? m_chooseColour(start) : std::nullopt;
    if (!chosen) {
        // Cancelled: the choice stays as it was before "Colour" was picked.
        take(fromList ? m_beforeColour : m_choices);
        return;
    }
    m_lastColour = *chosen;
    LayoutChoices next = m_choices;
    next.background = {JoinPlan::Background::Kind::Colour, *chosen};
    take(next);
}

// Shows first, even when nothing differs, so controls the user moved are put back to the choice
// that stands.
void LayoutPanel::take(const LayoutChoices &next)
{
    show(next);
    if (next == m_choices)
        return;
    m_choices = next;
    emit changed();
}

// Reads every control into a copy of m_choices; combo indices are clamped to 0..2 so an index of
// -1 from an empty box still maps to a valid enum value.
void LayoutPanel::takeFromControls()
{
    if (m_showing)
        return;
    LayoutChoices next = m_choices;
    next.align = JoinPlan::Align(std::clamp(m_align->currentIndex(), 0, 2));
    next.gap = m_gap->value();
    switch (m_background->currentIndex()) {
    case 0: next.background = {}; break;
    case 1: next.background = {JoinPlan::Background::Kind::None, {}}; break;
    default: break;  // the colour, as chosen
    }
    next.wrapAfter = m_wrapAfter->value();
    next.sameSize = JoinPlan::Fit(std::clamp(m_sameSize->currentIndex(), 0, 2));
    next.quality = m_quality->value();
    next.lossless = m_lossless->isChecked();
    next.split = m_split->isChecked();
    if (next == m_choices)
        return;
    m_choices = next;
    // The swatch and the background's tool tip follow the new choice here, since show() is not
    // called on this path.
    showSwatch();
    emit changed();
}

// Unlike take(), emits nothing; a Colour background also becomes the dialog's next starting
// colour.
void LayoutPanel::setChoices(const LayoutChoices &choices)
{
    m_choices = choices;
    if (choices.background.kind == JoinPlan::Background::Kind::Colour)
        m_lastColour = choices.background.colour;
    show(choices);
}

// Each setter here can emit a change signal; with m_showing raised the handlers return at once, so
// half-updated controls are never read back as a choice.
void LayoutPanel::show(const LayoutChoices &choices)
{
    m_showing = true;
    m_align->setCurrentIndex(int(choices.align));
    m_gap->setValue(choices.gap);
    m_background->setCurrentIndex(int(choices.background.kind));
    m_wrapAfter->setValue(choices.wrapAfter);
    m_sameSize->setCurrentIndex(int(choices.sameSize));
    m_quality->setValue(choices.quality);
    m_lossless->setChecked(choices.lossless);
    m_split->setChecked(choices.split);
    m_showing = false;
    showSwatch();
}

void LayoutPanel::showSwatch()
{
    const bool colour = m_choices.background.kind == JoinPlan::Background::Kind::Colour;
    const QColor shown = colour ? m_choices.background.colour : m_lastColour;
    m_swatch->setIcon(swatchIcon(shown, QSize(24, 14)));
    m_swatch->setIconSize(QSize(24, 14));
    m_background->setToolTip(colour ? ColourText(shown) : QString());
    m_background->setAccessibleDescription(colour ? ColourText(shown) : QString());
}

// Only captions change, never indices or values, so no choice changes and changed() is not
// emitted.
void LayoutPanel::setVertical(bool vertical)
{
    if (vertical == m_vertical)
        return;
    m_vertical = vertical;
    m_showing = true;
    const QStringList align = LayoutCaptions::Align(vertical);
    for (int i = 0; i < align.size(); ++i)
        m_align->setItemText(i, align.at(i));
    const QStringList sameSize = LayoutCaptions::SameSize(vertical);
    for (int i = 0; i < sameSize.size(); ++i)
        m_sameSize->setItemText(i, sameSize.at(i));
    m_wrapAfter->setSpecialValueText(LayoutCaptions::OneLine(vertical));
    // The box shows its special text again only when its text is rewritten.
    m_wrapAfter->setValue(m_wrapAfter->value() + 1);
    m_wrapAfter->setValue(m_choices.wrapAfter);
    m_showing = false;
}
