/*
 * Feeds one input, read as UTF-8 text, to each date reader of TCloudDates and writes every
 * accepted value back out, so both parsing and formatting run on it. A thrown Exception means the
 * input was rejected; anything else that escapes is a finding.
 */
#include "cloud/core/CloudDates.h"
#include "platform/Exception.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A zone with daylight time, so that the skipped and repeated hours are reached.
    qputenv("TZ", "Europe/Madrid");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzzText(data, size);
    // Unary plus turns each capture-less lambda into a plain function pointer, which gives the
    // braced list a single element type.
    const auto readers = {
        +[](const QString& s) { return TCloudDates::IsoToDateTime(s); },
        +[](const QString& s) { return TCloudDates::IsoToDateTime(s, true); },
        +[](const QString& s) { return TCloudDates::IsoToDateTime(s, false); },
    };
    for (auto read : readers) {
        try {
            const TDateTime value = read(text);
            TCloudDates::DateTimeToIso(value);
            TCloudDates::DateTimeToMSec(value);
        } catch (const Exception&) {
        }
    }
    try {
        TCloudDates::DateTimeToIsoDelimited(TCloudDates::IsoToDate(text));
    } catch (const Exception&) {
    }
    try {
        TCloudDates::EpochToTime(text);
    } catch (const Exception&) {
    }
    return 0;
}
