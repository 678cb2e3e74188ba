/*
 * Registers this executable as an activatable server, and removes it, in two places. One is a
 * D-Bus service file that tells the bus how to start the executable for the bus name. The other is
 * a set of class, ProgID, type library and interface keys written through the registry layer.
 * perUser selects the user's data folder and the current-user hive; otherwise the system services
 * folder and the local-machine hive are used. A failure to write or remove the service file raises
 * Exception.
 */
#include "app/ServerRegistration.h"

#include "app/TypeLibrary.h"
#include "platform/Exception.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

RegistryHive hiveFor(bool perUser)
{
    return perUser ? RegistryHive::CurrentUser : RegistryHive::LocalMachine;
}

QString classesKey()
{
    return QStringLiteral("Software\\Classes\\");
}

QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

// The activation file's command line is split like a shell's: quote what needs it.
QString quotedForExec(const QString& path)
{
    // A path made only of these characters needs no quoting and is written as it stands.
    static const QString plain = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+,@");
    if (std::all_of(path.begin(), path.end(), [](QChar c) { return plain.contains(c); }))
        return path;
    // Otherwise the whole path goes inside double quotes, with a backslash before each double
    // quote, backslash, dollar sign and backquote. For example, /opt/my app/run contains a space,
    // so it is written wrapped in double quotes.
    QString quoted = QStringLiteral("\"");
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('$') || c == QLatin1Char('`'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

} // namespace

ServerRegistration::ServerRegistration(QString executablePath) : m_executable(std::move(executablePath)) {}

QString ServerRegistration::servicesFolder(bool perUser)
{
    if (perUser)
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/dbus-1/services");
    return QStringLiteral("/usr/share/dbus-1/services");
}

QString ServerRegistration::serviceFilePath(bool perUser)
{
    return servicesFolder(perUser) + QLatin1Char('/') + latin(TypeLibrary::BusName) + QStringLiteral(".service");
}

QString ServerRegistration::execLine() const
{
    return quotedForExec(m_executable) + QStringLiteral(" -AUTOMATION");
}

void ServerRegistration::registerServer(bool perUser) const
{
    const QString folder = servicesFolder(perUser);
    // mkpath also succeeds when the folder already exists, so only a real failure throws.
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Cannot create the folder %1").arg(folder));
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier service
    // file in place.
    QSaveFile file(serviceFilePath(perUser));
    const QByteArray text = "[D-BUS Service]\nName=" + QByteArray(TypeLibrary::BusName) + "\nExec="
        + execLine().toUtf8() + "\n";
    // A short write also counts as failure. The checks are chained, so commit is never reached
    // after a failed open or write.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));

    // Registry keys are written only after the service file is in place, so if the file step
    // throws, no key is touched.
    IRegistry& reg = registry();
    const RegistryHive hive = hiveFor(perUser);
    const QString classKey = classesKey() + QStringLiteral("CLSID\\") + latin(TypeLibrary::ClassGuid);
    const QString progIdKey = classesKey() + latin(TypeLibrary::ProgId);
    const QString typeLibKey = classesKey() + QStringLiteral("TypeLib\\") + latin(TypeLibrary::LibraryGuid)
        + QStringLiteral("\\%1.%2").arg(TypeLibrary::MajorVersion).arg(TypeLibrary::MinorVersion);
    const QString interfaceKey = classesKey() + QStringLiteral("Interface\\") + latin(TypeLibrary::InterfaceGuid);
    // An empty value name addresses each key's default value.
    const QString dflt;

    reg.writeString(hive, classKey, dflt, latin(TypeLibrary::ClassHelp));
    reg.writeString(hive, classKey + QStringLiteral("\\LocalServer32"), dflt, m_executable);
    reg.writeString(hive, classKey + QStringLiteral("\\ProgID"), dflt, latin(TypeLibrary::ProgId));
    reg.writeString(hive, classKey + QStringLiteral("\\TypeLib"), dflt, latin(TypeLibrary::LibraryGuid));
    reg.writeString(hive, progIdKey, dflt, latin(TypeLibrary::ClassHelp));
    reg.writeString(hive, progIdKey + QStringLiteral("\\CLSID"), dflt, latin(TypeLibrary::ClassGuid));
    reg.writeString(hive, typeLibKey, dflt, latin(TypeLibrary::LibraryName));
    reg.writeString(hive, typeLibKey + QStringLiteral("\\0\\linux64"), dflt, m_executable);
    reg.writeString(hive, interfaceKey, dflt, latin(TypeLibrary::InterfaceName));
    reg.writeString(hive, interfaceKey + QStringLiteral("\\TypeLib"), dflt, latin(TypeLibrary::LibraryGuid));
}

void ServerRegistration::unregisterServer(bool perUser) const
{
    const QString path = serviceFilePath(perUser);
    // A missing file is not an error, so unregistering twice still gets past this step.
    if (QFile::exists(path) && !QFile::remove(path))
        throw Exception(QStringLiteral("Cannot remove %1").arg(path));

    IRegistry& reg = registry();
    const RegistryHive hive = hiveFor(perUser);
    reg.deleteKey(hive, classesKey() + QStringLiteral("CLSID\\") + latin(TypeLibrary::ClassGuid));
    reg.deleteKey(hive, classesKey() + latin(TypeLibrary::ProgId));
    // The TypeLib key is deleted at the library level, one level above the version key that
    // registerServer wrote.
    reg.deleteKey(hive, classesKey() + QStringLiteral("TypeLib\\") + latin(TypeLibrary::LibraryGuid));
    reg.deleteKey(hive, classesKey() + QStringLiteral("Interface\\") + latin(TypeLibrary::InterfaceGuid));
}
