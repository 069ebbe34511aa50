// "Load Sample/Example Files": the example pictures installed beside the program.
#include "app/window/MainWindow.h"

#include "app/window/WindowLabels.h"
#include "filelist/FolderListing.h"
#include "filelist/PathJoin.h"
#include "report/Dialogs.h"
#include "report/ErrorReport.h"
#include "report/Trap.h"

#include <QPushButton>
#include <QUrl>

namespace {

const QString OpenSamplesQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you "
    "can view them before working with them)?");

}  // namespace

QString MainWindow::samplesFolder() const
{
    return JoinPath(m_setup.programFolder, QStringLiteral("Samples"));
}

void MainWindow::connectSampleFiles()
{
    connect(PushButton7, &QPushButton::clicked, this, &MainWindow::PushButton7_Click);
}

void MainWindow::PushButton7_Click()
{
    namespace L = Label::PushButton7_Click;
    Trap trap(*m_dialogs, QString::fromLatin1(Locations::PushButton7_Click));
    const QString folder = samplesFolder();
    // Every file, whatever its name: rows already in the list are not looked at, so each click
    // adds the samples again. A missing folder lists no names.
    QStringList names;
    trap.run(L::ListSamples, [&] { names = ListFilesInFolder(folder, QStringLiteral("*.*")); });
    // Label 102 was the loop's step, which cannot fail here.
    for (const QString &name : std::as_const(names))
        trap.run(L::AddSample, [&] { appendRow(JoinPath(folder, name)); });
    bool open = false;
    trap.run(L::AskToOpenFolder, [&] {
        open = m_dialogs->question(OpenSamplesQuestion, m_applicationTitle, Dialogs::QuestionIcon::None);
    });
    if (!open)
        return;
    // The desktop's file manager shows the folder; whether one could is not looked at.
    trap.run(L::OpenFolder, [&] {
        if (m_setup.openUrl)
            m_setup.openUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));
    });
}
