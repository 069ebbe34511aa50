#pragma once
// The line labels of the window's trapped procedures, as an error report shows them. Each label a
// user can read is defined here once; in each procedure the numbers rise with the statements'
// order, and a statement that cannot fail has none. The job's labels are in join/Labels.h.

namespace Label {

// The window's start-up.
namespace Form_Load {
inline constexpr int ApplySkin = 100;
inline constexpr int FindHandCursor = 104;
inline constexpr int LoadHandCursor = 106;
inline constexpr int OpenHomePageByChance = 108;
inline constexpr int SetCaption = 126;  // and the icon and the application title, which share it
inline constexpr int AddColumn = 128;
inline constexpr int SizeColumn = 130;
inline constexpr int LoadOption1 = 132;
inline constexpr int LoadOption2 = 134;
inline constexpr int LoadOption6 = 136;
inline constexpr int LoadOption7 = 138;
inline constexpr int LoadSlider2 = 140;
inline constexpr int LoadText1 = 142;
// The layouts' keys, read after the design's (SettingKeys holds them all in this order).
inline constexpr int LoadAlign = 146;
inline constexpr int LoadGap = 148;
inline constexpr int LoadBackground = 150;
inline constexpr int LoadWrapAfter = 152;
inline constexpr int LoadSameSize = 154;
inline constexpr int LoadQuality = 156;
inline constexpr int LoadLossless = 158;
inline constexpr int LoadSplit = 160;
}  // namespace Form_Load

// "Add WebP File(s)".
namespace PushButton1_Click {
inline constexpr int SetTitle = 108;
inline constexpr int SetFilter = 110;
inline constexpr int ShowOpenDialog = 112;
inline constexpr int CheckCancelled = 114;
inline constexpr int CheckOneFile = 118;
inline constexpr int AddOneFile = 120;
inline constexpr int AddEachFile = 140;
}  // namespace PushButton1_Click

// "Move Up" and "Move Down": one routine, with the same labels in both procedures.
namespace MoveRow {
inline constexpr int CheckBusy = 100;
inline constexpr int CheckEmpty = 102;
inline constexpr int ReadPosition = 104;
inline constexpr int CheckRowCanMove = 106;  // Move Up: the first row; Move Down: not the last
inline constexpr int InsertCopy = 108;
inline constexpr int RemoveOriginal = 110;
inline constexpr int SelectCopy = 112;
inline constexpr int ScrollToCopy = 114;
inline constexpr int FocusList = 116;
inline constexpr int FocusListAtEnd = 118;
}  // namespace MoveRow

// "Add All WebP File(s) In Folder".
namespace PushButton4_Click {
inline constexpr int AskExtension = 100;
inline constexpr int CheckNoExtension = 102;
inline constexpr int AskFolder = 104;
inline constexpr int CheckNoFolder = 106;
inline constexpr int ShowBusy = 112;
inline constexpr int StartFolderList = 114;
inline constexpr int GatherFolders = 116;
inline constexpr int ListFiles = 122;
inline constexpr int MakePath = 128;
inline constexpr int AddExistingFile = 132;
inline constexpr int ShowIdle = 136;
}  // namespace PushButton4_Click

// "Clear List".
namespace PushButton6_Click {
inline constexpr int ClearRows = 100;
}  // namespace PushButton6_Click

// "Load Sample/Example Files".
namespace PushButton7_Click {
inline constexpr int ListSamples = 100;
inline constexpr int AddSample = 104;
inline constexpr int AskToOpenFolder = 106;
inline constexpr int OpenFolder = 108;
}  // namespace PushButton7_Click

// "Help".
namespace PushButton8_Click {
inline constexpr int ShowHelp = 100;
}  // namespace PushButton8_Click

// "..." beside the output folder.
namespace PushButton9_Click {
inline constexpr int AskFolder = 100;
inline constexpr int CheckCancelled = 102;
inline constexpr int CheckNoTrailingSlash = 104;
inline constexpr int SetFolderWithSlash = 106;
inline constexpr int SetFolder = 108;
}  // namespace PushButton9_Click

}  // namespace Label
