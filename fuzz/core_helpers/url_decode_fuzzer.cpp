#include "cloud/core/CloudText.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TCloudText::URLDecode(fuzzText(data, size));
    TCloudText::URLDecode(fuzzUnits(data, size));

    // Every encoder's output decodes back to the text (UTF-8 input has no lone
    // surrogates; a zero character ends the decoded text, so none may be in it).
    const QString text = fuzzText(data, size);
    if (!text.contains(QChar(0))) {
        FUZZ_CHECK(TCloudText::URLDecode(TCloudText::URLEncode(text)) == text);
        FUZZ_CHECK(TCloudText::URLDecode(TCloudText::URLEncodeSlash(text)) == text);
    }
    TCloudText::HTTPEncode(fuzzBytes(data, size));
    TCloudText::HTMLEncode(fuzzUnits(data, size));
    TCloudText::HTMLStrip(text);
    TCloudText().ToUTF8Escaped(fuzzUnits(data, size));
    TCloudText::StrToIntT(text);
    TCloudText::StrToInt64T(text);
    return 0;
}
