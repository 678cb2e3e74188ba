/*
 * Text helpers for the cloud code: percent, form, HTML and JSON escaping, percent decoding,
 * code-page conversion to UTF-8, strict and lenient integer parsing, slash and path helpers, and a
 * reversible scramble. The percent encoders differ in what they keep and in whether they work on
 * UTF-8 bytes or UTF-16 units. ScrambleText enciphers with a 16-bit feedback key and packs the
 * result into six-bit characters; UnscrambleText undoes both steps in reverse order and must be
 * given the same key.
 */
#include "cloud/core/CloudText.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Indexed by a nibble, 0 to 15.
const char kUpperHex[] = "0123456789ABCDEF";

// ASCII only. Taking uint32_t lets both bytes and UTF-16 units be tested, and non-ASCII letters
// fail.
bool isAsciiAlnum(uint32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void appendEscape(QString& out, uint8_t byte)
{
    out += QLatin1Char('%');
    // Byte 0x2F gives "%2F": the high nibble, then the low one.
    out += QLatin1Char(kUpperHex[byte >> 4]);
    out += QLatin1Char(kUpperHex[byte & 15]);
}

// Percent-encodes the UTF-8 bytes of Text, keeping alphanumerics and the extra characters.
QString encodeUtf8(const QString& Text, const char* keep)
{
    // Working on UTF-8 means "é" becomes two bytes and so two escapes, six characters in all;
    // reserving three per byte covers the worst case.
    const QByteArray bytes = Text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto byte = uint8_t(ch);
        // The zero test is needed because strchr finds the terminator when asked for 0, which
        // would let NUL through unescaped; it becomes "%00" instead.
        if (isAsciiAlnum(byte) || (byte != 0 && std::strchr(keep, byte) != nullptr))
            out += QLatin1Char(ch);
        else
            appendEscape(out, byte);
    }
    return out;
}

// Lower-case a to f return -1, and URLDecode relies on that.
int upperHexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    return u >= 'a' && u <= 'f' ? u - 'a' + 10 : upperHexDigit(c);
}

int decimalDigit(QChar c)
{
    const ushort u = c.unicode();
    return u >= '0' && u <= '9' ? u - '0' : -1;
}

// Skips a hexadecimal prefix ("$", "x", "X", "0x", "0X") at pos; true when one was there.
bool skipHexPrefix(const QString& s, qsizetype& pos)
{
    if (pos < s.size() && (s[pos] == u'$' || s[pos] == u'x' || s[pos] == u'X')) {
        ++pos;
        return true;
    }
    // The single-character prefixes are tested first. A lone "0" is not a prefix and is left to be
    // read as a digit.
    if (pos + 1 < s.size() && s[pos] == u'0' && (s[pos + 1] == u'x' || s[pos + 1] == u'X')) {
        pos += 2;
        return true;
    }
    return false;
}

// Digit values run in string order, and sixBitDigit is their inverse.
const char kSixBitAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sixBitDigit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // Any character outside the alphabet counts as 0 instead of failing, so malformed text still
    // decodes without an error.
    return 0;
}

// The feedback cipher: each output byte depends on every byte enciphered before it.
QByteArray feedbackCipher(const QByteArray& in, uint16_t key, bool enciphering)
{
    QByteArray out(in.size(), Qt::Uninitialized);
    uint16_t state = key;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const auto plain = uint8_t(in[i]);
        // The high byte of the state masks each byte.
        const auto produced = uint8_t(plain ^ (state >> 8));
        out[i] = char(produced);
        // The state always advances with the ciphertext byte, which is the output when enciphering
        // and the input when deciphering, so both directions step through the same states and undo
        // each other.
        const uint8_t enciphered = enciphering ? produced : plain;
        // The uint16_t cast wraps the state to 16 bits.
        state = uint16_t((uint32_t(enciphered) + state) * 19904u + 44001u);
    }
    return out;
}

} // namespace

QString TCloudText::URLEncode(const QString& Url)
{
    // Spaces pass through unescaped; only alphanumerics and "-._ " are kept.
    return encodeUtf8(Url, "-._ ");
}

QString TCloudText::URLEncodeSlash(const QString& Url)
{
    // "/" is kept and a space becomes "%20".
    return encodeUtf8(Url, "-./_");
}

