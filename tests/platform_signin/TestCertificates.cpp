/*
 * Builds two certificate sets with the openssl command line in one folder: a throwaway CA plus a
 * server certificate it signed, once without a prefix and once with the "rogue-" prefix. make
 * writes the shared extension file first, because both signing steps read ext.cnf from the working
 * directory. It then runs makeSet for each prefix and returns the five paths. If any step fails,
 * it returns a default-constructed struct whose paths are empty.
 */
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Runs openssl inside folder and waits with no time limit. Success needs a normal exit with code
// 0, so a binary that cannot start and a crash both give false.
bool openssl(const QString& folder, const QStringList& args)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("openssl"), args);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool makeSet(const QString& folder, const QString& prefix)
{
    // Each call makes a fresh P-256 EC key and writes it unencrypted (-nodes), so it can be loaded
    // without a passphrase.
    const QStringList key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    return openssl(folder, QStringList{"req", "-x509"} + key
                       + QStringList{"-keyout", prefix + "ca.key", "-out", prefix + "ca.pem", "-days", "2", "-subj",
                                     "/CN=OrvCloudStorage Test CA"})
        && openssl(folder, QStringList{"req"} + key
                       + QStringList{"-keyout", prefix + "server.key", "-out", prefix + "server.csr", "-subj", "/CN=127.0.0.1"})
        && openssl(folder, {"x509", "-req", "-in", prefix + "server.csr", "-CA", prefix + "ca.pem", "-CAkey", prefix + "ca.key",
                            "-CAcreateserial", "-out", prefix + "server.pem", "-days", "2", "-extfile", "ext.cnf"});
}

} // namespace

TestCertificates TestCertificates::make(const QString& folder)
{
    QDir().mkpath(folder);
    QFile ext(folder + "/ext.cnf");
    if (!ext.open(QIODevice::WriteOnly)
        || ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                     "extendedKeyUsage=serverAuth\n") < 0)
        return {};
    ext.close();
    // The two sets carry the same CA subject but are made with separate keys, so the rogue server
    // certificate does not chain to ca.pem.
    if (!makeSet(folder, "") || !makeSet(folder, "rogue-"))
        return {};
    return {folder + "/ca.pem", folder + "/server.pem", folder + "/server.key", folder + "/rogue-server.pem",
            folder + "/rogue-server.key"};
}
