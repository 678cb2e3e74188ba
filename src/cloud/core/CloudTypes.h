#pragma once

#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>

class QObject;

// Enumerations of the component family; names and order are part of the
// stored form description, the ordinal is the position.
enum TCloudItemType : uint8_t { ciFile, ciFolder };
enum TPersistLocation : uint8_t { plIniFile, plRegistry, plDatabase };
enum TLogLevel : uint8_t { llBasic, llDetail };
enum TCloudLocale : uint8_t {
    lcDefault, lcEnglish, lcDutch, lcGerman, lcFrench, lcSpanish, lcItalian, lcPortuguese,
    lcGreek, lcDanish, lcRussian, lcRomanian, lcSwedish, lcFinnish, lcTurkish, lcJapanese
};

// Events are bound callbacks; Sender is the component that raises them.
using TNotifyEvent = std::function<void(QObject* Sender)>;
using TProgressEvent =
    std::function<void(QObject* Sender, const QString& FileName, int64_t Position, int64_t Total)>;

// Date-time value: days since 1899-12-30 00:00, the fraction being the time of day.
using TDateTime = double;

// One request header; a request sends its headers in array order.
struct TCoreCloudHeader {
    QString header;
    QString value;
};
using TCoreCloudHeaders = QVector<TCoreCloudHeader>;

// Verb and body framing of a request; only the upload forms use all of them.
enum THTTPCommand : uint8_t {
    hcPost, hcPut, hcPostMultiPart, hcPostMultiPartRelated, hcPutMultiPart, hcPutNoHeader, hcPutData, hcPatch
};
