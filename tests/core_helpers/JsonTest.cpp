/*
 * Tests the JSON helpers: reading members as text, locale-formatted numbers and typed integers,
 * walking arrays and objects, parsing fetched bodies, collecting headers and picking a MIME type
 * by file extension. parse builds the objects the tests read, and PinnedLocale fixes the default
 * QLocale for the number cases and puts the earlier one back afterwards.
 */
#include "cloud/core/CloudJson.h"
#include "platform/Exception.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Records a test failure carrying the text when parsing gives no object, yet still returns the
// null pointer so the caller decides what follows.
TJSONObjectPtr parse(const char* json)
{
    TJSONObjectPtr object = TJSONDocument::ParseObject(json);
    EXPECT_TRUE(object) << json;
    return object;
}

// Sets the default locale for the life of the object.
class PinnedLocale {
public:
    // The current default is saved before it is replaced, so the destructor can restore it.
    explicit PinnedLocale(QLocale::Language language) : FOld(QLocale()) { QLocale::setDefault(QLocale(language)); }
    ~PinnedLocale() { QLocale::setDefault(FOld); }

private:
    QLocale FOld;
};

// The sample holds a duplicate "a", a nested object, the largest 64-bit integer, a negative, a
// fraction and escapes including a surrogate pair and a zero character.
const char* const kSample = R"({"a":1,"b":"x","c":true,"d":null,"e":[1],"a":2,"f":{"g":"h"},"big":9223372036854775807,"neg":-12,"frac":2.5,"s":"\u00e9\ud83d\ude00\u0000z"})";

} // namespace

