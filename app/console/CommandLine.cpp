/*
 * Turns the program's arguments, taken as raw bytes, into a CommandLineRequest: help, version, a
 * window with files, a join with its options, or an error with its text. Any first word other than
 * join goes to the window parser, which takes file names only. Join reads options, with values
 * either inline after '=' or from the next argument, and files until the end. Accepted names are
 * made absolute against the given folder, and names that are not valid UTF-8 are either kept aside
 * or refused. OutputFolderError and CurrentFolderForNames check and name folders on the file
 * system for the caller.
 */
#include "app/console/CommandLine.h"

#include "filelist/UnlistableNames.h"

#include <QDir>
#include <QFile>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only kind and error are set; every other field keeps its default, so a failed request carries no
// files.
CommandLineRequest FailedRequest(CommandLineRequest::Kind kind, const QString &error)
{
    CommandLineRequest r;
    r.kind = kind;
    r.error = error;
    return r;
}

CommandLineRequest UsageError(const QString &error)
{
    return FailedRequest(CommandLineRequest::Kind::UsageError, error);
}

// The name as far as it can be shown: each byte that is not UTF-8 as '?'.
QString ShownArgument(const QByteArray &name)
{
    QString shown = QString::fromUtf8(name);
    shown.replace(QChar::ReplacementCharacter, QLatin1Char('?'));
    return shown;
}

CommandLineRequest UnusableName(const QByteArray &name)
{
    return FailedRequest(CommandLineRequest::Kind::UnusableName,
                   QStringLiteral("cannot handle the name '%1': it is not valid UTF-8. Rename it to a "
                                  "name in UTF-8 (for example with a file manager) and try again.")
                       .arg(ShownArgument(name)));
}

std::optional<int> ParsePercent(const QString &text)
{
    bool ok = false;
    // The digit check runs before ok is trusted, so "+5", " 5" and non-ASCII digits are refused
    // even though toInt reads them; an empty text fails on ok.
    const int value = text.toInt(&ok, 10);
    // toInt accepts a leading sign and blanks; a percentage is digits only.
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    // "100" passes, while "0" and "101" fail.
    if (!ok || value < 1 || value > 100)
        return std::nullopt;
    return value;
}

// Decodes at once: 1 runs them one after another; more than 64 would only crowd the machine.
constexpr int MaxJobs = 64;

// The same rule as ParsePercent with the upper bound MaxJobs: "64" passes, "65" fails.
std::optional<int> ParseJobs(const QString &text)
{
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < 1 || value > MaxJobs)
        return std::nullopt;
    return value;
}

// A whole number from low to high written in ASCII digits only (toInt would take a sign and blanks).
std::optional<int> ParseWhole(const QByteArray &text, int low, int high)
{
    // At most nine digits keeps the number below 1,000,000,000, inside int, so toInt cannot
    // overflow. An empty text is refused here because it would read as 0.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    const int value = text.toInt();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// none, #RRGGBB or #RRGGBBAA.
std::optional<JoinPlan::Background> ParseBackground(const QByteArray &text)
{
    JoinPlan::Background background;
    if (text == "none") {
        background.kind = JoinPlan::Background::Kind::None;
        return background;
    }
    // Only these two lengths with '#' count: "#FFF" and "FF8000" are refused.
    if (!text.startsWith('#') || (text.size() != 7 && text.size() != 9))
        return std::nullopt;
    // Every character after '#' is checked to be a hex digit before any is converted, so the
    // conversions below need no ok flag.
    for (qsizetype i = 1; i < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text.at(i))))
            return std::nullopt;
    // The first six digits hold red, green and blue: "#FF8000" gives 0xFF8000, so red 255, green
    // 128, blue 0. A nine-character text takes alpha from its last two digits, so "#FF800080"
    // gives 128; otherwise alpha is 255.
    const uint value = text.mid(1, 6).toUInt(nullptr, 16);
    const int alpha = text.size() == 9 ? text.mid(7, 2).toInt(nullptr, 16) : 255;
    background.kind = JoinPlan::Background::Kind::Colour;
    background.colour = QColor(int(value >> 16), int((value >> 8) & 0xff), int(value & 0xff), alpha);
    return background;
}

