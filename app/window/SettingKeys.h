#pragma once
// The window's remembered choices, and the one table of their keys that drives both the
// start-up's loading and the saving on change.
#include "app/window/ControlTable.h"
#include "app/window/LayoutChoices.h"

#include <QList>
#include <QString>

// What the window's remembered controls show, as the settings hold it.
struct WindowChoices
{
    bool option1 = true;  // joined side by side
    bool option2 = false;
    bool option6 = true;  // full size
    bool option7 = false;
    int slider2 = 40;     // the reduced size's percentage
    QString text1;        // the output folder as stored; the window applies its start-up rule
    LayoutChoices layout;

    bool operator==(const WindowChoices &other) const = default;
};

// How a stored text read: the two failures are told with different words.
enum class SettingRead { Read, TypeMismatch, Invalid };

// A remembered choice: the control that shows it, its key in the settings, its start-up label, the text a file without the
// key gives, what a good text looks like (for the report), the key written together with it (the
// other option of a pair, or none), and how a text becomes the choice and back.
struct SettingKey
{
    Control control;
    const char *key;
    int label;
    const char *defaultText;
    const char *expected;
    const char *partner;
    // Anything but Read leaves the choices as they were.
    SettingRead (*read)(const QString &text, WindowChoices &choices);
    QString (*write)(const WindowChoices &choices);
};

// "Option1", "Option2", "Option6", "Option7", "Slider2", "Text1", then the layout's "Align",
// "Gap", "Background", "WrapAfter", "SameSize", "Quality", "Lossless", "Split", in the order they
// are loaded.
const QList<SettingKey> &SettingKeys();
