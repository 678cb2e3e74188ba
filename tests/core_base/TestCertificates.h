#pragma once

#include <QString>

// A throwaway CA and a server certificate for 127.0.0.1 and localhost, made
// with the openssl command in a folder of their own. The client trusts the CA
// through its CA bundle.
struct TestCertificates {
    QString folder;
    QString caFile;
    QString certFile;
    QString keyFile;
    // A certificate that no trusted CA signed (self-signed, right host name).
    QString strangerCertFile;
    QString strangerKeyFile;

    // Made once per process; aborts the test run when openssl fails.
    static const TestCertificates& get();
};