QString TCloudText::URLEncodeTilde(const QString& Url)
{
    QString out;
    out.reserve(Url.size() * 3);
    for (QChar c : Url) {
        const ushort u = c.unicode();
        // Works on UTF-16 units, not UTF-8: "é" (0xE9) gives "%E9", while "€" (0x20AC) gives
        // "%20AC", with more than two digits.
        if (isAsciiAlnum(u) || u == '-' || u == '.' || u == '_' || u == '~')
            out += c;
        else
            out += QLatin1Char('%') + QString::number(u, 16).toUpper().rightJustified(2, u'0');
    }
    return out;
}

QString TCloudText::URLEncodeRFC3986(const QString& URL)
{
    // Gives exactly the URLEncode result.
    return URLEncode(URL);
}

QString TCloudText::URLEncodeRFC2822(const QString& URL)
{
    // Gives exactly the URLEncode result.
    return URLEncode(URL);
}

QByteArray TCloudText::HTTPEncode(const QByteArray& AStr)
{
    QByteArray out;
    out.reserve(AStr.size() * 3);
    for (char ch : AStr) {
        const auto byte = uint8_t(ch);
        // Input ends at the first zero byte.
        if (byte == 0)
            break;
        if (isAsciiAlnum(byte) || std::strchr("!$'()*-._@", byte) != nullptr) {
            out += ch;
        } else if (byte == ' ') {
            // Form style: a space becomes "+".
            out += '+';
        } else {
            out += '%';
            out += kUpperHex[byte >> 4];
            out += kUpperHex[byte & 15];
        }
    }
    return out;
}

QString TCloudText::SpaceEncode(const QString& Url) const
{
    QString out = Url;
    // Only spaces are changed; every other character is left as it is.
    return out.replace(QLatin1Char(' '), QLatin1String("%20"));
}

QString TCloudText::URLDecode(const QString& Url)
{
    QByteArray bytes;
    bytes.reserve(Url.size());
    qsizetype i = 0;
    while (i < Url.size()) {
        const QChar c = Url[i];
        if (c != u'%') {
            // Only the low 8 bits of each unit are kept, and the collected bytes are read as UTF-8
            // at the end.
            bytes += char(c.unicode() & 0xFF);
            ++i;
            continue;
        }
        // Needs two units after the "%": "ab%4" loses the "%" and yields "ab4", while "ab%41" at
        // the very end decodes.
        if (i + 2 >= Url.size()) {
            ++i; // a "%" without two more units is dropped
            continue;
        }
        // Only upper-case digits count; a pair with any other unit contributes nothing.
        const int high = upperHexDigit(Url[i + 1]);
        const int low = upperHexDigit(Url[i + 2]);
        // "%4g" or "%2f" adds nothing, yet all three units are still skipped.
        if (high >= 0 && low >= 0)
            bytes += char(high * 16 + low);
        i += 3;
    }
    // A decoded "%00" ends the text there.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

QString TCloudText::FormatRFC2822(const QString& AStr)
{
    QString out = AStr;
    // Turns Base64 into its URL-safe alphabet and drops the padding.
    out.replace(QLatin1Char('+'), QLatin1Char('-'));
    out.replace(QLatin1Char('/'), QLatin1Char('_'));
    out.remove(QLatin1Char('='));
    return out;
}

QString TCloudText::HTMLEncode(const QString& Text)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        // Everything up to 160, markup characters included, is copied unchanged.
        if (c.unicode() <= 160) {
            out += c;
            continue;
        }
        // A character reference names a code point: a surrogate pair is one character.
        uint code = c.unicode();
        // A lone surrogate is written as its own unit number.
        if (c.isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, Text[i + 1]);
            ++i;
        }
        // "é" (233) becomes "&#233;".
        out += QLatin1String("&#") + QString::number(code) + QLatin1Char(';');
    }
    return out;
}

