#pragma once
// Every control of the window, written once: its name (the object name tests and the settings
// go by), kind, container, caption and accessible name, and its place. The table's order is the
// order the controls are made in, which is their tab order.
#include <QList>
#include <QRect>
#include <QString>

class QWidget;

enum class Control {
    Form1,  // the window; as a container, its client area
    PushButton8,
    ListView1,
    PushButton3,
    PushButton5,
    PushButton1,
    PushButton4,
    PushButton6,
    PushButton7,
    Frame2,
    Option1,
    Option2,
    Frame1,
    Option6,
    Option7,
    Slider2,
    Slider2Value,
    Frame3,
    Text1,
    PushButton9,
    PushButton2,
    ProgressBar1,
    LayoutPanel,
    AlignBox,
    GapBox,
    BackgroundBox,
    BackgroundSwatch,
    WrapAfterBox,
    SameSizeBox,
    QualityBox,
    LosslessBox,
    SplitBox,
    Preview,
    PreviewWords,
    Scroller,
};

enum class ControlKind {
    Window,
    PushButton,
    UpArrowButton,
    DownArrowButton,
    List,
    Frame,
    Option,
    Slider,
    Label,  // what a screen reader says is its text
    TextBox,
    ProgressBar,
    Panel,
    ComboBox,
    SpinBox,
    CheckBox,
    ColourButton,
    Preview,
    ScrollArea,
};

struct ControlRow
{
    Control control;
    const char *name;
    ControlKind kind;
    Control container;
    // As shown, '&' before its access key; a panel field's caption is its label's.
    const char *caption;
    // What a screen reader says; nullptr: the caption without its mark.
    const char *accessibleName;
    const char *description;  // the accessible description, or nullptr
    // In twips, inside its container; empty where the window places it from the others (beside
    // another control, or in the layout panel's form).
    QRect twips;
};

// Every control, in the order they are made.
const QList<ControlRow> &ControlTable();
const ControlRow &RowOf(Control control);

const char *NameOf(Control control);
QString ObjectName(Control control);
QString Caption(Control control);
// The accessible name: the row's own, else its caption without the access key's mark; empty
// for a label, which is heard by its text, and for the window, heard by its title.
QString AccessibleName(Control control);

// Gives widget the row's object name, accessible name and description.
void Name(QWidget &widget, Control control);
