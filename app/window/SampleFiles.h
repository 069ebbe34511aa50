#pragma once
#include <QObject>
#include <QString>
#include <QUrl>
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
    // openUrl shows a folder in the desktop's file manager.
    SampleFiles(FileRows &rows, ListHost &host, QAbstractButton &button, const QString &programFolder,
                std::function<bool(const QUrl &)> openUrl);

    void PushButton7_Click();

private:
    FileRows &m_rows;
    ListHost &m_host;
    const QString m_folder;
    const std::function<bool(const QUrl &)> m_openUrl;
};
