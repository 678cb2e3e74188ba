#include "cloud/dropbox/DropBoxJson.h"

namespace {

void appendUnicodeEscape(QString& out, char16_t c)
{
    out += QStringLiteral("\\u") + QString::number(c, 16).rightJustified(4, u'0');
}

QString escaped(const QString& Text, bool AsciiOnly)
{
    QString out;
    out.reserve(Text.size() + 2);
    out += u'"';
    // Walks UTF-16 units, so a character beyond the BMP arrives as two surrogates, and each is
    // escaped separately in the header form.
    for (const QChar ch : Text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            if (c < 0x20 || c == 0x7F || (AsciiOnly && c > 0x7F))
                appendUnicodeEscape(out, c);
            else
                out += ch;
        }
    }
    out += u'"';
    return out;
}

} // namespace

QByteArray dropBoxJsonString(const QString& Text)
{
    return escaped(Text, false).toUtf8();
}

QString dropBoxHeaderJsonString(const QString& Text)
{
    return escaped(Text, true);
}
