/*
 * Runs the JSON readers on input shaped like token, file-list and profile replies. It first
 * searches the raw text for token fields without parsing. It then parses the text as an object and
 * reads the items, labels, parents and profile fields. A file size arrives as text and is
 * converted to a 64-bit integer. Only Exception is caught, and one thrown anywhere in the parsed
 * part ends that input.
 */
#include "cloud/core/CloudJson.h"
#include "cloud/core/CloudText.h"
#include "platform/Exception.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Token replies are read straight from their text.
    const QString text = fuzzText(data, size);
    TCloudJson::GetJSONProp(text, "access_token");
    TCloudJson::GetJSONProp(text, "expires_in");

    try {
        const TJSONObjectPtr object = TJSONDocument::ParseObject(fuzzBytes(data, size));
        if (!object)
            return 0;
        // A file list: items with titles, sizes as texts, labels and parents.
        const TJSONValue items = TCloudJson::GetJSONValue(*object, "items");
        for (int i = 0; i < JSONArrayCount(items); ++i) {
            const TJSONValue item = JSONArrayItem(items, i);
            TCloudJson::GetJSONProp(item, "title");
            TCloudText::StrToInt64T(TCloudJson::GetJSONProp(item, "fileSize"));
            const TJSONValue labels = TCloudJson::GetJSONValue(item, "labels");
            if (labels.IsObject())
                TCloudJson::GetJSONProp(labels, "trashed");
            const TJSONValue parents = TCloudJson::GetJSONValue(item, "parents");
            for (int p = 0; p < JSONArrayCount(parents); ++p)
                TCloudJson::GetJSONProp(JSONArrayItem(parents, p), "id");
        }
        // A profile: fields read only when present.
        for (const char* name : {"displayName", "name", "user", "quotaBytesTotal", "kind"})
            GetJSONPropIfPresent(*object, name);
        // quotaBytesUsed is read both as a double and as text passed through JSONToStrNum, so the
        // number path and the text path see the same value.
        TCloudJson::GetJSONDouble(*object, "quotaBytesUsed");
        TCloudJson::JSONToStrNum(TCloudJson::GetJSONProp(*object, "quotaBytesUsed"));
    } catch (const Exception&) {
    }
    return 0;
}
