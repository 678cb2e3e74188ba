#include "TestCertificates.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void openssl(const QString& folder, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    // A timeout after 60 seconds or a non-zero exit prints the merged output and aborts the whole
    // run.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::fprintf(stderr, "openssl %s failed: %s\n", qPrintable(args.join(' ')), p.readAll().constData());
        std::abort();
    }
}

TestCertificates make()
{
    // Static so the folder and its files outlive make() and are removed at process exit.
    static QTemporaryDir dir;
    const QString f = dir.path();
    const QString ec = QStringLiteral("ec");
    const QString curve = QStringLiteral("ec_paramgen_curve:prime256v1");
    openssl(f, {"req", "-x509", "-newkey", ec, "-pkeyopt", curve, "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                "-days", "2", "-subj", "/CN=Orv Test CA"});
    openssl(f, {"req", "-newkey", ec, "-pkeyopt", curve, "-nodes", "-keyout", "server.key", "-out", "server.csr",
                "-subj", "/CN=127.0.0.1"});
    QFile ext(f + "/ext.cnf");
    ext.open(QIODevice::WriteOnly);
    // The server certificate's alternative names come from this file, passed to the signing step.
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    openssl(f, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"});
    openssl(f, {"req", "-x509", "-newkey", ec, "-pkeyopt", curve, "-nodes", "-keyout", "stranger.key", "-out",
                "stranger.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    return {f, f + "/ca.pem", f + "/server.pem", f + "/server.key", f + "/stranger.pem", f + "/stranger.key"};
}

} // namespace

const TestCertificates& TestCertificates::get()
{
    // Function-local static: make() runs on the first call only.
    static const TestCertificates certificates = make();
    return certificates;
}
