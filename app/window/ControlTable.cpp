/*
 * Builds the window's table of controls once and answers every lookup by Control value. Rows()
 * lists one ControlRow for each enumerator, in the enumeration's order. ControlTable() keeps that
 * list in a function-local static. RowOf finds a row by the enumerator's integer value, and the
 * other functions read their fields from that row. Name copies a row's object name, accessible
 * name and description onto a widget that has already been made. Adding a Control therefore needs
 * a row at the same position here, or RowOf returns the wrong row.
 */
#include "app/window/ControlTable.h"

#include "app/window/WindowRules.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

namespace {

using K = ControlKind;
using C = Control;

// A row's position must equal its Control's integer value because RowOf indexes by it. A row that
// is inserted or moved out of step makes the assertion in RowOf fail in debug builds.
QList<ControlRow> Rows()
{
    // A default QRect, null and empty, shared by every row whose place the window works out from
    // other controls.
    const QRect none;
    // clang-format off
    // A list's caption is its column's heading, added at start-up.
    return {
        // Its caption is the product's name, given at start-up.
        {C::Form1, "Form1", K::Window, C::Form1, "", nullptr, nullptr, none},
        {C::PushButton8, "PushButton8", K::PushButton, C::Form1, "&Help", nullptr, nullptr, {120, 120, 7800, 405}},
        {C::ListView1, "ListView1", K::List, C::Form1, " WebP File(s)", "WebP files to join", nullptr, {120, 630, 6840, 2535}},
        {C::PushButton3, "PushButton3", K::UpArrowButton, C::Form1, "Move &Up", nullptr, nullptr, {7080, 630, 840, 1200}},
        {C::PushButton5, "PushButton5", K::DownArrowButton, C::Form1, "Move &Down", nullptr, nullptr, {7080, 1950, 840, 1200}},
        {C::PushButton1, "PushButton1", K::PushButton, C::Form1, "&Add WebP File(s)", nullptr, nullptr, {120, 3250, 3840, 405}},
        {C::PushButton4, "PushButton4", K::PushButton, C::Form1, "Add All WebP File(s) &In Folder", nullptr, nullptr, {4080, 3250, 3840, 405}},
        {C::PushButton6, "PushButton6", K::PushButton, C::Form1, "&Clear List", nullptr, nullptr, {120, 3760, 3840, 405}},
        {C::PushButton7, "PushButton7", K::PushButton, C::Form1, "&Load Sample/Example Files", nullptr, nullptr, {4080, 3760, 3840, 405}},
        {C::Frame2, "Frame2", K::Frame, C::Form1, "Picture Formation", nullptr, nullptr, {120, 4260, 7800, 1065}},
        {C::Option1, "Option1", K::Option, C::Frame2, "Left and right (hori&zontal)", nullptr, nullptr, {240, 300, 3495, 255}},
        {C::Option2, "Option2", K::Option, C::Frame2, "Up and down (&vertical)", nullptr, nullptr, {240, 650, 2295, 255}},
        {C::Frame1, "Frame1", K::Frame, C::Form1, "Join Images As..", nullptr, nullptr, {120, 5400, 7800, 1635}},
        {C::Option6, "Option6", K::Option, C::Frame1, "&Full-sized", nullptr, nullptr, {240, 300, 1335, 255}},
        {C::Option7, "Option7", K::Option, C::Frame1, "&Reduced-size:", nullptr, nullptr, {240, 650, 1935, 255}},
        {C::Slider2, "Slider2", K::Slider, C::Frame1, "", "Reduced size percentage", nullptr, {240, 960, 7335, 495}},
        // The percentage, right of "Reduced-size:".
        {C::Slider2Value, "Slider2Value", K::Label, C::Frame1, "", nullptr, nullptr, none},
        {C::Frame3, "Frame3", K::Frame, C::Form1, "Save Results To This Folder", nullptr, nullptr, {120, 7110, 7800, 810}},
        {C::Text1, "Text1", K::TextBox, C::Frame3, "", "Output folder", nullptr, {240, 300, 6495, 345}},
        {C::PushButton9, "PushButton9", K::PushButton, C::Frame3, "...", nullptr, "Choose the output folder", {6840, 300, 720, 345}},
        {C::PushButton2, "PushButton2", K::PushButton, C::Form1, "Start &Joining", nullptr, nullptr, {120, 8040, 7800, 405}},
        {C::ProgressBar1, "ProgressBar1", K::ProgressBar, C::Form1, "", "Progress", nullptr, {120, 8560, 7800, 405}},
        // Right of the design's controls: the layouts, the preview and its words.
        {C::LayoutPanel, "LayoutPanel", K::Panel, C::Form1, "Layout", nullptr, nullptr, none},
        {C::AlignBox, "AlignBox", K::ComboBox, C::LayoutPanel, "Ali&gn:", "Align", nullptr, none},
        {C::GapBox, "GapBox", K::SpinBox, C::LayoutPanel, "Ga&p:", "Gap", nullptr, none},
        {C::BackgroundBox, "BackgroundBox", K::ComboBox, C::LayoutPanel, "&Background:", "Background", nullptr, none},
        {C::BackgroundSwatch, "BackgroundSwatch", K::ColourButton, C::LayoutPanel, "", "Background colour", "Choose the background colour", none},
        {C::WrapAfterBox, "WrapAfterBox", K::SpinBox, C::LayoutPanel, "&Wrap after:", "Wrap after", nullptr, none},
        {C::SameSizeBox, "SameSizeBox", K::ComboBox, C::LayoutPanel, "&Same size:", "Same size", nullptr, none},
        {C::QualityBox, "QualityBox", K::SpinBox, C::LayoutPanel, "&Quality:", "Quality", nullptr, none},
        {C::LosslessBox, "LosslessBox", K::CheckBox, C::LayoutPanel, "L&ossless", "Lossless", nullptr, none},
        // %1: the largest side WebP allows.
        {C::SplitBox, "SplitBox", K::CheckBox, C::LayoutPanel, "Spli&t past %1 px", "Split", nullptr, none},
        {C::Preview, "Preview", K::Preview, C::Form1, "", "Preview", nullptr, none},
        {C::PreviewWords, "PreviewWords", K::Label, C::Form1, "", nullptr, nullptr, none},
        // Made only where the screen is too small for the window: the client area scrolls in it.
        {C::Scroller, "Scroller", K::ScrollArea, C::Form1, "", "Window contents", nullptr, none},
    };
    // clang-format on
}

}  // namespace

