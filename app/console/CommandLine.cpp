#include "app/console/CommandLine.h"

#include <QDir>

const char CommandLineUsage[] =
    "Usage: tessaline join [--vertical] [--reduce PERCENT] [--output FOLDER] [--timings] FILE...\n"
    "\n"
    "Joins the WebP files, in the order given, into joined.webp in the output folder.\n"
    "\n"
    "  --vertical         join up and down (default: left and right)\n"
    "  --reduce PERCENT   scale every picture to PERCENT (1 to 100) of its size\n"
    "  --output FOLDER    where joined.webp is written (default: the current folder)\n"
    "  --timings          after the job, print where the time went\n"
    "  --help             print this text\n"
    "  --                 end of options: every later argument is a file\n"
    "\n"
    "Exit status: 0 when the result was made, 1 when it was not, 2 for wrong usage, no files\n"
    "or a missing output folder.\n";

namespace {

CommandLineRequest usageError(const QString &error)
{
    CommandLineRequest r;
    r.kind = CommandLineRequest::Kind::UsageError;
    r.error = error;
    return r;
}

std::optional<int> parsePercent(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // toInt accepts a leading sign and blanks; a percentage is digits only.
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    if (!ok || value < 1 || value > 100)
        return std::nullopt;
    return value;
}

}  // namespace

CommandLineRequest parseCommandLine(const QStringList &args, const QString &currentFolder)
{
    CommandLineRequest request;
    if (args.isEmpty())
        return request;
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        request.kind = CommandLineRequest::Kind::Help;
        return request;
    }
    if (args.first() != QLatin1String("join"))
        return usageError(QStringLiteral("unknown command '%1'").arg(args.first()));

    request.kind = CommandLineRequest::Kind::Join;
    const QDir here(currentFolder);
    bool optionsEnded = false;
    QString output;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            request.files << here.absoluteFilePath(arg);
            continue;
        }
        QString name = arg;
        std::optional<QString> inlineValue;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (arg.startsWith(QLatin1String("--")) && eq > 2) {
            name = arg.left(eq);
            inlineValue = arg.mid(eq + 1);
        }
        auto takeValue = [&]() -> std::optional<QString> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args.at(++i);
            return std::nullopt;
        };

        if (name == QLatin1String("--")) {
            optionsEnded = true;
        } else if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            request.kind = CommandLineRequest::Kind::Help;
            return request;
        } else if (name == QLatin1String("--vertical") && !inlineValue) {
            request.vertical = true;
        } else if (name == QLatin1String("--timings") && !inlineValue) {
            request.timings = true;
        } else if (name == QLatin1String("--reduce")) {
            const auto value = takeValue();
            if (!value)
                return usageError(QStringLiteral("--reduce needs a percentage from 1 to 100"));
            const auto percent = parsePercent(*value);
            if (!percent)
                return usageError(QStringLiteral("--reduce takes a whole number from 1 to 100, not '%1'").arg(*value));
            request.reducePercent = percent;
        } else if (name == QLatin1String("--output")) {
            const auto value = takeValue();
            if (!value || value->isEmpty())
                return usageError(QStringLiteral("--output needs a folder"));
            output = *value;
        } else {
            return usageError(QStringLiteral("unknown option '%1'").arg(arg));
        }
    }
    request.outputFolder = output.isEmpty() ? here.absolutePath() : here.absoluteFilePath(output);
    return request;
}
