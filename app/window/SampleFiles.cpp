// "Load Sample/Example Files": the example pictures installed beside the program.
#include "app/window/SampleFiles.h"

#include "app/window/FileRows.h"
#include "app/window/ListHost.h"
#include "app/window/WindowLabels.h"
#include "filelist/FolderListing.h"
#include "filelist/PathJoin.h"
#include "report/Dialogs.h"
#include "report/ErrorReport.h"
#include "report/Trap.h"

#include <QAbstractButton>

namespace {

const QString OpenSamplesQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you "
    "can view them before working with them)?");

}  // namespace

SampleFiles::SampleFiles(FileRows &rows, ListHost &host, QAbstractButton &button, const QString &programFolder,
                         std::function<bool(const QUrl &)> openUrl)
    : m_rows(rows), m_host(host), m_folder(JoinPath(programFolder, QStringLiteral("Samples"))),
      m_openUrl(std::move(openUrl))
{
    connect(&button, &QAbstractButton::clicked, this, &SampleFiles::PushButton7_Click);
}

void SampleFiles::PushButton7_Click()
{
    namespace L = Label::PushButton7_Click;
    Trap trap(m_host.dialogs(), QString::fromLatin1(Locations::PushButton7_Click));
    // Every file, whatever its name: rows already in the list are not looked at, so each click
    // adds the samples again. A missing folder lists no names.
    QStringList names;
    trap.run(L::ListSamples, [&] { names = ListFilesInFolder(m_folder, QStringLiteral("*.*")); });
    // Adding a row is the only step of the loop that can fail.
    for (const QString &name : std::as_const(names))
        trap.run(L::AddSample, [&] { m_rows.appendRow(JoinPath(m_folder, name)); });
    bool open = false;
    trap.run(L::AskToOpenFolder, [&] {
        open = m_host.dialogs().question(OpenSamplesQuestion, m_host.applicationTitle(),
                                         Dialogs::QuestionIcon::None);
    });
    if (!open)
        return;
    // The desktop's file manager shows the folder; whether one could is not looked at.
    trap.run(L::OpenFolder, [&] {
        if (m_openUrl)
            m_openUrl(QUrl::fromLocalFile(m_folder + QLatin1Char('/')));
    });
}
