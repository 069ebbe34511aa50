/*
 * Walks folder trees level by level: gather collects each listed folder's subfolders into sub,
 * recurses so deeper levels are appended to sub behind its own, then appends sub to the list. A
 * set of device and inode pairs, seeded by remember with the starting folders, keeps any folder
 * reached through a listing from being entered twice, so link loops end. A false answer from yield
 * unwinds the whole walk.
 */
#include "filelist/GatherSubFolders.h"

#include "filelist/FileTests.h"
#include "filelist/FolderListing.h"
#include "platform/FileHelpers.h"
#include "filelist/UnlistableNames.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace {

using Identity = std::pair<dev_t, ino_t>;

class Gatherer
{
public:
    // Keeps yield by reference; the parameter of GatherSubFolders outlives the Gatherer it
    // creates.
    Gatherer(const YieldOrStop &yield, UnlistableNames *unlistable)
        : m_yield(yield), m_unlistable(unlistable) {}

    void remember(const QStringList &folders)
    {
        for (const QString &folder : folders) {
            struct stat st;
            if (::stat(folder.toUtf8().constData(), &st) == 0)
                m_visited.insert({st.st_dev, st.st_ino});
        }
    }

    // One call of the gathering on list; false when asked to stop.
    bool gather(QStringList &list, bool recurse)
    {
        QStringList sub;
        // i advances only for a kept folder; after removeAt the next folder already sits at i.
        for (qsizetype i = 0; i < list.size();) {
            if (!yield())
                return false;
            const QString folder = list[i];
            if (!FolderPasses(folder)) {
                ++i;
                continue;
            }
            const int error = listSubFolders(folder, sub);
            if (error < 0)
                return false;
            if (error == EACCES || error == EPERM)
                list.removeAt(i);
            else
                ++i;
        }
        // recurse is passed on, so the walk goes as deep as the tree; without it sub stays one
        // level.
        if (!sub.isEmpty() && recurse && !gather(sub, true))
            return false;
        for (const QString &folder : std::as_const(sub)) {
            if (!yield())
                return false;
            if (FolderPasses(folder))
                list << folder;
        }
        return true;
    }

private:
    bool yield() { return !m_yield || m_yield(); }

    // Appends the subfolders of folder to sub; returns the listing's errno (0 when it was read
    // through), or -1 when asked to stop.
    int listSubFolders(const QString &folder, QStringList &sub)
    {
        const QByteArray prefix = JoinPath(folder, QString()).toUtf8();
        struct Found
        {
            QString name;
            Identity identity;
        };
        QList<Found> found;
        const int error = ReadFolderEntries(folder.toUtf8(), [&](const dirent &entry) {
            // Only folders, links and entries of unknown type can lead to a folder; stat below
            // decides.
            if (entry.d_type != DT_DIR && entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
                return;
            const QByteArray name(entry.d_name);
            // Links are followed; whatever cannot be reached is no subfolder to enter.
            struct stat st;
            if (::stat((prefix + name).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                return;
            // Checked after stat, so only names that truly lead to a folder are counted as
            // unlistable.
            if (!IsValidUtf8(name)) {
                if (m_unlistable)
                    m_unlistable->addFolder(folder, name);
                return;
            }
            found.append({QString::fromUtf8(name), {st.st_dev, st.st_ino}});
        });
        // Sorted before identities enter m_visited, so when two names lead to one folder, the
        // first in listing order is the one entered.
        std::sort(found.begin(), found.end(),
                  [](const Found &a, const Found &b) { return ListedBefore(a.name, b.name); });
        for (const Found &f : std::as_const(found)) {
            if (!yield())
                return -1;
            // Skipped before the identity is recorded, so that folder can still be entered by
            // another name.
            if (HasOddCharacters(f.name) || f.name == QLatin1String(".") || f.name == QLatin1String(".."))
                continue;
            if (!m_visited.insert(f.identity).second)
                continue;  // met before: a link loop, a link to an ancestor or a second way in
            sub << JoinPath(folder, f.name);
        }
        // Subfolders found before a failed read are already in sub; the caller decides what the
        // error does to the folder.
        return error;
    }

    const YieldOrStop &m_yield;
    UnlistableNames *m_unlistable;
    std::set<Identity> m_visited;
};

}  // namespace

bool FolderPasses(const QString &folder)
{
    // 22 is Directory | System | Hidden and 1046 adds ReparsePoint; AttributeValue never sets
    // System, so only its failure, which throws, stops a folder here.
    const int value = AttributeValue(folder);
    const int hiddenSystemFolder = Attribute::Directory | Attribute::System | Attribute::Hidden;
    return (value != hiddenSystemFolder && value != (hiddenSystemFolder | Attribute::ReparsePoint))
        || IsRootFolder(folder);
}

bool GatherSubFolders(QStringList &folders, bool recurse, const YieldOrStop &yield,
                      UnlistableNames *unlistable)
{
    Gatherer gatherer(yield, unlistable);
    gatherer.remember(folders);
    return gatherer.gather(folders, recurse);
}