// Callers get a reference to one shared list, so they never copy it.
const QList<ControlRow> &ControlTable()
{
    // Built on the first call only, and the language initialises it once even if several threads
    // reach it first. Every later call returns the same list, so references and the name pointers
    // handed out stay valid for the rest of the program.
    static const QList<ControlRow> table = Rows();
    return table;
}

// Lookup is by position: Control::Form1 is 0 and reaches the first row, and Control::Scroller
// reaches the last.
const ControlRow &RowOf(Control control)
{
    // The rows follow the enumeration.
    const ControlRow &row = ControlTable().at(int(control));
    // Catches a table whose order has drifted from the enumeration.
    Q_ASSERT(row.control == control);
    return row;
}

const char *NameOf(Control control)
{
    // Points at a string literal in the table, so it never dangles.
    return RowOf(control).name;
}

QString ObjectName(Control control)
{
    // Every name in the table is a plain ASCII identifier, so Latin-1 decoding gives it back
    // unchanged.
    return QString::fromLatin1(RowOf(control).name);
}

QString Caption(Control control)
{
    // Returned as written, with the '&' mark kept: "Move &Up" stays "Move &Up". SplitBox's %1 is
    // left for the caller to fill in.
    return QString::fromUtf8(RowOf(control).caption);
}

QString AccessibleName(Control control)
{
    const ControlRow &row = RowOf(control);
    // Label and Window return empty even when the row has a name of its own.
    if (row.kind == ControlKind::Label || row.kind == ControlKind::Window)
        return QString();
    // ListView1's own name, "WebP files to join", wins over its caption " WebP File(s)".
    if (row.accessibleName)
        return QString::fromUtf8(row.accessibleName);
    // A row without a name of its own, such as PushButton3, gets its caption "Move &Up" passed
    // through PlainCaption.
    return WindowRules::PlainCaption(QString::fromUtf8(row.caption));
}

void Name(QWidget &widget, Control control)
{
    const ControlRow &row = RowOf(control);
    widget.setObjectName(QLatin1String(row.name));
    // Skipping labels and the window leaves their accessible name as Qt works it out, instead of
    // overwriting it with the empty string that AccessibleName returns for them.
    if (row.kind != ControlKind::Label && row.kind != ControlKind::Window)
        widget.setAccessibleName(AccessibleName(control));
    // A null description leaves the widget's existing description untouched.
    if (row.description)
        widget.setAccessibleDescription(QString::fromUtf8(row.description));
    // A spin box's text is a line edit of its own, which a screen reader meets by itself.
    if (row.kind == ControlKind::SpinBox)
        if (auto *edit = widget.findChild<QLineEdit *>())
            edit->setAccessibleName(AccessibleName(control));
}