TEST(Json, MemberTexts)
{
    const TJSONObjectPtr o = parse(kSample);
    // Scalars come back as their text, arrays and objects as empty text; the first "a" wins, and
    // names are case sensitive, so "A" is absent.
    const std::vector<std::pair<const char*, QString>> cases = {
        {"a", "1"}, {"b", "x"}, {"c", "true"}, {"d", "null"}, {"e", ""}, {"f", ""}, {"A", ""}, {"zz", ""},
        {"big", "9223372036854775807"}, {"neg", "-12"}, {"frac", "2.5"},
        {"s", QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80") + QChar(0) + "z"}};
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TCloudJson::GetJSONProp(*o, name), text);
        // Missing names expect a null string from GetJSONPropIfPresent; present names give the
        // same text as GetJSONProp.
        const QString ifPresent = QString(name) == "A" || QString(name) == "zz" ? QString() : text;
        EXPECT_EQ(GetJSONPropIfPresent(*o, name), ifPresent);
    }
    EXPECT_EQ(GetJSONPropIfPresent(*o, "B"), "");
    EXPECT_EQ(GetJSONPropIfPresent(*o, "g"), ""); // named only inside a nested object
    // The string overload parses the text itself, decodes escapes, and also takes the first of two
    // duplicates.
    EXPECT_EQ(TCloudJson::GetJSONProp(R"({"k":"\u00e9","k":"later"})", "k"), QString::fromUtf8("\xC3\xA9"));
    EXPECT_EQ(TCloudJson::GetJSONProp(QString::fromUtf8("{\"k\":\"\xC3\xA9\"}"), "k"), QString::fromUtf8("\xC3\xA9"));
    // Empty text, a non-object, truncated text, trailing junk and a bad literal all give empty
    // text instead of an error.
    for (const char* bad : {"", "[1]", "{\"k\":", "{\"k\":1}x", "nul"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(TCloudJson::GetJSONProp(QString(bad), "k"), "");
    }
}

TEST(Json, NumberTextsFollowTheLocale)
{
    const TJSONObjectPtr o = parse(R"({"v":2.5,"e":1e300,"u":18446744073709551615,"third":0.333333333333333333})");
    PinnedLocale german(QLocale::German);
    // Under German the text form uses a decimal comma and 15 significant digits.
    EXPECT_EQ(TCloudJson::GetJSONProp(*o, "v"), "2,5");
    EXPECT_EQ(TCloudJson::GetJSONProp(*o, "third"), "0,333333333333333");
    // GetJSONDouble ignores the locale, and a missing name gives 0.
    EXPECT_DOUBLE_EQ(TCloudJson::GetJSONDouble(*o, "v"), 2.5);
    EXPECT_DOUBLE_EQ(TCloudJson::GetJSONDouble(*o, "missing"), 0.0);
    // JSONToStrNum swaps the separators into the locale's form and StrNumToJSON swaps them back;
    // empty text becomes "null".
    EXPECT_EQ(TCloudJson::JSONToStrNum("1,234.5"), "1.234,5");
    EXPECT_EQ(TCloudJson::StrNumToJSON("1.234,5"), "1,234.5");
    EXPECT_EQ(TCloudJson::StrNumToJSON(""), "null");
}

TEST(Json, NumberReaders)
{
    const TJSONObjectPtr o = parse(R"({"a":1,"b":"x","n":null,"f":1.5,"big":4294967296,"i64":-9007199254740993})");
    // GetJSONInt gives 0 for a string or a missing member, and throws for a fraction or a value
    // past 32 bits.
    EXPECT_EQ(TCloudJson::GetJSONInt(*o, "a"), 1);
    EXPECT_EQ(TCloudJson::GetJSONInt(*o, "b"), 0);
    EXPECT_EQ(TCloudJson::GetJSONInt(*o, "missing"), 0);
    EXPECT_THROW(TCloudJson::GetJSONInt(*o, "f"), Exception);
    EXPECT_THROW(TCloudJson::GetJSONInt(*o, "big"), Exception);
    EXPECT_EQ(TCloudJson::GetJSONInt64(*o, "big"), 4294967296LL);
    // This value is beyond what a double holds exactly, so the 64-bit reader must keep integer
    // precision.
    EXPECT_EQ(TCloudJson::GetJSONInt64(*o, "i64"), -9007199254740993LL);
    EXPECT_EQ(TCloudJson::GetJSONInt64(*o, "missing"), 0);
    // The 64-bit reader throws for a string, null or a fraction, yet a missing member still gives
    // 0.
    EXPECT_THROW(TCloudJson::GetJSONInt64(*o, "b"), Exception);
    EXPECT_THROW(TCloudJson::GetJSONInt64(*o, "n"), Exception);
    EXPECT_THROW(TCloudJson::GetJSONInt64(*o, "f"), Exception);
}

TEST(Json, ValuesAndArrays)
{
    const TJSONObjectPtr o = parse(R"({"list":[10,20],"empty":[],"obj":{"x":1,"y":[{"z":"deep"}]}})");
    const TJSONValue list = TCloudJson::GetJSONValue(*o, "list");
    ASSERT_TRUE(list.IsArray());
    EXPECT_EQ(JSONArrayCount(list), 2);
    // Value gives the item's text, and indexes past either end give an empty value that tests
    // false.
    EXPECT_EQ(JSONArrayItem(list, 1).Value(), "20");
    EXPECT_FALSE(JSONArrayItem(list, 2));
    EXPECT_FALSE(JSONArrayItem(list, -1));
    EXPECT_EQ(JSONArrayCount(TCloudJson::GetJSONValue(*o, "empty")), 0);
    // A missing member gives a false value whose array count is 0.
    EXPECT_FALSE(TCloudJson::GetJSONValue(*o, "none"));
    EXPECT_EQ(JSONArrayCount(TCloudJson::GetJSONValue(*o, "none")), 0);
    const TJSONValue obj = TCloudJson::GetJSONValue(*o, "obj");
    ASSERT_TRUE(obj.IsObject());
    EXPECT_EQ(obj.MemberCount(), 2);
    // Members keep the order of the source text.
    EXPECT_EQ(obj.MemberName(1), "y");
    EXPECT_EQ(TCloudJson::GetJSONProp(JSONArrayItem(obj.MemberValue(1), 0), "z"), "deep");
    // ToJSON writes compact text with no spaces.
    EXPECT_EQ(obj.ToJSON(), R"({"x":1,"y":[{"z":"deep"}]})");
}

TEST(Json, ParseStepOfFetchedObjects)
{
    // A byte-order mark, CR LF line ends and tabs are all accepted.
    const TJSONObjectPtr o = TCloudJson::ParseJSONObject("\xEF\xBB\xBF{\r\n\t\"a\":\r\n\t\t\"x y\",\n\t\"b\": [1,\n2]\n}\n");
    ASSERT_TRUE(o);
    EXPECT_EQ(TCloudJson::GetJSONProp(*o, "a"), "x y");
    EXPECT_EQ(JSONArrayCount(TCloudJson::GetJSONValue(*o, "b")), 2);
    // Text that is not JSON, empty text and very deep nesting give a null pointer, while valid
    // JSON that is not an object throws.
    EXPECT_FALSE(TCloudJson::ParseJSONObject("<html>busy</html>"));
    EXPECT_FALSE(TCloudJson::ParseJSONObject(""));
    EXPECT_FALSE(TCloudJson::ParseJSONObject(QByteArray(100000, '[') + QByteArray(100000, ']')));
    EXPECT_THROW(TCloudJson::ParseJSONObject("[1,2]"), Exception);
    EXPECT_THROW(TCloudJson::ParseJSONObject("\"text\""), Exception);
}

TEST(Json, HeadersAndLineBreaks)
{
    TCoreCloudHeaders headers;
    // AddHeader appends, so a repeated name keeps both entries in their order.
    AddHeader(headers, "X-A", "1");
    AddHeader(headers, "X-A", "2");
    ASSERT_EQ(headers.size(), 2);
    EXPECT_EQ(headers[0].value, "1");
    EXPECT_EQ(headers[1].header, "X-A");
    EXPECT_EQ(headers[1].value, "2");
    // Tabs, CR and LF are removed but spaces stay.
    EXPECT_EQ(StripLineBreaks("a\tb\r\nc d"), "abc d");
}

TEST(Json, MimeTypesByExtension)
{
    // The type comes from the extension after the last dot of the last path segment, of either
    // separator and in any case; only the final extension counts, and no extension, a trailing dot
    // or an unknown one gives application/octet-stream.
    const TCloudJson json;
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"report.pdf", "application/pdf"},
        {"C:\\docs\\photo.JPG", "image/jpeg"},
        {"/home/u/notes.txt", "text/plain"},
        {"archive.tar.gz", "application/gzip"},
        {"README", "application/octet-stream"},
        {"dir.d\\file", "application/octet-stream"},
        {"dir.d/file", "application/octet-stream"},
        {"x.unknownext", "application/octet-stream"},
        {"trailingdot.", "application/octet-stream"},
        {"", "application/octet-stream"}};
    for (const auto& [name, type] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(json.GetMimeType(name), type);
    }
}
