/*
 * Folds, splits, checks and numbers the slash-separated path texts that the rest of the sandbox
 * uses as lookup keys. fold walks the UTF-8 text with the local decode and encode helpers. It
 * lowers ASCII letters directly and other code points through std::towlower, and copies bytes that
 * form no sequence untouched. parentOf and nameOf split at the last slash, isWellFormed checks an
 * absolute path one component at a time, and numbered builds the "name (N)" variant.
 */
#include "PathText.h"

#include <cwctype>

namespace {

// Decodes one UTF-8 sequence; invalid bytes pass through as themselves so that
// folding never loses or merges distinct raw names.
char32_t decode(const std::string& text, std::size_t& i)
{
    unsigned char c = text[i];
    // The lead byte fixes how many continuation bytes follow: 0xC3 gives 1, 0xE2 gives 2, 0xF0
    // gives 3. ASCII and stray continuation bytes (0x80 to 0xBF) give 0 and are returned alone.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra >= text.size()) {
        ++i;
        return c;
    }
    // Keeps the payload bits of the lead byte: for extra 1 the mask is 0x1F, so 0xC3 0xA9 yields
    // (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char next = text[i + k];
        if ((next & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    i += extra + 1;
    return cp;
}

void encode(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

namespace PathText {

std::string fold(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    std::size_t i = 0;
    while (i < path.size()) {
        unsigned char c = path[i];
        if (c < 0x80) {
            out += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
            ++i;
            continue;
        }
        std::size_t start = i;
        char32_t cp = decode(path, i);
        // A one-byte step that returned the byte itself means decode rejected the sequence, so the
        // raw byte is copied instead of being re-encoded as a code point.
        if (i == start + 1 && cp == c) {
            out += char(c);
            continue;
        }
        encode(char32_t(std::towlower(wint_t(cp))), out);
    }
    return out;
}

std::string parentOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isWellFormed(const std::string& path)
{
    if (path.size() < 2 || path[0] != '/' || path.back() == '/')
        return false;
    std::size_t start = 1;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string numbered(const std::string& name, int number, bool isFolder)
{
    std::string suffix = " (" + std::to_string(number) + ")";
    auto dot = name.rfind('.');
    if (isFolder || dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

} // namespace PathText
