/*
 * The first two bytes form a little-endian key for the rest of the input. Unscrambling must never
 * lengthen the text, and scrambling followed by unscrambling must give the text back.
 */
#include "cloud/core/CloudText.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const auto key = uint16_t(data[0] | data[1] << 8);
    const QByteArray text = fuzzBytes(data + 2, size - 2);
    const QByteArray plain = UnscrambleText(text, key);
    FUZZ_CHECK(plain.size() <= text.size());
    FUZZ_CHECK(UnscrambleText(ScrambleText(text, key), key) == text);
    return 0;
}