// Largest --across: more pictures a row than any list holds is one row anyway.
constexpr int MaxAcross = 1000000;

bool IsHelp(const QByteArray &arg)
{
    return arg == "--help" || arg == "-h";
}

CommandLineRequest OnlyKind(CommandLineRequest::Kind kind)
{
    CommandLineRequest request;
    request.kind = kind;
    return request;
}

// `tessaline FILE...`: names only, options ended by "--". A first word without '.' or '/' is
// taken for a mistyped command rather than opened as a file. Empty arguments, which launchers
// pass for a file they do not have, are left out wherever they stand.
CommandLineRequest ParseWindow(const QList<QByteArray> &args, const QDir &here)
{
    // args is never empty here, because ParseCommandLine returns early on an empty list. For
    // example "joni" is refused as a command, while "photo.jpg", "./joni" and "-" go on as names.
    const QByteArray &first = args.first();
    if (!first.isEmpty() && !first.startsWith('-') && !first.contains('.') && !first.contains('/'))
        return UsageError(QStringLiteral("unknown command '%1'").arg(ShownArgument(first)));
    CommandLineRequest request;
    bool optionsEnded = false;
    // Help and version end parsing at once, even after names, and an unknown option ends it with
    // an error.
    for (const QByteArray &arg : args) {
        if (arg.isEmpty())
            continue;
        // A lone "-" is a name, not an option.
        if (!optionsEnded && arg.startsWith('-') && arg != "-") {
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            if (IsHelp(arg))
                return OnlyKind(CommandLineRequest::Kind::Help);
            if (arg == "--version")
                return OnlyKind(CommandLineRequest::Kind::Version);
            return UsageError(QStringLiteral("unknown option '%1'").arg(ShownArgument(arg)));
        }
        // A name that is not UTF-8 is made absolute as bytes, since text would lose it: an
        // absolute name is kept, and any other gets the encoded current folder and '/' in front.
        if (!IsValidUtf8(arg)) {
            request.unusableFiles << (arg.startsWith('/') ? arg : QFile::encodeName(here.absolutePath()) + '/' + arg);
            continue;
        }
        request.files << here.absoluteFilePath(QString::fromUtf8(arg));
    }
    return request;
}

}  // namespace

CommandLineRequest ParseCommandLine(const QStringList &args, const QString &currentFolder)
{
    QList<QByteArray> bytes;
    for (const QString &arg : args)
        bytes << arg.toUtf8();
    return ParseCommandLine(bytes, currentFolder);
}

