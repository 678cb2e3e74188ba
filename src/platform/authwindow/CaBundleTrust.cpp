#include "platform/authwindow/CaBundleTrust.h"

#include <QSslError>

namespace cabundle {
namespace {

bool sameName(const QSslCertificate& issued, const QSslCertificate& ca)
{
    const QList<QByteArray> attributes = ca.subjectInfoAttributes();
    if (attributes.isEmpty() || attributes != issued.issuerInfoAttributes())
        return false;
    for (const QByteArray& attribute : attributes) {
        if (issued.issuerInfo(attribute) != ca.subjectInfo(attribute))
            return false;
    }
    return true;
}

} // namespace

QList<QSslCertificate> configuredCas()
{
    const QString bundle = qEnvironmentVariable("ORV_CA_BUNDLE");
    if (bundle.isEmpty())
        return {};
    return QSslCertificate::fromPath(bundle, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
}

bool chainEndsAtCa(const QList<QSslCertificate>& chain, const QString& host, const QList<QSslCertificate>& cas)
{
    if (host.isEmpty())
        return false;
    QList<QSslCertificate> path = chain;
    while (!path.isEmpty() && (cas.contains(path.last()) || path.last().isSelfSigned()))
        path.removeLast();
    if (path.isEmpty())
        return false;
    for (const QSslCertificate& ca : cas) {
        if (!sameName(path.last(), ca))
            continue;
        // The verifier trusts only the system's CAs, so ours goes in as the
        // untrusted top of the chain: signatures, dates and the host name are
        // still checked, and the one error left must be about that top.
        const QList<QSslError> errors = QSslCertificate::verify(path + QList<QSslCertificate>{ca}, host);
        bool onlyOurRootUntrusted = true;
        for (const QSslError& error : errors) {
            onlyOurRootUntrusted = onlyOurRootUntrusted
                && error.error() == QSslError::SelfSignedCertificateInChain && error.certificate() == ca;
        }
        if (onlyOurRootUntrusted)
            return true;
    }
    return false;
}

} // namespace cabundle
