#include "TlsIdentity.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("certificate: ") + what + " failed");
}

KeyPtr newKey()
{
    KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    check(key != nullptr, "key generation");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Naming both issuer and subject lets value strings such as "hash" and "keyid" be derived from
    // their keys. The CA must therefore carry its subject key identifier before a server
    // certificate asks for authority_key_identifier.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

CertPtr newCert(EVP_PKEY* key, const char* commonName, long serial)
{
    CertPtr cert(X509_new(), X509_free);
    // The version field is zero-based, so 2 means an X.509 v3 certificate, which is what carries
    // extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Back-dating by an hour lets clients whose clock runs up to an hour behind accept it; it
    // expires two days ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("OrvCloudStorage sandbox"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    return cert;
}

void writePem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "w");
    check(file != nullptr, "writing a PEM file");
    // A non-null cert writes the certificate; otherwise the private key is written unencrypted.
    bool ok = cert ? PEM_write_X509(file, cert) == 1
                   : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    check(ok, "PEM output");
}

} // namespace

TlsIdentity TlsIdentity::makeThrowaway(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    // The current time gives the CA serial and the server takes the next one, so the two
    // certificates made here differ in serial.
    long serial = long(std::time(nullptr));

    KeyPtr caKey = newKey();
    CertPtr ca = newCert(caKey.get(), "OrvCloudStorage sandbox CA", serial);
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    // Signing comes after every extension because the signature covers them.
    check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "CA signature");

    KeyPtr serverKey = newKey();
    CertPtr server = newCert(serverKey.get(), "127.0.0.1", serial + 1);
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    addExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
    check(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "server signature");

    TlsIdentity identity;
    identity.caFile = (folder / "ca.pem").string();
    identity.certFile = (folder / "server.pem").string();
    identity.keyFile = (folder / "server-key.pem").string();
    writePem(identity.caFile, ca.get(), nullptr);
    writePem(identity.certFile, server.get(), nullptr);
    writePem(identity.keyFile, nullptr, serverKey.get());
    return identity;
}
