/*
 * Tests the text helpers: several percent encoders, HTTPEncode, URLDecode, HTML and JSON escaping,
 * UTF-8 conversion, integer parsing, slash and path helpers, SplitByChar and local file sizes.
 * expectAll runs one string function over a table of input and expected output.
 */
#include "cloud/core/CloudText.h"
#include "platform/Exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Case {
    QString input;
    QString expected;
};

const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, a surrogate pair

// Each row is traced with the function name and its input so a failure shows which row broke.
void expectAll(const char* name, QString (*fn)(const QString&), const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name) + " of \"" + c.input.toStdString() + "\"");
        EXPECT_EQ(fn(c.input), c.expected);
    }
}

} // namespace

TEST(Text, PercentEncoders)
{
    const QString mixed = QString::fromUtf8("a b/c~\xC3\xA9");
    // URLEncode keeps spaces and letters, digits, "-", "." and "_", and writes "/", "~", "+", "*"
    // and each UTF-8 byte as escapes.
    expectAll("URLEncode", &TCloudText::URLEncode,
              {{mixed, "a b%2Fc%7E%C3%A9"},
               {"", ""},
               {"A-Z.a_z0+*", "A-Z.a_z0%2B%2A"},
               {kSmile, "%F0%9F%98%80"}});
    // URLEncodeSlash keeps "/" but writes the space as %20.
    expectAll("URLEncodeSlash", &TCloudText::URLEncodeSlash, {{mixed, "a%20b/c%7E%C3%A9"}});
    // URLEncodeTilde keeps "~" and escapes UTF-16 code units, not UTF-8 bytes: U+00E9 becomes %E9,
    // U+20AC %20AC, and the smile its two surrogates.
    expectAll("URLEncodeTilde", &TCloudText::URLEncodeTilde,
              {{mixed, "a%20b%2Fc~%E9"},
               {QString::fromUtf8("\xE2\x82\xAC\x0A"), "%20AC%0A"},
               {kSmile, "%D83D%DE00"}});
    expectAll("URLEncodeRFC3986", &TCloudText::URLEncodeRFC3986, {{mixed, "a b%2Fc%7E%C3%A9"}});
    expectAll("URLEncodeRFC2822", &TCloudText::URLEncodeRFC2822, {{mixed, "a b%2Fc%7E%C3%A9"}});
    // SpaceEncode changes only spaces.
    EXPECT_EQ(TCloudText().SpaceEncode("a b/c"), "a%20b/c");
}

TEST(Text, HTTPEncodeStopsAtZeroByte)
{
    // Space becomes "+", "*" stays and "~" is escaped; the listed punctuation passes through.
    EXPECT_EQ(TCloudText::HTTPEncode("a b/c*~"), "a+b%2Fc*%7E");
    EXPECT_EQ(TCloudText::HTTPEncode("!$'()-._@"), "!$'()-._@");
    // Encoding stops at the first zero byte, and high bytes get upper-case escapes.
    EXPECT_EQ(TCloudText::HTTPEncode(QByteArray("ab\0cd", 5)), "ab");
    EXPECT_EQ(TCloudText::HTTPEncode("\xFF\x80"), "%FF%80");
}

TEST(Text, URLDecode)
{
    // "+" stays literal; a lone or truncated "%" and its unreadable characters vanish, decoding
    // stops at %00, and invalid or truncated UTF-8 gives U+FFFD.
    expectAll("URLDecode", &TCloudText::URLDecode,
              {{"", ""},
               {QString::fromUtf8("a%20b%2fc%C3%A9+"), QString::fromUtf8("a bc\xC3\xA9+")},
               {"abc%4", "abc4"},
               {"%", ""},
               {"%4G1", "1"},
               {"x%00yz", "x"},
               {"%F0%9F%98%80", kSmile},
               {"%FF", QString(QChar(0xFFFD))},  // invalid UTF-8
               {"%C3", QString(QChar(0xFFFD))}}); // truncated sequence
}

