/*
 * Wraps RapidJSON: TJSONDocument owns a parsed document whose top value must be an object, and
 * TJSONValue is a non-owning pointer into it that must not outlive that document. TCloudJson and
 * the free functions read members, numbers and array items through those views. Parsing first
 * refuses nesting deeper than kMaxDepth by a character scan, then parses with UTF-8 validation.
 * Numbers rendered as text use the current locale's decimal point, and JSONToStrNum and
 * StrNumToJSON swap separators between JSON and locale form.
 */
#include "cloud/core/CloudJson.h"

#include "cloud/core/CloudText.h"
#include "platform/Exception.h"

#include <QLocale>
#include <QMimeDatabase>

#include <algorithm>
#include <cstring>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

// Deeper documents are refused as invalid: writing them back would recurse that deep.
constexpr int kMaxDepth = 512;

// Brackets inside strings are not counted, and a backslash skips the next character so an escaped
// quote does not end a string. Unbalanced text is left for the parser to refuse.
bool tooDeep(const QByteArray& text)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxDepth)
                return true;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

QString fromJsonString(const rapidjson::Value& v)
{
    return QString::fromUtf8(v.GetString(), qsizetype(v.GetStringLength()));
}

QString numberText(const rapidjson::Value& v)
{
    // Numbers outside the int64 range and fractions go through double with 15 significant digits.
    if (v.IsInt64())
        return QString::number(v.GetInt64());
    QString text = QString::number(v.GetDouble(), 'g', 15);
    // With a comma as decimal point, 1.5 becomes "1,5".
    return text.replace(u'.', QLocale().decimalPoint());
}

Exception invalidCast(const QString& what)
{
    return Exception(QStringLiteral("Invalid class typecast: %1").arg(what));
}

