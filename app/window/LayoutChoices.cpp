#include "app/window/LayoutChoices.h"

#include "app/window/SettingsStore.h"
#include "app/window/WindowLabels.h"

#include <cctype>

namespace {

// The most pictures a line: more than any list holds is one line anyway.
constexpr int MaxWrapAfter = 1000000;

std::optional<int> digits(const QString &text, int low, int high)
{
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
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("start"))
        choices.align = JoinPlan::Align::Start;
    else if (word == QLatin1String("center"))
        choices.align = JoinPlan::Align::Center;
    else if (word == QLatin1String("end"))
        choices.align = JoinPlan::Align::End;
    else
        return false;
    return true;
}

QString writeAlign(const LayoutChoices &choices)
{
    switch (choices.align) {
    case JoinPlan::Align::Start: return QStringLiteral("start");
    case JoinPlan::Align::Center: return QStringLiteral("center");
    case JoinPlan::Align::End: return QStringLiteral("end");
    }
    return QStringLiteral("start");
}

bool readGap(const QString &text, LayoutChoices &choices)
{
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
    if (word == QLatin1String("default")) {
        background.kind = JoinPlan::Background::Kind::Default;
    } else if (word == QLatin1String("none")) {
        background.kind = JoinPlan::Background::Kind::None;
    } else {
        if (!text.startsWith(QLatin1Char('#')) || (text.size() != 7 && text.size() != 9))
            return false;
        for (qsizetype i = 1; i < text.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(text.at(i).toLatin1())))
                return false;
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

}  // namespace

bool LayoutChoices::operator==(const LayoutChoices &other) const
{
    return align == other.align && gap == other.gap && background.kind == other.background.kind
        && (background.kind != JoinPlan::Background::Kind::Colour
            || background.colour.rgba() == other.background.colour.rgba())
        && wrapAfter == other.wrapAfter && sameSize == other.sameSize && quality == other.quality
        && lossless == other.lossless && split == other.split;
}

void LayoutChoices::applyTo(JobSettings &settings) const
{
    settings.align = align;
    settings.gap = gap;
    settings.across = wrapAfter;
    settings.fit = sameSize;
    settings.background = background;
    settings.encoder.quality = quality;
    settings.encoder.lossless = lossless;
    settings.split = split;
}

namespace LayoutCaptions {

QStringList Align(bool vertical)
{
    return vertical ? QStringList{QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")}
                    : QStringList{QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")};
}

QString OneLine(bool vertical)
{
    return vertical ? QStringLiteral("One column") : QStringLiteral("One row");
}

QStringList SameSize(bool vertical)
{
    const QString side = vertical ? QStringLiteral("width") : QStringLiteral("height");
    return {QStringLiteral("Off"), QStringLiteral("Smallest: same %1").arg(side),
            QStringLiteral("Largest: same %1").arg(side)};
}

QStringList Background()
{
    return {QStringLiteral("Default"), QStringLiteral("Transparent"), QStringLiteral("Colour")};
}

}  // namespace LayoutCaptions

const QList<LayoutKey> &LayoutKeys()
{
    namespace L = Label::Form_Load;
    static const QList<LayoutKey> keys = {
        {"Align", L::LoadAlign, "start", "start, center or end", readAlign, writeAlign},
        {"Gap", L::LoadGap, "0", "a whole number from 0 to 10000", readGap, writeGap},
        {"Background", L::LoadBackground, "default", "default, none, #RRGGBB or #RRGGBBAA", readBackground,
         writeBackground},
        {"WrapAfter", L::LoadWrapAfter, "0", "a whole number from 0 to 1000000", readWrapAfter, writeWrapAfter},
        {"SameSize", L::LoadSameSize, "off", "off, smallest or largest", readSameSize, writeSameSize},
        {"Quality", L::LoadQuality, "default", "default or a whole number from 0 to 100", readQuality, writeQuality},
        {"Lossless", L::LoadLossless, "False", "True, False or a number", readLossless, writeLossless},
        {"Split", L::LoadSplit, "False", "True, False or a number", readSplit, writeSplit},
    };
    return keys;
}

QString ColourText(const QColor &colour)
{
    QString text = QStringLiteral("#%1%2%3")
                       .arg(colour.red(), 2, 16, QLatin1Char('0'))
                       .arg(colour.green(), 2, 16, QLatin1Char('0'))
                       .arg(colour.blue(), 2, 16, QLatin1Char('0'));
    if (colour.alpha() != 255)
        text += QStringLiteral("%1").arg(colour.alpha(), 2, 16, QLatin1Char('0'));
    return text.toUpper();
}
