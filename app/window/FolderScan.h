#pragma once
#include <QObject>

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

    void PushButton4_Click();

private:
    FileRows &m_rows;
    ListHost &m_host;
};
