#pragma once

#include "cloud/core/CloudTypes.h"

#include <QString>

#include <cstdint>

// Conversions between ISO 8601 texts, Unix times and the date-time value.
// Values carry no zone; each operation says whether it holds local or UTC
// wall-clock time. Texts that do not form a valid date or time raise Exception.
class TCloudDates {
public:
    static TDateTime IsoToDateTime(const QString& s);
    static TDateTime IsoToDateTime(const QString& s, bool IsUTC);
    static TDateTime IsoToDate(const QString& s);
    static TDateTime LongDateStrToDateTime(const QString& s);
    static TDateTime EpochToTime(const QString& s);
    static TDateTime MSecToTime(int64_t mSec);
    static QString DateTimeToIso(TDateTime dt);
    static QString DateTimeToIsoDelimited(TDateTime dt);
    static QString DateTimeToIsoDelimitedNoMS(TDateTime dt);
    static QString DateTimeToWL(TDateTime dt);
    static QString DateToWL(TDateTime d);
    static QString DateTimeToMSec(TDateTime dt);
    static TDateTime DateTimeToDaylightSavings(TDateTime dt);
};

// Date-time values from and to their calendar fields. Encoding raises Exception
// when the fields do not form a valid date and time (years 1 to 9999).
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second,
                         int MilliSecond);
void DecodeDateTime(TDateTime dt, int& Year, int& Month, int& Day, int& Hour, int& Minute,
                    int& Second, int& MilliSecond);
// The present local wall-clock time.
TDateTime Now();
