#pragma once
#include "platform/FileHelpers.h"

#include <QByteArray>
#include <QString>

// The tools the program carries as resources (":/tools/<id>") and writes into the work folder
// for a job, under the names the job runs them by.
namespace ToolSet {

inline constexpr int Converter = 101;   // our PNG <-> BMP converter
inline constexpr int Joiner = 102;      // pngjoin
inline constexpr int Encoder32 = 107;   // cwebp; one build here, carried under both ids
inline constexpr int Encoder64 = 108;
inline constexpr int Decoder32 = 109;   // dwebp, likewise
inline constexpr int Decoder64 = 110;

inline const QString ConverterFile = QStringLiteral("nconvert.exe");
inline const QString JoinerFile = QStringLiteral("pngjoin.exe");
inline const QString Encoder32File = QStringLiteral("cwebp32.exe");
inline const QString Encoder64File = QStringLiteral("cwebp64.exe");
inline const QString DecoderFile = QStringLiteral("dwebp.exe");
inline const QString ScriptFile = QStringLiteral("webp.bat");

// The exit status of our joiner and converter, and of the decode script, when what they write
// found no room on the work folder's disk (ENOSPC's number): a picture lost so is no fault of its
// own, which no look at the disk afterwards can tell once other decodes have freed room.
inline constexpr int NoRoomExit = 28;

// The bytes of a carried tool. Fails for an id the program does not carry.
QByteArray ToolBytes(int resourceId);

// The size of a carried tool's file, without reading it; 0 for an id the program does not carry.
qint64 ToolSize(int resourceId);

// 110 when width is exactly "64", else 109 (an empty width included).
int DecoderResourceFor(const QString &width);

}  // namespace ToolSet

// Writes the carried tool resourceId as {workFolder}/{fileName}.
void ProvisionTool(int resourceId, const QString &fileName, const QString &workFolder,
                   const Yield &yield);

// Writes the decoder build that fits width (ProcessorWidth()) as dwebp.exe.
void ProvisionDecoder(const QString &width, const QString &workFolder, const Yield &yield);

// Yields once; then, unless path already holds exactly these bytes as this user's private
// executable (mode 0700), writes them to a fresh name and renames it over path, mode 0700.
// So a file we did not write is never run. Fails with a description when it cannot write.
void WriteBytesIfAbsent(const QByteArray &bytes, const QString &path, const Yield &yield);

// Removes webp.bat, nconvert.exe, cwebp32.exe, cwebp64.exe and dwebp.exe, ignoring failures.
void RemoveTools(const QString &workFolder, const Yield &yield);
