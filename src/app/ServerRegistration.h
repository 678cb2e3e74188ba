#pragma once

#include <QString>

// Registers the automation server where clients find it: the D-Bus activation
// file (machine-wide or in the user's data folder) and the registration
// records of the class, its ProgID, interface and type library in the
// registry store (machine or user hive). Failures raise Exception.
class ServerRegistration {
public:
    explicit ServerRegistration(QString executablePath);

    void registerServer(bool perUser) const;
    // Removes both; what is already gone is no error.
    void unregisterServer(bool perUser) const;

    // The folder of the activation file; the user's is $XDG_DATA_HOME/dbus-1/services.
    static QString servicesFolder(bool perUser);
    static QString serviceFilePath(bool perUser);
    // The Exec line's command: the executable started for activation.
    QString execLine() const;

private:
    QString m_executable;
};