template <typename Writable>
QByteArray writeCompact(const Writable& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

// One pass over s, replacing each occurrence of a key by its value; earlier pairs win.
QString replaceInOnePass(const QString& s, const std::initializer_list<std::pair<QString, QString>>& pairs)
{
    // Replaced text is not scanned again, so a swap undoes nothing: with "," as decimal point and
    // "." as group separator, JSONToStrNum turns "1,234.5" into "1.234,5".
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        bool replaced = false;
        for (const auto& [from, to] : pairs) {
            // An empty key is skipped, since it would match without advancing.
            if (!from.isEmpty() && QStringView(s).mid(i).startsWith(from)) {
                out += to;
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += s[i++];
    }
    return out;
}

} // namespace

// A view with no value answers false to every kind test.
bool TJSONValue::IsObject() const { return FValue && FValue->IsObject(); }
bool TJSONValue::IsArray() const { return FValue && FValue->IsArray(); }
bool TJSONValue::IsString() const { return FValue && FValue->IsString(); }
bool TJSONValue::IsNumber() const { return FValue && FValue->IsNumber(); }
bool TJSONValue::IsBool() const { return FValue && FValue->IsBool(); }
bool TJSONValue::IsNull() const { return FValue && FValue->IsNull(); }

QString TJSONValue::Value() const
{
    if (!FValue)
        return {};
    switch (FValue->GetType()) {
    case rapidjson::kStringType: return fromJsonString(*FValue);
    case rapidjson::kNumberType: return numberText(*FValue);
    case rapidjson::kTrueType: return QStringLiteral("true");
    case rapidjson::kFalseType: return QStringLiteral("false");
    case rapidjson::kNullType: return QStringLiteral("null");
    default: return {};
    }
}

TJSONValue TJSONValue::Member(const QString& Name) const
{
    if (!IsObject())
        return {};
    const QByteArray name = Name.toUtf8();
    // Linear scan comparing UTF-8 bytes with their length, so names containing NUL characters
    // compare whole.
    for (auto it = FValue->MemberBegin(); it != FValue->MemberEnd(); ++it) {
        const rapidjson::Value& key = it->name;
        if (key.GetStringLength() == rapidjson::SizeType(name.size()) &&
            std::memcmp(key.GetString(), name.constData(), size_t(name.size())) == 0)
            return TJSONValue(&it->value);
    }
    return {};
}

int TJSONValue::MemberCount() const
{
    return IsObject() ? int(FValue->MemberCount()) : 0;
}

QString TJSONValue::MemberName(int Index) const
{
    // MemberCount is 0 for non-objects, so this bounds check also covers the kind check.
    if (Index < 0 || Index >= MemberCount())
        return {};
    return fromJsonString((FValue->MemberBegin() + Index)->name);
}

TJSONValue TJSONValue::MemberValue(int Index) const
{
    if (Index < 0 || Index >= MemberCount())
        return {};
    return TJSONValue(&(FValue->MemberBegin() + Index)->value);
}

QByteArray TJSONValue::ToJSON() const
{
    return FValue ? writeCompact(*FValue) : QByteArray();
}

// Private: only ParseObject creates documents.
TJSONDocument::TJSONDocument() : FDocument(std::make_unique<rapidjson::Document>()) {}

TJSONDocument::~TJSONDocument() = default;

std::unique_ptr<TJSONDocument> TJSONDocument::ParseObject(const QByteArray& Utf8)
{
    if (tooDeep(Utf8))
        return nullptr;
    std::unique_ptr<TJSONDocument> document(new TJSONDocument);
    // Full-precision number parsing of RapidJSON 1.1 has undefined behaviour on some
    // inputs; the normal one is within a few units of the last place, far below the
    // 15 digits a number is rendered with.
    constexpr unsigned flags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
    // The iterative flag makes the parser use its own stack instead of recursion; invalid UTF-8 is
    // a parse error.
    document->FDocument->Parse<flags>(Utf8.constData(), size_t(Utf8.size()));
    if (document->FDocument->HasParseError())
        return nullptr;
    // A valid array or scalar top value raises Exception rather than returning nothing.
    if (!document->FDocument->IsObject())
        throw invalidCast(QStringLiteral("the JSON value is not an object"));
    return document;
}

TJSONValue TJSONDocument::Root() const
{
    return TJSONValue(FDocument.get());
}

QString TCloudJson::GetJSONProp(const TJSONValue& O, const QString& ID)
{
    return O.Member(ID).Value();
}

QString TCloudJson::GetJSONProp(const QString& JSON, const QString& ID)
{
    // UTF-8 rather than ASCII: reading non-ASCII characters as "?" would corrupt values.
    try {
        // Every failure, a non-object top value included, becomes an empty result.
        const TJSONObjectPtr object = TJSONDocument::ParseObject(JSON.toUtf8());
        return object ? GetJSONProp(*object, ID) : QString();
    } catch (const Exception&) {
        return {};
    }
}

TJSONValue TCloudJson::GetJSONValue(const TJSONValue& O, const QString& ID)
{
    return O.Member(ID);
}

int32_t TCloudJson::GetJSONInt(const TJSONValue& O, const QString& ID)
{
    const TJSONValue v = O.Member(ID);
    if (!v.IsNumber())
        return 0;
    const QString text = v.Value();
    int32_t value = 0;
    // A fractional or out-of-range number such as 1.5 or 3000000000 fails here and raises
    // Exception.
    if (!TryStrToInt(text, value))
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

int64_t TCloudJson::GetJSONInt64(const TJSONValue& O, const QString& ID)
{
    const TJSONValue v = O.Member(ID);
    if (!v)
        return 0;
    if (!v.IsNumber())
        throw invalidCast(QStringLiteral("the JSON member \"%1\" is not a number").arg(ID));
    const QString text = v.Value();
    bool ok = false;
    // QString::toLongLong ignores the locale and accepts only plain integer text, so fractions and
    // exponent forms such as "1e+20" raise Exception.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

double TCloudJson::GetJSONDouble(const TJSONValue& O, const QString& ID)
{
    const TJSONValue v = O.Member(ID);
    // Never raises; integers are returned as doubles.
    return v.IsNumber() ? v.Raw()->GetDouble() : 0.0;
}

QString TCloudJson::JSONToStrNum(const QString& s)
{
    const QLocale locale;
    return replaceInOnePass(s, {{QStringLiteral("."), locale.decimalPoint()},
                                {QStringLiteral(","), locale.groupSeparator()}});
}

QString TCloudJson::StrNumToJSON(const QString& s)
{
    // An empty text becomes the JSON literal null.
    if (s.isEmpty())
        return QStringLiteral("null");
    const QLocale locale;
    return replaceInOnePass(s, {{locale.decimalPoint(), QStringLiteral(".")},
                                {locale.groupSeparator(), QStringLiteral(",")}});
}

TJSONObjectPtr TCloudJson::ParseJSONObject(const QByteArray& Body)
{
    // Invalid UTF-8 turns into replacement characters before parsing, and a raw tab or line break
    // inside a string, which JSON does not allow, is dropped rather than refused.
    QString text = StripLineBreaks(QString::fromUtf8(Body));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return TJSONDocument::ParseObject(text.toUtf8());
}

QString TCloudJson::GetMimeType(const QString& FileName) const
{
    // lastIndexOf gives -1 when absent, so a name with no separator or dot never passes the test
    // below.
    const qsizetype folderEnd = std::max({FileName.lastIndexOf(u'\\'), FileName.lastIndexOf(u':'),
                                          FileName.lastIndexOf(u'/')});
    const qsizetype dot = FileName.lastIndexOf(u'.');
    // A dot inside a folder name does not count: "C:\dir.v2\readme" gives
    // application/octet-stream.
    if (dot > folderEnd) {
        // Only the extension decides: "a.tar.gz" is a gzip file, whatever else the name says.
        const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(u'x' + FileName.mid(dot));
        if (!types.isEmpty())
            return types.first().name();
    }
    return QStringLiteral("application/octet-stream");
}

QString GetJSONPropIfPresent(const TJSONValue& O, const QString& Name)
{
    if (!O.IsObject())
        return {};
    const QByteArray name = Name.toUtf8();
    // StringRef does not copy, so name must stay alive while key is used.
    const rapidjson::Value key(rapidjson::StringRef(name.constData(), rapidjson::SizeType(name.size())));
    // Looks for the quoted, escaped name followed by a colon in the whole compact text, nested
    // objects included; when the name appears only deeper, the lookup below still gives empty.
    if (!O.ToJSON().contains(writeCompact(key) + ':'))
        return {};
    return TCloudJson::GetJSONProp(O, Name);
}

int JSONArrayCount(const TJSONValue& A)
{
    return A.IsArray() ? int(A.Raw()->Size()) : 0;
}

TJSONValue JSONArrayItem(const TJSONValue& A, int Index)
{
    // JSONArrayCount is 0 for non-arrays, so this check also covers the kind check.
    if (Index < 0 || Index >= JSONArrayCount(A))
        return {};
    return TJSONValue(&(*A.Raw())[rapidjson::SizeType(Index)]);
}

void AddHeader(TCoreCloudHeaders& Headers, const QString& Name, const QString& Value)
{
    Headers.append({Name, Value});
}

QString StripLineBreaks(const QString& s)
{
    QString out = s;
    // Removed everywhere in the text, including inside JSON strings.
    out.remove(u'\t');
    out.remove(u'\n');
    out.remove(u'\r');
    return out;
}
