/*
 * Converts between plain text and form-urlencoded text, splits query or form strings into
 * name/value pairs, and escapes text for HTML.
 */
#include "FormText.h"

#include <cctype>
#include <sstream>

namespace FormText {

std::string decode(const std::string& text)
{
    std::string out;
    // A '%' not followed by two hex digits is kept as is: "%4" and "%zz" pass through unchanged,
    // while "%41" becomes "A".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit((unsigned char)text[i + 1])
                   && std::isxdigit((unsigned char)text[i + 2])) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string encode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Only letters, digits and "-._~" stay. Every other byte, space included, becomes
        // uppercase %XX, so " " gives "%20" rather than "+".
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void parseInto(const std::string& text, std::multimap<std::string, std::string>& fields)
{
    std::istringstream in(text);
    std::string pair;
    while (std::getline(in, pair, '&')) {
        // Empty pairs, such as the middle of "a=1&&b=2", are skipped, and a name without '=' gets
        // an empty value.
        if (pair.empty())
            continue;
        auto equals = pair.find('=');
        fields.emplace(decode(pair.substr(0, equals)),
                       equals == std::string::npos ? std::string() : decode(pair.substr(equals + 1)));
    }
}

std::string escapeHtml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace FormText
