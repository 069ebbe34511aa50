// "Add All WebP File(s) In Folder": every file of a folder tree whose extension the user types.
#include "app/window/MainWindow.h"

#include "app/window/WindowLabels.h"
#include "filelist/FolderListing.h"
#include "filelist/GatherSubFolders.h"
#include "filelist/PathJoin.h"
#include "filelist/TreeFiles.h"
#include "filelist/UnlistableNames.h"
#include "report/Dialogs.h"
#include "report/ErrorReport.h"
#include "report/Trap.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

const QString ExtensionPrompt = QStringLiteral(
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)");

}  // namespace

bool MainWindow::yieldUnlessQuitting()
{
    if (m_closing || QCoreApplication::closingDown())
        return false;
    // One pass of a local loop lets the pending events run. Once the application has begun to
    // quit, a local loop returns at once without running: the walk then stops instead of going
    // on into a program that is ending.
    QEventLoop pass;
    QMetaObject::invokeMethod(&pass, [&pass] { pass.exit(1); }, Qt::QueuedConnection);
    return pass.exec() == 1 && !m_closing;
}

void MainWindow::PushButton4_Click()
{
    namespace L = Label::PushButton4_Click;
    Trap trap(*m_dialogs, QString::fromLatin1(Locations::PushButton4_Click));
    QString extension;
    trap.run(L::AskExtension, [&] {
        extension = m_dialogs->input(ExtensionPrompt, m_applicationTitle, QStringLiteral("mobi")).value_or(QString());
    });
    if (trap.test(L::CheckNoExtension, [&] { return extension.isEmpty(); }))
        return;
    QString chosen;
    trap.run(L::AskFolder, [&] { chosen = ChooseFolder(QStringLiteral("Please select folder:")); });
    if (trap.test(L::CheckNoFolder, [&] { return chosen.isEmpty(); }))
        return;

    trap.run(L::ShowBusy, [&] { setPointer(Pointer::Hourglass); });
    QStringList folders;
    trap.run(L::StartFolderList, [&] { folders = QStringList{chosen}; });
    UnlistableNames unlistable;
    bool stopped = false;
    // A failure here keeps the folders gathered so far: they are scanned all the same.
    trap.run(L::GatherFolders, [&] {
        stopped = !GatherSubFolders(folders, true, [this] { return yieldUnlessQuitting(); }, &unlistable);
    });
    if (!stopped) {
        const QString pattern = PatternFor(extension);
        // The rows come only now, all at once: rows added meanwhile by other means come first.
        for (const QString &folder : std::as_const(folders)) {
            QStringList names;
            trap.run(L::ListFiles, [&] { names = ListFilesInFolder(folder, pattern, &unlistable); });
            for (const QString &name : std::as_const(names)) {
                if (IsTildeName(name))
                    continue;
                QString path;
                trap.run(L::MakePath, [&] { path = JoinPath(folder, name); });
                // A file that cannot be tested is reported and left out.
                trap.run(L::AddExistingFile, [&] {
                    if (IsFileToAdd(path))
                        appendRow(path);
                });
            }
        }
    }
    trap.run(L::ShowIdle, [&] { setPointer(Pointer::Default); });
    // Names that cannot be rows are told of once, rather than dropped in silence.
    if (!stopped && !unlistable.isEmpty())
        trap.run([&] { m_dialogs->message(unlistable.message(), m_applicationTitle); });
}
