#pragma once
// What the joined picture keeps of its pictures' metadata. The decoder drops it and the encoder
// adds none, so the finished result gets the colour profile afterwards, when every picture in it
// carries the same one. Without one, a viewer takes the joined picture's colours for sRGB.
#include "webp/WebpChunks.h"

#include <QString>
#include <QStringList>

struct JobContext;

struct PictureMetadata
{
    QString name;  // as the messages show it
    WebpChunks::Metadata metadata;
};

struct MetadataDecision
{
    QByteArray icc;  // the profile the result carries: every picture's, the same bytes; else empty
    QString note;    // what the user is told (profiles not carried, EXIF and XMP left out); may be empty
};

// The rule, over the pictures in the result: all carry one profile, byte for byte: it is kept.
// None carries one: nothing changes. Otherwise none is kept, and every picture that carried one
// is named (its colours are read as sRGB now). EXIF and XMP are never kept, and said so once.
MetadataDecision DecideMetadata(const QList<PictureMetadata> &pictures);

// The job's step once its results are made, before they are declared made: reads the metadata
// of the inputs not left out and writes the shared profile into each result (joined.webp, or
// the strips), each through a fresh file renamed over it. Returns the note for the final
// message; a result the profile could not be written into stays as it was and is named there.
QString KeepMetadata(JobContext &job, const QStringList &results);
