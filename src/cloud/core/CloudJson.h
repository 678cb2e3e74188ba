#pragma once

#include "cloud/core/CloudTypes.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <rapidjson/fwd.h>

#include <cstdint>
#include <memory>

// A read-only view of one JSON value inside a TJSONDocument; it lives as long
// as that document. A default view is "nothing" (no value).
class TJSONValue {
public:
    TJSONValue() = default;
    explicit TJSONValue(const rapidjson::Value* Value) : FValue(Value) {}

    bool Assigned() const { return FValue != nullptr; }
    explicit operator bool() const { return Assigned(); }
    bool IsObject() const;
    bool IsArray() const;
    bool IsString() const;
    bool IsNumber() const;
    bool IsBool() const;
    bool IsNull() const;

    // The value's text: the unescaped string, the number's decimal rendering,
    // "true", "false", "null", or empty for objects, arrays and nothing.
    QString Value() const;
    // The member of that name, the first in document order; nothing when absent
    // or when this is not an object.
    TJSONValue Member(const QString& Name) const;
    // Members of an object in document order (0 and nothing for other kinds).
    int MemberCount() const;
    QString MemberName(int Index) const;
    TJSONValue MemberValue(int Index) const;
    // Compact JSON text of the value (UTF-8).
    QByteArray ToJSON() const;

    const rapidjson::Value* Raw() const { return FValue; }

private:
    const rapidjson::Value* FValue = nullptr;
};

// A parsed JSON document whose top value is an object; owned by whoever parsed it.
class TJSONDocument {
public:
    ~TJSONDocument();
    // Nothing for text that is not valid JSON; an Exception ("Invalid class
    // typecast") for valid JSON whose top value is not an object.
    static std::unique_ptr<TJSONDocument> ParseObject(const QByteArray& Utf8);
    TJSONValue Root() const;
    operator TJSONValue() const { return Root(); }

private:
    TJSONDocument();
    std::unique_ptr<rapidjson::Document> FDocument;
};
using TJSONObjectPtr = std::unique_ptr<TJSONDocument>;

// JSON access helpers and the MIME type of a local file.
class TCloudJson {
public:
    static QString GetJSONProp(const TJSONValue& O, const QString& ID);
    static QString GetJSONProp(const QString& JSON, const QString& ID);
    static TJSONValue GetJSONValue(const TJSONValue& O, const QString& ID);
    // Missing members and non-numbers give 0; a number that is not a 32-bit
    // integer raises Exception.
    static int32_t GetJSONInt(const TJSONValue& O, const QString& ID);
    // A missing member gives 0; a member that is not an integer number raises Exception.
    static int64_t GetJSONInt64(const TJSONValue& O, const QString& ID);
    static double GetJSONDouble(const TJSONValue& O, const QString& ID);
    static QString JSONToStrNum(const QString& s);
    static QString StrNumToJSON(const QString& s);
    // The parse step of GetJSONObject(URL): the fetched body read as UTF-8 lines,
    // stripped of TAB, CR and LF, parsed as one object (see TJSONDocument::ParseObject).
    static TJSONObjectPtr ParseJSONObject(const QByteArray& Body);
    // Extension-only lookup in the shared MIME database; "application/octet-stream" when unknown.
    QString GetMimeType(const QString& FileName) const;
};

QString GetJSONPropIfPresent(const TJSONValue& O, const QString& Name);
int JSONArrayCount(const TJSONValue& A);
TJSONValue JSONArrayItem(const TJSONValue& A, int Index);
void AddHeader(TCoreCloudHeaders& Headers, const QString& Name, const QString& Value);
QString StripLineBreaks(const QString& s);
