// "Add All WebP File(s) In Folder": every file of a folder tree whose extension the user types.
#include "app/window/FolderScan.h"

#include "app/window/FileRows.h"
#include "app/window/ListHost.h"
#include "app/window/WindowLabels.h"
#include "filelist/FolderListing.h"
#include "filelist/GatherSubFolders.h"
#include "filelist/PathJoin.h"
#include "filelist/TreeFiles.h"
#include "filelist/UnlistableNames.h"
#include "report/Dialogs.h"
#include "report/ErrorReport.h"
#include "report/Trap.h"

#include <QAbstractButton>

namespace {

const QString ExtensionPrompt = QStringLiteral(
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)");

// Said when a scan adds no row, so that nothing found is told apart from nothing done.
QString NothingFoundText(const QString &extension, const QString &folder)
{
    if (extension == QLatin1String("*"))
        return QStringLiteral("No files were found in \"%1\" or in the folders in it.").arg(folder);
    return QStringLiteral("No files with the extension \"%1\" were found in \"%2\" or in the folders in it.")
        .arg(extension, folder);
}

}  // namespace

FolderScan::FolderScan(FileRows &rows, ListHost &host, QAbstractButton &button) : m_rows(rows), m_host(host)
{
    connect(&button, &QAbstractButton::clicked, this, &FolderScan::PushButton4_Click);
}

void FolderScan::PushButton4_Click()
{
    namespace L = Label::PushButton4_Click;
    Trap trap(m_host.dialogs(), QString::fromLatin1(Locations::PushButton4_Click));
    QString extension;
    // The button says WebP, so WebP is offered; what users type around an extension is dropped.
    trap.run(L::AskExtension, [&] {
        extension = ScanExtension(m_host.dialogs()
                                      .input(ExtensionPrompt, m_host.applicationTitle(), QStringLiteral("webp"))
                                      .value_or(QString()));
    });
    if (trap.test(L::CheckNoExtension, [&] { return extension.isEmpty(); }))
        return;
    QString chosen;
    trap.run(L::AskFolder, [&] { chosen = m_host.ChooseFolder(QStringLiteral("Please select folder:")); });
    if (trap.test(L::CheckNoFolder, [&] { return chosen.isEmpty(); }))
        return;

    trap.run(L::ShowBusy, [&] { m_host.showBusy(true); });
    QStringList folders;
    trap.run(L::StartFolderList, [&] { folders = QStringList{chosen}; });
    UnlistableNames unlistable;
    bool stopped = false;
    int added = 0;
    // A failure here keeps the folders gathered so far: they are scanned all the same.
    trap.run(L::GatherFolders, [&] {
        stopped = !GatherSubFolders(folders, true, [this] { return m_host.yieldUnlessQuitting(); }, &unlistable);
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
                    if (IsFileToAdd(path)) {
                        m_rows.appendRow(path);
                        ++added;
                    }
                });
            }
        }
    }
    trap.run(L::ShowIdle, [&] { m_host.showBusy(false); });
    // Names that cannot be rows are told of once, rather than dropped in silence.
    if (!stopped && !unlistable.isEmpty())
        trap.run([&] { m_host.dialogs().message(unlistable.message(), m_host.applicationTitle()); });
    if (!stopped && added == 0)
        trap.run([&] {
            m_host.dialogs().message(NothingFoundText(extension, chosen), m_host.applicationTitle());
        });
}
