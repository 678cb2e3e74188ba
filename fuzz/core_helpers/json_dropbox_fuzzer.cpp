/*
 * Parses the input as a JSON object and reads it the way a listing reply is read. For each entry
 * it reads the tag, path, id, size and modification date. It then reads the cursor, the more-flag
 * and any error tag, first at the top level and again inside a metadata object. Last, it reads
 * every top-level member once as text and once as an integer. Exceptions from wrong types are
 * caught per field, so one bad field does not stop the rest from being read.
 */
#include "cloud/core/CloudDates.h"
#include "cloud/core/CloudJson.h"
#include "platform/Exception.h"

#include "FuzzInput.h"

namespace {

// Reads a listing the way the Dropbox client reads one: entries, their tags, sizes and dates.
void readListing(const TJSONValue& listing)
{
    const TJSONValue entries = TCloudJson::GetJSONValue(listing, "entries");
    for (int i = 0; i < JSONArrayCount(entries); ++i) {
        const TJSONValue entry = JSONArrayItem(entries, i);
        TCloudJson::GetJSONProp(entry, ".tag");
        TCloudJson::GetJSONProp(entry, "path_display");
        TCloudJson::GetJSONProp(entry, "id");
        try {
            TCloudJson::GetJSONInt64(entry, "size");
        } catch (const Exception&) {
        }
        const QString modified = TCloudJson::GetJSONProp(entry, "server_modified");
        if (!modified.isEmpty()) {
            try {
                TCloudDates::IsoToDateTime(modified);
            } catch (const Exception&) {
            }
        }
        entry.ToJSON();
    }
    TCloudJson::GetJSONProp(listing, "cursor");
    TCloudJson::GetJSONProp(listing, "has_more");
    const TJSONValue error = TCloudJson::GetJSONValue(listing, "error");
    if (error.IsObject())
        TCloudJson::GetJSONProp(error, ".tag");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const TJSONObjectPtr object = TCloudJson::ParseJSONObject(fuzzBytes(data, size));
        // A null pointer means the bytes held no JSON object, so there is nothing more to read.
        if (!object)
            return 0;
        readListing(*object);
        const TJSONValue metadata = TCloudJson::GetJSONValue(*object, "metadata");
        if (metadata.IsObject())
            readListing(metadata);
        for (int i = 0; i < object->Root().MemberCount(); ++i) {
            const QString name = object->Root().MemberName(i);
            GetJSONPropIfPresent(*object, name);
            try {
                TCloudJson::GetJSONInt(*object, name);
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
    return 0;
}
