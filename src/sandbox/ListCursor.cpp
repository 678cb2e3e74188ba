/*
 * Turns a ListCursor into text and back: the four fields are joined by NUL bytes and written as
 * lowercase hex after the "AAH" prefix.
 */
#include "ListCursor.h"

#include <sstream>

namespace {
const char Hex[] = "0123456789abcdef";
const std::string Prefix = "AAH";
}

std::string ListCursor::encode() const
{
    // NUL separates the fields: no path can hold it.
    std::string plain = folderKey + '\0' + (recursive ? "1" : "0") + '\0' + std::to_string(limit) + '\0' + afterKey;
    // Example: folderKey "/a", not recursive, limit 5 and an empty afterKey give
    // "AAH2f610030003500".
    std::string text = Prefix;
    for (unsigned char c : plain) {
        text += Hex[c >> 4];
        text += Hex[c & 15];
    }
    return text;
}

std::optional<ListCursor> ListCursor::decode(const std::string& text)
{
    // Text with another prefix, an odd number of hex digits, or any character outside lowercase
    // 0-9a-f is refused.
    if (text.compare(0, Prefix.size(), Prefix) != 0 || (text.size() - Prefix.size()) % 2 != 0)
        return std::nullopt;
    std::string plain;
    for (std::size_t i = Prefix.size(); i < text.size(); i += 2) {
        auto high = std::string(Hex).find(text[i]);
        auto low = std::string(Hex).find(text[i + 1]);
        if (high == std::string::npos || low == std::string::npos)
            return std::nullopt;
        plain += char(high * 16 + low);
    }
    std::istringstream in(plain);
    ListCursor cursor;
    std::string recursive, limit;
    if (!std::getline(in, cursor.folderKey, '\0') || !std::getline(in, recursive, '\0')
        || !std::getline(in, limit, '\0'))
        return std::nullopt;
    // The last field may be missing, which leaves afterKey empty. Any recursive text other than
    // "1" reads as false, and a non-numeric limit is refused by stoul.
    std::getline(in, cursor.afterKey, '\0');
    cursor.recursive = recursive == "1";
    try {
        cursor.limit = std::stoul(limit);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return cursor;
}
