/*
 * Builds the argument lists for the joiner, the WebP encoder and the converter as plain data. The
 * first element of each list is the program to run, and nothing here runs or checks anything.
 */
#include "join/ToolCommands.h"

#include "join/ToolSet.h"

namespace JoinPlan {

QStringList JoinerCommand(const QString &workFolder, bool vertical, const QString &joinedPng)
{
    // The joiner and its list file are looked up in the work folder, but joinedPng is passed
    // exactly as given.
    return {JoinPath(workFolder, ToolSet::JoinerFile),
            vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal"),
            JoinPath(workFolder, ListFile), joinedPng};
}

QStringList PlacedJoinerCommand(const QString &workFolder, const QString &listFile, const QString &joinedPng)
{
    return {JoinPath(workFolder, ToolSet::JoinerFile), QStringLiteral("placed"), listFile, joinedPng};
}

QStringList EncoderCommand(const QString &encoder, const QString &inputPng, const QString &outputWebp,
                           bool threaded, const EncoderOptions &options)
{
    // Example: threaded with quality 80 gives encoder, input, -mt, -q, 80, -o, output. Lossless
    // wins over quality, and a negative quality passes no quality flag at all.
    QStringList command{encoder, inputPng};
    if (threaded)
        command << QStringLiteral("-mt");
    // -exact: the colours under transparent pixels are kept, as a lossless copy should.
    if (options.lossless)
        command << QStringLiteral("-lossless") << QStringLiteral("-exact");
    else if (options.quality >= 0)
        command << QStringLiteral("-q") << QString::number(options.quality);
    command << QStringLiteral("-o") << outputWebp;
    return command;
}

QStringList ConverterCommand(const QString &converter, const QString &format, const QString &file)
{
    return {converter, QStringLiteral("-out"), format, file};
}

}  // namespace JoinPlan
