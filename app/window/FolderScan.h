#pragma once
#include <QObject>

#include <memory>
#include <QList>

class BackgroundWork;
class FileRows;
class ListHost;
class QAbstractButton;

// "Add All WebP File(s) In Folder" (PushButton4): every file of a folder tree whose extension
// the user types.
class FolderScan final : public QObject
{
    Q_OBJECT
public:
    FolderScan(FileRows &rows, ListHost &host, QAbstractButton &button);
    // A scan still gathering stops; it adds nothing.
    ~FolderScan() override;

    void PushButton4_Click();

private:
    struct Walk;
    // Gathers the next scan's folders on a thread of their own: one scan at a time, in the
    // order asked.
    void gatherNext();
    // The scan once its folders are gathered: the files, the rows, and what is told.
    void addFilesOf(Walk &walk);
    // The program is ending: scans still waiting or gathering add nothing.
    void stopAll();

    FileRows &m_rows;
    ListHost &m_host;
    std::unique_ptr<BackgroundWork> m_gathering;
    QList<std::shared_ptr<Walk>> m_walks;  // asked for, not yet gathered
};
