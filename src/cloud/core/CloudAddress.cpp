// Addressing and header helpers of the transport.
#include "cloud/core/TCloudBase.h"

#include <curl/curl.h>

namespace {

// The part after the scheme, without user information before the host.
QString authorityAndPath(const QString& url)
{
    QString rest = url;
    const qsizetype scheme = rest.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        rest.remove(0, scheme + 3);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    // The '@' is searched for only before the first slash, so one inside the path is not taken for
    // user information.
    const qsizetype at = rest.left(slash < 0 ? rest.size() : slash).lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        rest.remove(0, at + 1);
    return rest;
}

} // namespace

QString TCloudBase::HeadersToText(const TCoreCloudHeaders& Headers)
{
    QString text;
    for (const TCoreCloudHeader& h : Headers)
        text += h.header + QStringLiteral(": ") + h.value + QStringLiteral("\r\n");
    return text;
}

QString TCloudBase::HttpError(uint32_t ErrorCode)
{
    QString text = QString::fromUtf8(curl_easy_strerror(CURLcode(ErrorCode)));
    // curl's text for an unrecognised code is turned into empty text.
    if (text == QLatin1String("Unknown error"))
        return QString();
    // Trailing spaces, control characters and dots are removed, so a message ending in "." loses
    // the dot.
    while (!text.isEmpty() && (text.back().unicode() <= 32 || text.back() == QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString TCloudBase::ExtractServer(const QString& url)
{
    const QString rest = authorityAndPath(url);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    return slash < 0 ? rest : rest.left(slash);
}

QString TCloudBase::RemoveServer(const QString& url)
{
    const QString rest = authorityAndPath(url);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    return slash < 0 ? rest : rest.mid(slash);
}

int32_t TCloudBase::ExtractPortNumber(const QString& url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return 0;
    bool ok = false;
    const int32_t port = url.mid(colon + 1).toInt(&ok);
    return ok ? port : 0;
}

QByteArray TCloudBase::TrimToJSONObject(const QByteArray& S)
{
    QByteArray s = S;
    const qsizetype open = s.indexOf('{');
    // With open at 0 nothing is removed, and with no '{' the text is kept from its start.
    if (open > 0)
        s.remove(0, open);
    if (s.isEmpty())
        return s;
    // The scan for the closing brace stops at the first character.
    qsizetype close = s.size() - 1;
    // "xx{\"a\":1}yy" has already become "{\"a\":1}yy" here; the scan stops at the '}' at index 6
    // and returns "{\"a\":1}".
    while (close > 0 && s.at(close) != '}')
        --close;
    return s.left(close + 1);
}
