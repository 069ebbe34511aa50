/*
 * Converts each remembered window choice between its stored text and WindowChoices, and builds the
 * single table that pairs each control with its key, start-up label, default text, expected form,
 * partner key and read and write functions. Layout readers take a LayoutChoices and report only
 * success; the readLayout and writeLayout templates adapt them to the table's WindowChoices
 * signature. Window-level readers instead tell a text of the wrong kind (TypeMismatch) from one
 * out of range (Invalid). Every reader leaves the choices untouched unless it returns Read.
 */
#include "app/window/SettingKeys.h"

#include "app/window/ControlTable.h"
#include "app/window/SettingsStore.h"
#include "app/window/WindowLabels.h"

#include <cctype>
#include <optional>

namespace {

// The most pictures a line: more than any list holds is one line anyway.
constexpr int MaxWrapAfter = 1000000;

// Only plain ASCII digits are accepted, with no sign, spaces or exponent (callers trim first):
// "0042" gives 42, while "-1", "+5" and "1e3" give nothing.
std::optional<int> digits(const QString &text, int low, int high)
{
    // Nine digits at most means 999999999 or less, which fits in an int, so the toInt below cannot
    // overflow.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int value = text.toInt();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool readAlign(const QString &text, LayoutChoices &choices)
{
    // Case and surrounding spaces do not matter; an unknown word leaves align as it was.
    const std::optional<JoinPlan::Align> align = JoinPlan::AlignNamed(text.trimmed().toLower());
    if (align)
        choices.align = *align;
    return align.has_value();
}

QString writeAlign(const LayoutChoices &choices)
{
    return JoinPlan::AlignWord(choices.align);
}

bool readGap(const QString &text, LayoutChoices &choices)
{
    // The range ends at JoinPlan::MaxGap; the table's expected text for Gap is a separate literal,
    // so changing the limit means changing that text too.
    const std::optional<int> value = digits(text.trimmed(), 0, JoinPlan::MaxGap);
    if (value)
        choices.gap = *value;
    return value.has_value();
}

QString writeGap(const LayoutChoices &choices)
{
    return QString::number(choices.gap);
}

bool readBackground(const QString &stored, LayoutChoices &choices)
{
    const QString text = stored.trimmed();
    const QString word = text.toLower();
    JoinPlan::Background background;
    // "default" and "none" match in any case, but a colour must start with '#' followed by exactly
    // 6 or 8 hex digits, in either case.
    if (word == QLatin1String("default")) {
        background.kind = JoinPlan::Background::Kind::Default;
    } else if (word == QLatin1String("none")) {
        background.kind = JoinPlan::Background::Kind::None;
    } else {
        if (!text.startsWith(QLatin1Char('#')) || (text.size() != 7 && text.size() != 9))
            return false;
        // A character outside Latin-1 becomes 0 through toLatin1, which is not a hex digit, so it
        // is refused. Because every digit is checked here, the toUInt and toInt calls below cannot
        // fail.
        for (qsizetype i = 1; i < text.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(text.at(i).toLatin1())))
                return false;
        // Only the first six digits give the colour. For example, "#FF8000" becomes 0xFF8000, so
        // red is 255, green is 0x80 (128) and blue is 0. In "#FF800080" the last two digits give
        // alpha 128; without them alpha is 255.
        const uint value = text.mid(1, 6).toUInt(nullptr, 16);
        const int alpha = text.size() == 9 ? text.mid(7, 2).toInt(nullptr, 16) : 255;
        background.kind = JoinPlan::Background::Kind::Colour;
        background.colour = QColor(int(value >> 16), int((value >> 8) & 0xff), int(value & 0xff), alpha);
    }
    choices.background = background;
    return true;
}

QString writeBackground(const LayoutChoices &choices)
{
    switch (choices.background.kind) {
    case JoinPlan::Background::Kind::Default: return QStringLiteral("default");
    case JoinPlan::Background::Kind::None: return QStringLiteral("none");
    case JoinPlan::Background::Kind::Colour: return ColourText(choices.background.colour);
    }
    // A kind outside the three cases is written as "default".
    return QStringLiteral("default");
}

bool readWrapAfter(const QString &text, LayoutChoices &choices)
{
    const std::optional<int> value = digits(text.trimmed(), 0, MaxWrapAfter);
    if (value)
        choices.wrapAfter = *value;
    return value.has_value();
}

QString writeWrapAfter(const LayoutChoices &choices)
{
    return QString::number(choices.wrapAfter);
}

bool readSameSize(const QString &text, LayoutChoices &choices)
{
    const QString word = text.trimmed().toLower();
    // The stored word "off" stands for Fit::None.
    if (word == QLatin1String("off"))
        choices.sameSize = JoinPlan::Fit::None;
    else if (word == QLatin1String("smallest"))
        choices.sameSize = JoinPlan::Fit::Smallest;
    else if (word == QLatin1String("largest"))
        choices.sameSize = JoinPlan::Fit::Largest;
    else
        return false;
    return true;
}

QString writeSameSize(const LayoutChoices &choices)
{
    switch (choices.sameSize) {
    case JoinPlan::Fit::None: return QStringLiteral("off");
    case JoinPlan::Fit::Smallest: return QStringLiteral("smallest");
    case JoinPlan::Fit::Largest: return QStringLiteral("largest");
    }
    return QStringLiteral("off");
}

bool readQuality(const QString &stored, LayoutChoices &choices)
{
    const QString text = stored.trimmed();
    // "default" is kept as -1, and writeQuality writes any negative value back as "default", so
    // the pair round-trips.
    if (text.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0) {
        choices.quality = -1;
        return true;
    }
    const std::optional<int> value = digits(text, 0, 100);
    if (value)
        choices.quality = *value;
    return value.has_value();
}

QString writeQuality(const LayoutChoices &choices)
{
    return choices.quality < 0 ? QStringLiteral("default") : QString::number(choices.quality);
}

bool readLossless(const QString &text, LayoutChoices &choices)
{
    // Because readLayout turns any false into Invalid, a non-boolean text here is reported as
    // invalid, whereas the Option keys report it as a type mismatch.
    const std::optional<bool> value = SettingAsBool(text);
    if (value)
        choices.lossless = *value;
    return value.has_value();
}

QString writeLossless(const LayoutChoices &choices)
{
    return boolText(choices.lossless);
}

bool readSplit(const QString &text, LayoutChoices &choices)
{
    const std::optional<bool> value = SettingAsBool(text);
    if (value)
        choices.split = *value;
    return value.has_value();
}

QString writeSplit(const LayoutChoices &choices)
{
    return boolText(choices.split);
}


// The text is anything SettingAsBool accepts. For example, "TRUE" and "2" read as true, "0.0"
// reads as false, and "yes" is a TypeMismatch that leaves the choice unchanged.
SettingRead readBool(const QString &text, bool &choice)
{
    const std::optional<bool> value = SettingAsBool(text);
    if (!value)
        return SettingRead::TypeMismatch;
    choice = *value;
    return SettingRead::Read;
}

SettingRead readOption1(const QString &text, WindowChoices &choices) { return readBool(text, choices.option1); }
SettingRead readOption2(const QString &text, WindowChoices &choices) { return readBool(text, choices.option2); }
SettingRead readOption6(const QString &text, WindowChoices &choices) { return readBool(text, choices.option6); }
SettingRead readOption7(const QString &text, WindowChoices &choices) { return readBool(text, choices.option7); }
QString writeOption1(const WindowChoices &choices) { return boolText(choices.option1); }
QString writeOption2(const WindowChoices &choices) { return boolText(choices.option2); }
QString writeOption6(const WindowChoices &choices) { return boolText(choices.option6); }
QString writeOption7(const WindowChoices &choices) { return boolText(choices.option7); }

SettingRead readSlider2(const QString &text, WindowChoices &choices)
{
    // The value is rounded half to even. For example, "40.5" reads as 40, "0.4" rounds to 0 and is
    // then Invalid, and "abc" is a TypeMismatch.
    const std::optional<qint64> value = SettingAsWholeNumber(text);
    if (!value)
        return SettingRead::TypeMismatch;
    // The slider refuses what it cannot show rather than quietly changing it.
    if (*value < 1 || *value > 100)
        return SettingRead::Invalid;
    // The range check above keeps this narrowing to int exact.
    choices.slider2 = int(*value);
    return SettingRead::Read;
}

QString writeSlider2(const WindowChoices &choices)
{
    return QString::number(choices.slider2);
}

SettingRead readText1(const QString &text, WindowChoices &choices)
{
    // Any text is taken as is, including an empty one, so reading it can never fail.
    choices.text1 = text;
    return SettingRead::Read;
}

QString writeText1(const WindowChoices &choices)
{
    return choices.text1;
}

// The function pointer is a template argument, so each layout field gets its own plain function
// that fits SettingKey::read.
template <bool (*Read)(const QString &, LayoutChoices &)>
SettingRead readLayout(const QString &text, WindowChoices &choices)
{
    return Read(text, choices.layout) ? SettingRead::Read : SettingRead::Invalid;
}

template <QString (*Write)(const LayoutChoices &)>
QString writeLayout(const WindowChoices &choices)
{
    return Write(choices.layout);
}

}  // namespace

