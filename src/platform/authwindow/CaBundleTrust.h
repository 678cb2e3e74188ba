#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

// Trust in the CAs of ORV_CA_BUNDLE for the embedded browser, whose engine
// keeps a certificate store of its own and so never sees that file.
namespace cabundle {

// The certificates of the PEM file named by ORV_CA_BUNDLE; empty when unset or unreadable.
QList<QSslCertificate> configuredCas();

// True when chain (server certificate first, as the server sent it) is valid
// for host — dates, names and signatures — and ends at one of cas.
bool chainEndsAtCa(const QList<QSslCertificate>& chain, const QString& host, const QList<QSslCertificate>& cas);

} // namespace cabundle
