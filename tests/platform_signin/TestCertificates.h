#pragma once

#include <QString>

// A throwaway CA and a server certificate for 127.0.0.1 and localhost, made
// with openssl in a folder of their own. A "rogue" set carries the same CA
// name under a different key.
struct TestCertificates {
    QString caPem;
    QString serverPem;
    QString serverKey;
    QString rogueServerPem;
    QString rogueServerKey;

    // Empty paths when openssl failed.
    static TestCertificates make(const QString& folder);
};
