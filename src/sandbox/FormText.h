#pragma once

#include <map>
#include <string>

// application/x-www-form-urlencoded texts, read and written.
namespace FormText {

std::string decode(const std::string& text); // "%41+b" -> "A b"
std::string encode(const std::string& text);
// Adds the name=value pairs of text to fields; the first of two equal names wins.
void parseInto(const std::string& text, std::multimap<std::string, std::string>& fields);
std::string escapeHtml(const std::string& text);

} // namespace FormText
