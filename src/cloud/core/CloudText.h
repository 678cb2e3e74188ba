#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// Text and URL encoding helpers of every cloud component. Text is UTF-16
// (QString); byte strings (QByteArray) carry UTF-8 output, request bodies and
// the scrambled token form. None of them raises on bad text.
class TCloudText {
public:
    static QString URLEncode(const QString& Url);
    static QString URLEncodeSlash(const QString& Url);
    static QString URLEncodeTilde(const QString& Url);
    static QString URLEncodeRFC3986(const QString& URL);
    static QString URLEncodeRFC2822(const QString& URL);
    static QByteArray HTTPEncode(const QByteArray& AStr);
    QString SpaceEncode(const QString& Url) const;
    static QString URLDecode(const QString& Url);
    static QString FormatRFC2822(const QString& AStr);
    static QString HTMLEncode(const QString& Text);
    static QString HTMLStrip(const QString& s);
    static QString JSONEscape(const QString& Text);
    QString ToUTF8Escaped(const QString& s) const;
    static QByteArray QENUTF8Encode(const QString& AString);
    // Code page numbers follow the Windows convention: 65001 is UTF-8, 0 the
    // system character set (UTF-8 here), 28591 Latin-1, 1252 Windows Western.
    static QByteArray QENUTF8Encode(const QByteArray& AString, int CodePage);
    static int32_t StrToIntT(const QString& s);
    static uint64_t StrToInt64T(const QString& s);
    static QString RemoveLeadingSlash(const QString& s);
    static QString RemoveTrailingSlash(const QString& s);
    static QString AddSlash(const QString& s);
    static QString AddBackSlash(const QString& s);
    QString RemovePortNumber(const QString& url) const;
};

// The value of a whole 32-bit integer text (leading spaces, optional sign,
// decimal digits or hexadecimal ones after "$", "x", "X", "0x", "0X"); false otherwise.
bool TryStrToInt(const QString& s, int32_t& Value);

// Keys of the token codec: values in the token store, and the TokensAsString text.
constexpr uint16_t kTokenStoreKey = 4821;
constexpr uint16_t kTokensAsStringKey = 3267;

// Fills List with the pieces of Text between separators, empty pieces
// included. A null list raises an assertion Exception and touches nothing.
void SplitByChar(QChar Separator, const QString& Text, QStringList* List);
// The part after the last "/" or "\", or the whole text.
QString LastPathSegment(const QString& Text);
// Folder and file name joined by one "/" (a trailing "/" or "\" of the folder is kept).
QString JoinLocalPath(const QString& Folder, const QString& FileName);
// Size of a local file in bytes, -1 when it cannot be read.
int64_t GetLocalFileSize(const QString& FileName);
// The user's documents folder without a trailing separator; empty when unknown.
QString GetDocumentsFolder();
uint16_t PackWord(uint8_t Low, uint8_t High);
uint32_t PackLong(uint16_t Low, uint16_t High);
// Keyed feedback cipher in a six-bit text form; defined for up to 65535 bytes.
QByteArray ScrambleText(const QByteArray& Text, uint16_t Key);
QByteArray UnscrambleText(const QByteArray& Text, uint16_t Key);
