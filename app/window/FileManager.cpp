#include "app/window/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>

namespace FileManager {

Call ShowItems(const QStringList &files, const QString &startupId)
{
    QStringList uris;
    for (const QString &file : files)
        uris << QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded());
    return {QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"),
            QVariantList{uris, startupId}};
}

void Send(const Call &call, std::function<void(bool shown)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(call.service, call.path, call.interface, call.method);
    message.setArguments(call.arguments);
    // A bus where no file manager offers the name answers at once with an error. A file manager
    // that is started for the call may take a while; the window does not wait for it.
    constexpr int timeoutMs = 25000;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         done(!watcher->isError());
                     });
}

}  // namespace FileManager
