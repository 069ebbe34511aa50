// "Load Sample/Example Files": the example pictures installed beside the program.
#include "app/window/SampleFiles.h"

#include "app/window/FileRows.h"
#include "app/window/ListHost.h"
#include "app/window/WindowLabels.h"
#include "filelist/FolderListing.h"
#include "platform/FileHelpers.h"
#include "platform/Launcher.h"
#include "report/Dialogs.h"
#include "report/ErrorReport.h"
#include "report/Trap.h"

#include <QAbstractButton>

namespace {

const QString OpenSamplesQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you "
    "can view them before working with them)?");

QString NotOpenedText(const QString &folder, qint32 code)
{
    const QString text = QStringLiteral("The folder of the sample files, \"%1\", could not be opened: %2.")
                             .arg(folder, Launcher::WhyNotOpened(code));
    if (code == Launcher::NoSuchFile || code == Launcher::NoSuchFolder)
        return text;
    return text + QStringLiteral(" Open it in your file manager to look at the sample files.");
}

}  // namespace

SampleFiles::SampleFiles(FileRows &rows, ListHost &host, QAbstractButton &button, const QString &programFolder,
                         std::function<qint32(const QString &folder)> openFolder)
    : m_rows(rows), m_host(host), m_folder(JoinPath(programFolder, QStringLiteral("Samples"))),
      m_openFolder(std::move(openFolder))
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
    // The desktop's file manager shows the folder. The user asked for it, so a desktop that
    // cannot is said to, rather than nothing happening.
    qint32 code = Launcher::Opened;
    trap.run(L::OpenFolder, [&] {
        if (m_openFolder)
            code = m_openFolder(m_folder + QLatin1Char('/'));
    });
    if (code == Launcher::Opened)
        return;
    trap.run([&] { m_host.dialogs().message(NotOpenedText(m_folder, code), m_host.applicationTitle()); });
}
