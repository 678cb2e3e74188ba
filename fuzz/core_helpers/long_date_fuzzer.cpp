/*
 * Parses the input text as a long date and formats the result as ISO; a thrown Exception means
 * rejection.
 */
#include "cloud/core/CloudDates.h"
#include "platform/Exception.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        TCloudDates::DateTimeToIso(TCloudDates::LongDateStrToDateTime(fuzzText(data, size)));
    } catch (const Exception&) {
    }
    return 0;
}
