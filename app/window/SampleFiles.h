#pragma once
#include <QObject>
#include <QString>
#include <functional>

class FileRows;
class ListHost;
class QAbstractButton;

// "Load Sample/Example Files" (PushButton7): the example pictures installed beside the program,
// in <program folder>/Samples.
class SampleFiles final : public QObject
{
    Q_OBJECT
public:
    // openFolder shows a folder in the desktop's file manager and gives a launcher code.
    SampleFiles(FileRows &rows, ListHost &host, QAbstractButton &button, const QString &programFolder,
                std::function<qint32(const QString &folder)> openFolder);

    void PushButton7_Click();

private:
    FileRows &m_rows;
    ListHost &m_host;
    const QString m_folder;
    const std::function<qint32(const QString &folder)> m_openFolder;
};
