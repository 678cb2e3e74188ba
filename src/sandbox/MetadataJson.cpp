/*
 * Formats second counts as UTC ISO 8601 times and renders one store entry as a complete metadata
 * JSON object. The output is plain UTF-8 or, for header values, has every non-ASCII character
 * escaped.
 */
#include "MetadataJson.h"

#include <ctime>

namespace MetadataJson {

std::string isoTime(std::int64_t seconds)
{
    std::time_t t = std::time_t(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string text(const StoreEntry& e)
{
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    writeObject(w, e);
    return buffer.GetString();
}

std::string asciiText(const StoreEntry& e)
{
    rapidjson::StringBuffer buffer;
    AsciiWriter w(buffer);
    writeObject(w, e);
    return buffer.GetString();
}

} // namespace MetadataJson
