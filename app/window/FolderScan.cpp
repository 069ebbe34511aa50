// "Add All WebP File(s) In Folder": every file of a folder tree whose extension the user types.
#include "app/window/FolderScan.h"

#include "app/window/BackgroundWork.h"
#include "app/window/FileRows.h"
#include "app/window/ListHost.h"
#include "app/window/WindowLabels.h"
#include "filelist/FolderListing.h"
#include "filelist/GatherSubFolders.h"
#include "platform/FileHelpers.h"
#include "filelist/TreeFiles.h"
#include "filelist/UnlistableNames.h"
#include "report/Dialogs.h"
#include "report/ErrorReport.h"
#include "report/Trap.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <atomic>
#include <exception>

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

// One scan: what the user asked, and what its gathering found.
struct FolderScan::Walk
{
    QString extension;
    QString chosen;
    QStringList folders;
    UnlistableNames unlistable;
    std::exception_ptr failure;  // the gathering's, reported at its label
    bool stopped = false;
};

FolderScan::FolderScan(FileRows &rows, ListHost &host, QAbstractButton &button)
    : m_rows(rows), m_host(host), m_gathering(std::make_unique<BackgroundWork>())
{
    connect(&button, &QAbstractButton::clicked, this, &FolderScan::PushButton4_Click);
    // Once the event loop has ended, a gathering would end nowhere: it stops, and the window is
    // no longer busy with it.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &FolderScan::stopAll);
}

FolderScan::~FolderScan() = default;

void FolderScan::stopAll()
{
    const bool scanning = m_gathering->running() || !m_walks.isEmpty();
    m_gathering = std::make_unique<BackgroundWork>();
    m_walks.clear();
    if (scanning)
        m_host.showBusy(false);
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
    auto walk = std::make_shared<Walk>();
    walk->extension = extension;
    walk->chosen = chosen;
    trap.run(L::StartFolderList, [&] { walk->folders = QStringList{chosen}; });
    // The tree is gathered on a thread of its own: the window stays live meanwhile, and its end
    // comes back as an event.
    m_walks << walk;
    gatherNext();
}

void FolderScan::gatherNext()
{
    // A scan asked for while the last one's messages showed may have begun already.
    if (m_walks.isEmpty() || m_gathering->running())
        return;
    const std::shared_ptr<Walk> walk = m_walks.takeFirst();
    m_gathering->start(
        [walk](const std::atomic_bool &stop) {
            try {
                walk->stopped = !GatherSubFolders(walk->folders, true, [&stop] { return !stop; }, &walk->unlistable);
            } catch (...) {
                walk->failure = std::current_exception();
            }
        },
        [this, walk] {
            if (m_host.closing())
                return;
            addFilesOf(*walk);
            gatherNext();
        });
}

void FolderScan::addFilesOf(Walk &walk)
{
    namespace L = Label::PushButton4_Click;
    Trap trap(m_host.dialogs(), QString::fromLatin1(Locations::PushButton4_Click));
    const QString &extension = walk.extension;
    const QString &chosen = walk.chosen;
    const QStringList &folders = walk.folders;
    UnlistableNames &unlistable = walk.unlistable;
    const bool stopped = walk.stopped;
    int added = 0;
    // A failure here keeps the folders gathered so far: they are scanned all the same.
    trap.run(L::GatherFolders, [&] {
        if (walk.failure)
            std::rethrow_exception(walk.failure);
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