CommandLineRequest ParseCommandLine(const QList<QByteArray> &args, const QString &currentFolder)
{
    CommandLineRequest request;
    // No arguments at all give a Window request with no files.
    if (args.isEmpty())
        return request;
    const QDir here(currentFolder);
    if (IsHelp(args.first()))
        return OnlyKind(CommandLineRequest::Kind::Help);
    if (args.first() == "--version")
        return OnlyKind(CommandLineRequest::Kind::Version);
    if (args.first() != "join") {
        // A leading option other than help or version, "-" or "--" is reported as an unknown
        // command, so "--vertical" without join is refused.
        if (args.first().startsWith('-') && args.first() != "-" && args.first() != "--")
            return UsageError(QStringLiteral("unknown command '%1'").arg(ShownArgument(args.first())));
        return ParseWindow(args, here);
    }

    request.kind = CommandLineRequest::Kind::Join;
    bool optionsEnded = false;
    QString output;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QByteArray &raw = args.at(i);
        // In join an empty argument is an error, whereas the window parser skips it.
        if (raw.isEmpty())
            return UsageError(QStringLiteral("an empty argument is not a file name: give the pictures' names, "
                                             "and leave out empty quotes (\"\")"));
        // Names after "--", words not starting with '-', and "-" itself are all files. Join
        // refuses a name that is not UTF-8 rather than keeping it aside.
        if (optionsEnded || !raw.startsWith('-') || raw == "-") {
            if (!IsValidUtf8(raw))
                return UnusableName(raw);
            request.files << here.absoluteFilePath(QString::fromUtf8(raw));
            continue;
        }
        const QString arg = ShownArgument(raw);
        QString name = arg;
        std::optional<QByteArray> inlineValue;
        const qsizetype eq = raw.indexOf('=');
        // An inline value needs '=' after at least one character past "--": "--gap=4" splits into
        // "--gap" and "4", while "--=4" stays whole and is reported as unknown.
        if (raw.startsWith("--") && eq > 2) {
            name = QString::fromUtf8(raw.left(eq));
            inlineValue = raw.mid(eq + 1);
        }
        // takeValue prefers the inline value. Otherwise it consumes the next argument whatever it
        // looks like, so "--output -x" takes "-x" as the folder. Advancing i stops the loop from
        // reading that argument again.
        auto takeValue = [&]() -> std::optional<QByteArray> {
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
        } else if (name == QLatin1String("--version") && !inlineValue) {
            return OnlyKind(CommandLineRequest::Kind::Version);
        } else if (name == QLatin1String("--vertical") && !inlineValue) {
            request.vertical = true;
        } else if (name == QLatin1String("--timings") && !inlineValue) {
            request.timings = true;
        } else if (name == QLatin1String("--reduce")) {
            // "--reduce=" gives an empty inline value, which counts as present, so the error
            // quotes '' instead of saying a value is needed.
            const auto value = takeValue();
            if (!value)
                return UsageError(QStringLiteral("--reduce needs a percentage from 1 to 100"));
            const auto percent = ParsePercent(QString::fromUtf8(*value));
            if (!percent)
                return UsageError(QStringLiteral("--reduce takes a whole number from 1 to 100, not '%1'")
                                      .arg(ShownArgument(*value)));
            request.reducePercent = percent;
        } else if (name == QLatin1String("--jobs")) {
            const auto value = takeValue();
            if (!value)
                return UsageError(QStringLiteral("--jobs needs a number of decodes from 1 to %1").arg(MaxJobs));
            const auto jobs = ParseJobs(QString::fromUtf8(*value));
            if (!jobs)
                return UsageError(QStringLiteral("--jobs takes a whole number from 1 to %1, not '%2'")
                                      .arg(QString::number(MaxJobs), ShownArgument(*value)));
            request.jobs = jobs;
        } else if (name == QLatin1String("--lossless") && !inlineValue) {
            request.encoder.lossless = true;
        } else if (name == QLatin1String("--split") && !inlineValue) {
            request.split = true;
        } else if (name == QLatin1String("--dry-run") && !inlineValue) {
            request.dryRun = true;
        } else if (name == QLatin1String("--align") || name == QLatin1String("--fit")
                   || name == QLatin1String("--gap") || name == QLatin1String("--across")
                   || name == QLatin1String("--quality") || name == QLatin1String("--background")) {
            // These six options share one path, and the accepted text serves both the
            // missing-value error and the bad-value error.
            const bool isAlign = name == QLatin1String("--align");
            const bool isFit = name == QLatin1String("--fit");
            const bool isGap = name == QLatin1String("--gap");
            const bool isAcross = name == QLatin1String("--across");
            const bool isQuality = name == QLatin1String("--quality");
            const QString accepted = isAlign ? QStringLiteral("start, center or end")
                : isFit       ? QStringLiteral("smallest or largest")
                : isGap       ? QStringLiteral("a whole number of pixels from 0 to %1").arg(JoinPlan::MaxGap)
                : isAcross    ? QStringLiteral("a whole number of pictures from 1 to %1").arg(MaxAcross)
                : isQuality   ? QStringLiteral("a whole number from 0 to 100")
                              : QStringLiteral("none, #RRGGBB or #RRGGBBAA");
            const auto value = takeValue();
            if (!value)
                return UsageError(QStringLiteral("%1 needs a value: %2").arg(name, accepted));
            bool ok = true;
            if (isAlign) {
                const std::optional<JoinPlan::Align> align = JoinPlan::AlignNamed(QString::fromUtf8(*value));
                ok = align.has_value();
                // On a bad name, align falls back to Start and fit to Largest, but ok is false, so
                // the request returns an error before either value is used.
                request.align = align.value_or(JoinPlan::Align::Start);
            } else if (isFit) {
                ok = *value == "smallest" || *value == "largest";
                request.fit = *value == "smallest" ? JoinPlan::Fit::Smallest : JoinPlan::Fit::Largest;
            } else if (isGap || isAcross || isQuality) {
                const auto number = isGap ? ParseWhole(*value, 0, JoinPlan::MaxGap)
                    : isAcross            ? ParseWhole(*value, 1, MaxAcross)
                                          : ParseWhole(*value, 0, 100);
                ok = number.has_value();
                if (ok)
                    (isGap ? request.gap : isAcross ? request.across : request.encoder.quality) = *number;
            } else {
                const auto background = ParseBackground(*value);
                ok = background.has_value();
                if (ok)
                    request.background = *background;
            }
            if (!ok)
                return UsageError(QStringLiteral("%1 takes %2, not '%3'").arg(name, accepted, ShownArgument(*value)));
        } else if (name == QLatin1String("--output")) {
            const auto value = takeValue();
            // An empty value is refused here, because an empty output would otherwise mean the
            // current folder.
            if (!value || value->isEmpty())
                return UsageError(QStringLiteral("--output needs a folder"));
            if (!IsValidUtf8(*value))
                return UnusableName(*value);
            output = QString::fromUtf8(*value);
            // outputGiven keeps the text as typed for messages; output is resolved against here
            // after the loop.
            request.outputGiven = output;
        } else {
            // arg is the shown form, so invalid bytes appear as '?'.
            return UsageError(QStringLiteral("unknown option '%1'").arg(arg));
        }
    }
    // Under -lossless the encoder's -q is its effort, not a quality: the two together mean nothing.
    if (request.encoder.lossless && request.encoder.quality >= 0)
        return UsageError(QStringLiteral("--quality and --lossless cannot be used together: --lossless keeps "
                                         "every pixel, so there is no quality to choose"));
    // An absolute --output is kept as given, a relative one is resolved against the current
    // folder, and no --output gives the current folder itself.
    request.outputFolder = output.isEmpty() ? here.absolutePath() : here.absoluteFilePath(output);
    return request;
}