// The function-local static builds the table once, on the first call, and the reference returned
// stays valid for the rest of the run. The order of the entries is the order in which start-up
// loads them, matching the rising Form_Load labels.
const QList<SettingKey> &SettingKeys()
{
    namespace L = Label::Form_Load;
    // This describes what readBool accepts: either word in any case, or any finite number.
    static const char *const Bool = "True, False or a number";
    using C = Control;
    // The design's keys are their controls' names.
    static const QList<SettingKey> keys = {
        {C::Option1, NameOf(C::Option1), L::LoadOption1, "True", Bool, NameOf(C::Option2), readOption1, writeOption1},
        {C::Option2, NameOf(C::Option2), L::LoadOption2, "False", Bool, NameOf(C::Option1), readOption2, writeOption2},
        {C::Option6, NameOf(C::Option6), L::LoadOption6, "True", Bool, NameOf(C::Option7), readOption6, writeOption6},
        {C::Option7, NameOf(C::Option7), L::LoadOption7, "False", Bool, NameOf(C::Option6), readOption7, writeOption7},
        {C::Slider2, NameOf(C::Slider2), L::LoadSlider2, "40", "a whole number from 1 to 100", nullptr, readSlider2,
         writeSlider2},
        {C::Text1, NameOf(C::Text1), L::LoadText1, "", "", nullptr, readText1, writeText1},
        {C::AlignBox, "Align", L::LoadAlign, "start", "start, center or end", nullptr, &readLayout<&readAlign>,
         &writeLayout<&writeAlign>},
        {C::GapBox, "Gap", L::LoadGap, "0", "a whole number from 0 to 10000", nullptr, &readLayout<&readGap>,
         &writeLayout<&writeGap>},
        {C::BackgroundBox, "Background", L::LoadBackground, "default", "default, none, #RRGGBB or #RRGGBBAA", nullptr,
         &readLayout<&readBackground>, &writeLayout<&writeBackground>},
        {C::WrapAfterBox, "WrapAfter", L::LoadWrapAfter, "0", "a whole number from 0 to 1000000", nullptr,
         &readLayout<&readWrapAfter>, &writeLayout<&writeWrapAfter>},
        {C::SameSizeBox, "SameSize", L::LoadSameSize, "off", "off, smallest or largest", nullptr,
         &readLayout<&readSameSize>, &writeLayout<&writeSameSize>},
        {C::QualityBox, "Quality", L::LoadQuality, "default", "default or a whole number from 0 to 100", nullptr,
         &readLayout<&readQuality>, &writeLayout<&writeQuality>},
        {C::LosslessBox, "Lossless", L::LoadLossless, "False", Bool, nullptr, &readLayout<&readLossless>,
         &writeLayout<&writeLossless>},
        {C::SplitBox, "Split", L::LoadSplit, "False", Bool, nullptr, &readLayout<&readSplit>,
         &writeLayout<&writeSplit>},
    };
    return keys;
}