TEST(Text, HtmlAndJsonEscapes)
{
    // Code points above 160 become decimal references, the smile as one reference of its full code
    // point, a lone surrogate as its own value; "<" and ">" are left alone.
    expectAll("HTMLEncode", &TCloudText::HTMLEncode,
              {{QString::fromUtf8("a<\xC3\xA9>\xE2\x82\xAC"), "a<&#233;>&#8364;"},
               {QString(QChar(160)), QString(QChar(160))},
               {kSmile, "&#128512;"},
               {QString(QChar(0xDC00)), "&#56320;"}});
    // Tags are removed, with br and hr in any case becoming CR LF; a "<" with no later ">" and a
    // stray ">" are kept, so "<a><b" keeps "<b".
    expectAll("HTMLStrip", &TCloudText::HTMLStrip,
              {{"x<br>y<b>z</b>", "x\r\nyz"},
               {"a<b", "a<b"},
               {"a>b<c>d", "a>bd"},
               {"1<HR>2<Br>3", "1\r\n2\r\n3"},
               {"<a><b", "<b"}});
    // "+" and "/" become "-" and "_", and "=" is dropped.
    expectAll("FormatRFC2822", &TCloudText::FormatRFC2822, {{"ab+/c==", "ab-_c"}});
    // Quote, backslash and tab are escaped; LF and CR get \n and \r, 0x1C and 0x1F come out as \t,
    // while "/" and 0x01 pass through.
    expectAll("JSONEscape", &TCloudText::JSONEscape,
              {{"a\"b\\c\t", "a\\\"b\\\\c\\t"},
               {"\n\r/\x1C\x1F\x01", "\\n\\r/\\t\\t\x01"}});
    const TCloudText text;
    EXPECT_EQ(text.ToUTF8Escaped(QString::fromUtf8("a/\"\xC3\xA9")), "a\\/\\\"\\u00E9");
    EXPECT_EQ(text.ToUTF8Escaped("\b\f\x01\x7F\\"), "\\b\\f\\u0001\x7F\\\\");
    EXPECT_EQ(text.ToUTF8Escaped(kSmile), "\\uD83D\\uDE00");
}

TEST(Text, Utf8Conversion)
{
    // A QString is written as UTF-8; byte input is read in the given code page, where 65001 passes
    // UTF-8 through and 1252 and 28591 bytes are re-encoded.
    EXPECT_EQ(TCloudText::QENUTF8Encode(QString::fromUtf8("\xC3\xA9\xE2\x82\xAC")), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(TCloudText::QENUTF8Encode(QByteArray("\xC3\xA9"), 65001), "\xC3\xA9");
    EXPECT_EQ(TCloudText::QENUTF8Encode(QByteArray("\xE9\x80"), 1252), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(TCloudText::QENUTF8Encode(QByteArray("\xE9"), 28591), "\xC3\xA9");
}

TEST(Text, StrToIntT)
{
    // The whole text must be a number, though leading spaces are allowed; a sign and the prefixes
    // "$", "0x" or "X" for hex work, "$FFFFFFFF" wraps to -1, and anything else or out of 32-bit
    // range gives 0.
    const std::vector<std::pair<QString, int32_t>> cases = {
        {"12a", 0}, {"", 0}, {"99999999999", 0}, {"  42", 42}, {"42 ", 0}, {"+7", 7},
        {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX}, {"2147483648", 0},
        {"$FF", 255}, {"0x1f", 31}, {"X10", 16}, {"-$10", -16}, {"$FFFFFFFF", -1},
        {"$100000000", 0}, {"0x", 0}, {"-", 0}};
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(TCloudText::StrToIntT(text), value);
    }
}

TEST(Text, StrToInt64T)
{
    // Parsing is unsigned and stops at the first non-digit, keeping what came before; a minus
    // gives 0, and an oversized hex value gives the maximum.
    const std::vector<std::pair<QString, uint64_t>> cases = {
        {"123abc", 123}, {"", 0}, {"abc", 0}, {"-5", 0}, {"  42", 42}, {"+9", 9},
        {"9223372036854775808", 9223372036854775808ull},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", 1844674407370955161ull}, // the digit that overflows ends the number
        {"$ff", 255}, {"0XFFFFFFFFFFFFFFFFF", UINT64_MAX}, {"1.5", 1}};
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(TCloudText::StrToInt64T(text), value);
    }
}

