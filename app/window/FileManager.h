#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

// "Show in Folder": the desktop's file manager shows files with them selected, through the
// freedesktop.org file manager interface that file managers offer on the session bus.
namespace FileManager {

// One D-Bus method call, as data.
struct Call
{
    QString service;
    QString path;
    QString interface;
    QString method;
    QVariantList arguments;
};

// The call that asks a file manager to show these files selected: their file: URIs and a
// startup id (empty: the file manager takes the focus as it sees fit).
Call ShowItems(const QStringList &files, const QString &startupId = {});

// Sends the call on the session bus, without waiting: done(true) once a file manager has taken
// it, done(false) when there is no session bus or no file manager offers the interface, or it
// failed (the caller then opens the folder instead).
void Send(const Call &call, std::function<void(bool shown)> done);

}  // namespace FileManager
