#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>

class QDBusMessage;
class QDBusServiceWatcher;
class TOrvCloudStorageCom;

// Serves the automation object on the session bus to one client. The first
// sender of a method call becomes the owner: the bus name is released so the
// next client activates a process of its own, calls from anyone else are
// refused with E_ACCESSDENIED, and ownerGone() fires when the owner leaves.
// busGone() fires when the bus connection drops.
class DBusAutomationServer : public QDBusVirtualObject {
    Q_OBJECT
public:
    DBusAutomationServer(TOrvCloudStorageCom& com, QDBusConnection connection, QObject* parent = nullptr);

    // Registers the object and takes the bus name; false with errorText set on failure.
    bool start(QString& errorText);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

signals:
    void ownerGone();
    void busGone();

private slots:
    void onBusDisconnected();

private:
    bool admit(const QDBusMessage& message);
    QDBusMessage callMethod(const QDBusMessage& message);
    QDBusMessage invokeByDispId(const QDBusMessage& message);
    QDBusMessage getIdsOfNames(const QDBusMessage& message);
    // Runs one method of the interface with its input texts; the outputs in order.
    QList<QString> run(int methodIndex, const QList<QString>& in);

    TOrvCloudStorageCom& m_com;
    QDBusConnection m_connection;
    QString m_owner;
    QDBusServiceWatcher* m_ownerWatch = nullptr;
};