QString OutputFolderError(const CommandLineRequest &request)
{
    struct stat st;
    const QByteArray path = QFile::encodeName(request.outputFolder);
    // errno is copied right after stat, before other calls can change it, and it is read only when
    // stat failed.
    const bool found = ::stat(path.constData(), &st) == 0;
    const int error = errno;
    if (found && S_ISDIR(st.st_mode))
        return {};
    const QString named = QStringLiteral("the output folder \"%1\"")
                              .arg(request.outputGiven.isEmpty() ? request.outputFolder : request.outputGiven);
    if (found)
        return named + QStringLiteral(" is not a folder");
    // Only a missing path, or one that runs through a non-folder, is worded as not existing;
    // permission and other errors quote the system's text.
    if (error != ENOENT && error != ENOTDIR)
        return named + QStringLiteral(" cannot be used (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    QString text = named + QStringLiteral(" does not exist");
    // `--output=~/x` and `--output "~/x"` reach us as typed: no shell expands that "~".
    const QString &given = request.outputGiven;
    // For the given "~/pics", mid(1) is "/pics", so the hint reads "$HOME/pics" and "--output
    // ~/pics".
    if (given == QLatin1String("~") || given.startsWith(QLatin1String("~/")))
        text += QStringLiteral(" (the shell did not expand \"~\" here: write \"$HOME%1\", or --output ~%1 "
                               "without \"=\" or quotes)")
                    .arg(given.mid(1));
    return text;
}

QString CurrentFolderForNames()
{
    // An empty current path also takes the /proc route below.
    const QString full = QDir::currentPath();
    // Room for a '/' and a file name of the longest kind.
    if (!full.isEmpty() && QFile::encodeName(full).size() + 1 + NAME_MAX < PATH_MAX)
        return full;
    // The /proc name is used only if stat on it and on "." report the same device and inode,
    // meaning the same folder; failing that, the full name is returned even though it is long.
    const QString own = QStringLiteral("/proc/%1/cwd").arg(::getpid());
    struct stat viaProc, here;
    if (::stat(QFile::encodeName(own).constData(), &viaProc) == 0 && ::stat(".", &here) == 0
        && viaProc.st_dev == here.st_dev && viaProc.st_ino == here.st_ino)
        return own;
    return full;
}
