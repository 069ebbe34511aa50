#pragma once
#include <QString>

class Dialogs;

// Where a trapped procedure reports from: one fixed location per procedure.
namespace Locations {
inline constexpr char Form_Load[] = "Polvane2017/04/05.Form1.Form_Load";
inline constexpr char PushButton1_Click[] = "Polvane2017/04/05.Form1.PushButton1_Click";
inline constexpr char PushButton2_Click[] = "Polvane2017/04/05.Form1.PushButton2_Click";
inline constexpr char PushButton3_Click[] = "Polvane2017/04/05.Form1.PushButton3_Click";
inline constexpr char PushButton4_Click[] = "Polvane2017/04/05.Form1.PushButton4_Click";
inline constexpr char PushButton5_Click[] = "Polvane2017/04/05.Form1.PushButton5_Click";
inline constexpr char PushButton6_Click[] = "Polvane2017/04/05.Form1.PushButton6_Click";
inline constexpr char PushButton7_Click[] = "Polvane2017/04/05.Form1.PushButton7_Click";
inline constexpr char PushButton8_Click[] = "Polvane2017/04/05.Form1.PushButton8_Click";
inline constexpr char PushButton9_Click[] = "Polvane2017/04/05.Form1.PushButton9_Click";
inline constexpr char JoinImages[] = "Polvane2017/04/05.modJoinImages.JoinImages";

// Every location above, in the order of the form's procedures and then the join routine.
inline constexpr const char *All[] = {
    Form_Load, PushButton1_Click, PushButton2_Click, PushButton3_Click, PushButton4_Click,
    PushButton5_Click, PushButton6_Click, PushButton7_Click, PushButton8_Click,
    PushButton9_Click, JoinImages,
};
}  // namespace Locations

namespace ErrorReport {

// The report's text: the description, CR LF, "in <location> at line <label>", CR CR and the
// request to mail a screenshot to the support address. Without an address the text ends after
// the location line: a request to write to nobody would only mislead.
QString text(const QString &description, const QString &location, int label, const QString &supportAddress);
// The same with the support address the program was built with.
QString text(const QString &description, const QString &location, int label);

// Shows the "Application Error" box with that text and waits for OK.
void show(Dialogs &dialogs, const QString &description, const QString &location, int label);

}  // namespace ErrorReport
