/*
 * Implements the shared test fixture. SetUp starts a sandbox server, exports its environment and
 * builds a Dropbox component holding the sandbox's default token. Tests then drive the component
 * and inspect the sandbox through admin routes. These are reached over TLS on localhost, checked
 * against the sandbox's own CA file. takeRequests reads and clears the request log, queueFault
 * arms failures, and stored reads the sandbox's file store directly, so a test can check both the
 * traffic sent and the files that result.
 */
#include "DropBoxFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUrl>

#include <httplib.h>

// Each header is stored as a two-element JSON array of name and value. The first name equal to
// Name when case is ignored wins; with no match the result is a null QString.
QString ReceivedRequest::header(const QString& Name) const
{
    for (const QJsonValue& pair : headers) {
        const QJsonArray nameValue = pair.toArray();
        if (nameValue.at(0).toString().compare(Name, Qt::CaseInsensitive) == 0)
            return nameValue.at(1).toString();
    }
    return QString();
}

void DropBoxFixture::SetUp()
{
    sandbox = std::make_unique<SandboxProcess>(sandboxArguments());
    // An ASSERT here ends the test before any component exists, with the sandbox's error text
    // attached.
    ASSERT_TRUE(sandbox->isRunning()) << sandbox->errorText().toStdString();
    sandbox->exportEnvironment();
    box = std::make_unique<TDuvCustomDropBox>();
    box->SetToken_Access(SandboxProcess::defaultToken());
    ASSERT_TRUE(local.isValid());
}

QByteArray DropBoxFixture::admin(const char* Method, const QString& PathAndQuery)
{
    httplib::SSLClient client("127.0.0.1", sandbox->port());
    client.set_ca_cert_path(sandbox->caFile().toStdString().c_str());
    client.enable_server_certificate_verification(true);
    const std::string target = PathAndQuery.toStdString();
    // Any method other than GET or DELETE is sent as an empty text/plain POST.
    const httplib::Result result = std::string(Method) == "GET"      ? client.Get(target)
                                   : std::string(Method) == "DELETE" ? client.Delete(target)
                                                                      : client.Post(target, "", "text/plain");
    // A failed connection or a non-200 reply marks the test failed but carries on, returning an
    // empty array.
    EXPECT_TRUE(result && result->status == 200) << "admin route " << target << " failed";
    return result ? QByteArray::fromStdString(result->body) : QByteArray();
}

QList<ReceivedRequest> DropBoxFixture::takeRequests()
{
    // The log is read and then cleared, so each call returns only the requests made since the
    // previous call.
    const QJsonArray items = QJsonDocument::fromJson(admin("GET", QStringLiteral("/admin/requests"))).array();
    admin("DELETE", QStringLiteral("/admin/requests"));
    QList<ReceivedRequest> requests;
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        // Only the path of each target is kept, so a query string never reaches the comparisons.
        requests.append({item.value("method").toString(), QUrl(item.value("target").toString()).path(),
                         item.value("body").toString().toUtf8(), item.value("headers").toArray()});
    }
    return requests;
}

void DropBoxFixture::queueFault(const QString& Fault, const QString& PathPrefix, int Count)
{
    // Both values are percent-encoded so that a fault such as "truncate=1000" travels as one
    // parameter, its '=' sent as %3D.
    admin("POST", QStringLiteral("/admin/fault?fault=") + QString::fromLatin1(QUrl::toPercentEncoding(Fault)) +
                      QStringLiteral("&path=") + QString::fromLatin1(QUrl::toPercentEncoding(PathPrefix)) +
                      QStringLiteral("&count=") + QString::number(Count));
}

QString DropBoxFixture::localFile(const QString& Name, const QByteArray& Content)
{
    const QString path = local.filePath(Name);
    QFile file(path);
    // Truncate makes a second call with the same name replace the content, which the download test
    // relies on.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Content);
    return path;
}

QByteArray DropBoxFixture::stored(const QString& CloudPath) const
{
    // The cloud path is appended to the store folder as it is, so it must start with '/'. A
    // missing file gives a null array, which tests check with isNull.
    QFile file(sandbox->filesDir() + CloudPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TDropBoxItem* DropBoxFixture::put(const QString& CloudFolder, const QString& Name, const QByteArray& Content)
{
    // Returns null when the upload fails.
    return static_cast<TDropBoxItem*>(box->Upload(CloudFolder, localFile(Name, Content)));
}