QString TCloudText::HTMLStrip(const QString& s)
{
    QString text = s;
    // Only the exact <BR> and <HR> become line breaks; other tags, such as "<br/>", are removed by
    // the loop without one.
    text.replace(QLatin1String("<BR>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    text.replace(QLatin1String("<HR>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    QString out;
    qsizetype open;
    while ((open = text.indexOf(QLatin1Char('<'))) >= 0) {
        out += text.left(open);
        const qsizetype close = text.indexOf(QLatin1Char('>'), open);
        // An unclosed "<" keeps the rest of the text from the "<" on.
        if (close < 0) {
            text = text.mid(open);
            break;
        }
        text = text.mid(close + 1);
    }
    return out + text;
}

QString TCloudText::JSONEscape(const QString& Text)
{
    QString out = Text;
    // Backslashes are doubled first, so the backslashes added by later replacements are not
    // doubled again.
    out.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    out.replace(QLatin1String("\""), QLatin1String("\\\""));
    out.replace(QLatin1String("\t"), QLatin1String("\\t"));
    out.replace(QLatin1String("\n"), QLatin1String("\\n"));
    out.replace(QLatin1String("\r"), QLatin1String("\\r"));
    // Units 0x1C to 0x1F become "\t"; other control characters are left as they are.
    for (char16_t c : {u'\x1C', u'\x1D', u'\x1E', u'\x1F'})
        out.replace(QChar(c), QLatin1String("\\t"));
    return out;
}

QString TCloudText::ToUTF8Escaped(const QString& s) const
{
    QString out;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        const ushort u = c.unicode();
        switch (u) {
        case '\b': out += QLatin1String("\\b"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '"': out += QLatin1String("\\\""); break;
        // "/" is escaped as "\/".
        case '/': out += QLatin1String("\\/"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        default:
            if (u < 32 || u > 127)
                out += QLatin1String("\\u") + QString::number(u, 16).toUpper().rightJustified(4, u'0');
            else
                out += c;
        }
    }
    return out;
}

QByteArray TCloudText::QENUTF8Encode(const QString& AString)
{
    return AString.toUtf8();
}

QByteArray TCloudText::QENUTF8Encode(const QByteArray& AString, int CodePage)
{
    // Code pages 0 and 65001 pass the bytes through, 1252 goes through the table, and every other
    // page is read as Latin-1.
    switch (CodePage) {
    case 0:
    case 65001:
        return AString;
    case 1252: {
        // The bytes 0x80-0x9F are where Windows Western differs from Latin-1.
        static const char16_t k80to9F[32] = {
            0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
        QString text(AString.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < AString.size(); ++i) {
            const auto byte = uint8_t(AString[i]);
            // Bytes outside 0x80 to 0x9F keep their own value as the code point.
            text[i] = QChar(byte >= 0x80 && byte <= 0x9F ? k80to9F[byte - 0x80] : char16_t(byte));
        }
        return text.toUtf8();
    }
    default:
        return QString::fromLatin1(AString).toUtf8();
    }
}

int32_t TCloudText::StrToIntT(const QString& s)
{
    int32_t value = 0;
    // Failure gives 0, the same result as "0".
    return TryStrToInt(s, value) ? value : 0;
}

uint64_t TCloudText::StrToInt64T(const QString& s)
{
    qsizetype pos = 0;
    while (pos < s.size() && s[pos] == u' ')
        ++pos;
    // A minus sign gives 0, whatever follows it.
    if (pos < s.size() && s[pos] == u'-')
        return 0;
    if (pos < s.size() && s[pos] == u'+')
        ++pos;
    const bool hex = skipHexPrefix(s, pos);
    const uint64_t base = hex ? 16 : 10;
    uint64_t value = 0;
    // Parsing stops at the first character that is not a digit, so "12ab" gives 12 and text with
    // no digits gives 0.
    for (; pos < s.size(); ++pos) {
        const int digit = hex ? hexDigit(s[pos]) : decimalDigit(s[pos]);
        if (digit < 0)
            break;
        // value*base+digit fits exactly when value <= (max-digit)/base; at that point the digits
        // read so far are kept and the rest are ignored.
        if (value > (std::numeric_limits<uint64_t>::max() - uint64_t(digit)) / base)
            break;
        value = value * base + uint64_t(digit);
    }
    return value;
}

QString TCloudText::RemoveLeadingSlash(const QString& s)
{
    // Only one slash is removed: "//a" gives "/a".
    return s.startsWith(QLatin1Char('/')) ? s.mid(1) : s;
}

QString TCloudText::RemoveTrailingSlash(const QString& s)
{
    return s.endsWith(QLatin1Char('/')) ? s.left(s.size() - 1) : s;
}

QString TCloudText::AddSlash(const QString& s)
{
    // Empty text stays empty and gets no slash.
    return s.isEmpty() || s.endsWith(QLatin1Char('/')) ? s : s + QLatin1Char('/');
}

QString TCloudText::AddBackSlash(const QString& s)
{
    return s.isEmpty() || s.endsWith(QLatin1Char('\\')) ? s : s + QLatin1Char('\\');
}

QString TCloudText::RemovePortNumber(const QString& url) const
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    // The cut is at the first colon of the whole text: "host:8080" gives "host".
    return colon < 0 ? url : url.left(colon);
}

bool TryStrToInt(const QString& s, int32_t& Value)
{
    qsizetype pos = 0;
    while (pos < s.size() && s[pos] == u' ')
        ++pos;
    bool negative = false;
    if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-'))
        negative = s[pos++] == u'-';
    const bool hex = skipHexPrefix(s, pos);
    // A bare sign or prefix, or empty text, fails; any character that is not a digit fails as
    // well, trailing spaces included.
    if (pos >= s.size())
        return false;
    // Hexadecimal text gives the 32-bit pattern, so "$FFFFFFFF" is -1.
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    uint64_t value = 0;
    for (; pos < s.size(); ++pos) {
        const int digit = hex ? hexDigit(s[pos]) : decimalDigit(s[pos]);
        if (digit < 0)
            return false;
        // The value never exceeds the limit times 16 plus 15, which a uint64_t holds easily.
        value = value * (hex ? 16 : 10) + uint64_t(digit);
        if (value > limit)
            return false;
    }
    const auto pattern = uint32_t(value);
    // Negating in unsigned arithmetic: "-2147483648" gives pattern 0x80000000, which becomes
    // INT32_MIN, and "-$1" gives -1.
    Value = negative ? int32_t(0u - pattern) : int32_t(pattern);
    return true;
}

void SplitByChar(QChar Separator, const QString& Text, QStringList* List)
{
    if (List == nullptr)
        throw Exception(QStringLiteral("Assertion failure: SplitByChar needs a list (CloudBase)"));
    *List = Text.split(Separator, Qt::KeepEmptyParts);
}

QString LastPathSegment(const QString& Text)
{
    const qsizetype last = std::max(Text.lastIndexOf(QLatin1Char('/')), Text.lastIndexOf(QLatin1Char('\\')));
    // With neither separator present, -1 + 1 = 0 returns the whole text; a trailing separator
    // gives an empty result.
    return Text.mid(last + 1);
}

uint16_t PackWord(uint8_t Low, uint8_t High)
{
    // Low 0x34 and High 0x12 give 0x1234.
    return uint16_t(High * 256u + Low);
}

uint32_t PackLong(uint16_t Low, uint16_t High)
{
    // The same packing for two 16-bit halves.
    return uint32_t(High) * 65536u + Low;
}

QByteArray ScrambleText(const QByteArray& Text, uint16_t Key)
{
    const QByteArray bytes = feedbackCipher(Text, Key, true);
    QByteArray out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        // A short last group is allowed, so no padding is needed.
        const qsizetype count = std::min<qsizetype>(3, bytes.size() - i);
        uint32_t group = 0;
        // Bytes are packed little-endian into the group.
        for (qsizetype k = 0; k < count; ++k)
            group |= uint32_t(uint8_t(bytes[i + k])) << (8 * k);
        // A group of count bytes gives count+1 digits, lowest bits first: 3 bytes give 4
        // characters, 2 give 3 and 1 gives 2. The digit order therefore differs from Base64 of the
        // same bytes.
        for (qsizetype d = 0; d <= count; ++d)
            out += kSixBitAlphabet[(group >> (6 * d)) & 63];
    }
    return out;
}

QByteArray UnscrambleText(const QByteArray& Text, uint16_t Key)
{
    QByteArray bytes;
    bytes.reserve(Text.size() / 4 * 3 + 2);
    for (qsizetype i = 0; i < Text.size(); i += 4) {
        const qsizetype count = std::min<qsizetype>(4, Text.size() - i);
        uint32_t group = 0;
        for (qsizetype d = 0; d < count; ++d)
            group |= uint32_t(sixBitDigit(Text[i + d])) << (6 * d);
        // count digits give count-1 bytes, so a single trailing character adds none.
        for (qsizetype k = 0; k + 1 < count; ++k)
            bytes += char((group >> (8 * k)) & 0xFF);
    }
    // The bytes are deciphered with the same key once the six-bit packing has been undone.
    return feedbackCipher(bytes, Key, false);
}