TEST(Text, SlashAndPathHelpers)
{
    // Each slash helper removes or adds at most one slash, and an empty path stays empty.
    EXPECT_EQ(TCloudText::RemoveLeadingSlash("//a"), "/a");
    EXPECT_EQ(TCloudText::RemoveTrailingSlash("a//"), "a/");
    EXPECT_EQ(TCloudText::AddSlash(""), "");
    EXPECT_EQ(TCloudText::AddSlash("a"), "a/");
    EXPECT_EQ(TCloudText::AddSlash("a/"), "a/");
    EXPECT_EQ(TCloudText::AddBackSlash(""), "");
    EXPECT_EQ(TCloudText::AddBackSlash("C:\\x"), "C:\\x\\");
    // RemovePortNumber cuts the text at the colon.
    EXPECT_EQ(TCloudText().RemovePortNumber("host:8443"), "host");
    EXPECT_EQ(TCloudText().RemovePortNumber("host"), "host");
    // Either separator ends a segment, and a trailing separator leaves an empty last segment.
    EXPECT_EQ(LastPathSegment("a/b\\c"), "c");
    EXPECT_EQ(LastPathSegment("a\\b/c"), "c");
    EXPECT_EQ(LastPathSegment("c"), "c");
    EXPECT_EQ(LastPathSegment("a/"), "");
    EXPECT_EQ(JoinLocalPath("", "f.txt"), "f.txt");
    EXPECT_EQ(JoinLocalPath("/tmp", "f.txt"), "/tmp/f.txt");
    EXPECT_EQ(JoinLocalPath("/tmp/", "f.txt"), "/tmp/f.txt");
    // PackWord puts its second argument in the high byte, so 3 * 256 + 5; PackLong does the same
    // with words, giving 0x01010305.
    EXPECT_EQ(PackWord(5, 3), 3 * 256 + 5);
    EXPECT_EQ(PackLong(PackWord(5, 3), PackWord(1, 1)), 0x01010305u);
}

TEST(Text, SplitByChar)
{
    // The list is cleared first, and adjacent, leading or trailing separators give empty pieces;
    // empty text gives one empty piece.
    QStringList list{"stale"};
    SplitByChar(u'\\', "a\\b\\\\c\\", &list);
    EXPECT_EQ(list, QStringList({"a", "b", "", "c", ""}));
    SplitByChar(u'\\', "", &list);
    EXPECT_EQ(list, QStringList({""}));
    SplitByChar(u'\\', "\\a", &list);
    EXPECT_EQ(list, QStringList({"", "a"}));
    try {
        // A null list raises an Exception whose message starts with "Assertion failure" and names
        // CloudBase.
        SplitByChar(u'\\', "a", nullptr);
        FAIL() << "a missing list must be reported";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith("Assertion failure"));
        EXPECT_TRUE(e.message().contains("CloudBase"));
    }
}

TEST(Text, LocalFileSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("five.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    // The size is in bytes; a missing file or an empty path gives -1, a directory 0.
    EXPECT_EQ(GetLocalFileSize(path), 5);
    EXPECT_EQ(GetLocalFileSize(dir.filePath("missing")), -1);
    EXPECT_EQ(GetLocalFileSize(""), -1);
    EXPECT_EQ(GetLocalFileSize(dir.path()), 0);
}
