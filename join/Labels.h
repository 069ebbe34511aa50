#pragma once
// The line labels of the join's trapped procedures, as an error report shows them. Each of these
// labels a user can read is defined here once (the window's procedures have a table of their own,
// in the same namespace); the numbers follow the statements' order in each procedure.

// The per-input steps; the full-size and reduced-size branches number them differently.
struct RowLabels
{
    int input, progress, yield, decode, writeMarker, writeScript, present;
};

// The encoding of the joined PNG; each branch has its own.
struct EncodeLabels
{
    int encode;      // the encoders run
    int putInPlace;  // the encoded file becomes joined.webp
    int removePng;   // the joined PNG goes
};

// A canvas saved as PNG through a bitmap and the converter.
struct SaveLabels
{
    int saveBitmap, convert, removeBitmap;
};

namespace Label {

// "Start Joining" (PushButton2_Click).
namespace StartJoining {
inline constexpr int CheckRows = 100;
inline constexpr int CheckOutputFolder = 102;
inline constexpr int ShowBusy = 104;
inline constexpr int ResultPath = 106;
inline constexpr int Join = 108;
inline constexpr int ShowIdle = 116;
inline constexpr int ResetProgress = 118;
inline constexpr int TellOutcome = 126;
}  // namespace StartJoining

// JoinImages, with the branches it calls.
inline constexpr int ProvisionConverter = 102;
inline constexpr int ProvisionEncoder32 = 106;
inline constexpr int ProvisionEncoder64 = 110;
inline constexpr int ReadProcessorWidth = 112;
inline constexpr int ProvisionDecoder = 118;
inline constexpr int JoinReducedSize = 120;
inline constexpr int RemoveTools = 378;

// The reduced-size branch.
inline constexpr int SplitResultPath = 124;
inline constexpr int ResetPageNumber = 150;
inline constexpr RowLabels ReducedRow{160, 162, 166, 170, 172, 174, 182};
inline constexpr int BitmapPath = 184;
inline constexpr int ConvertToBitmap = 198;
inline constexpr int LoadBitmap = 208;
inline constexpr int ScalePicture = 210;
inline constexpr int SaveScaled = 220;
inline constexpr int PlaceUpAndDown = 230;
inline constexpr int CutStrip = 240;
inline constexpr SaveLabels SaveCutStrip{242, 244, 246};
inline constexpr int PlaceLeftAndRight = 258;
inline constexpr int RemoveBitmap = 266;
inline constexpr int PaintCanvas = 270;
inline constexpr SaveLabels SaveCanvas{272, 274, 276};
inline constexpr int LastStrip = 280;
inline constexpr SaveLabels SaveLastStrip{282, 284, 286};
inline constexpr EncodeLabels EncodeReduced{294, 296, 298};

// The full-size branch.
inline constexpr int ProvisionJoiner = 304;
inline constexpr RowLabels FullRow{326, 328, 332, 336, 338, 340, 348};
inline constexpr int WriteJoinerList = 354;
inline constexpr int RunJoiner = 360;
inline constexpr int RemoveJoiner = 368;
inline constexpr EncodeLabels EncodeFull{372, 374, 376};

}  // namespace Label
