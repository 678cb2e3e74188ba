#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The opaque list_folder cursor: where a listing stands, so that continuing it
// needs no state on the server and survives many clients at once.
struct ListCursor {
    std::string folderKey;
    bool recursive = false;
    std::size_t limit = 0;
    std::string afterKey;

    std::string encode() const;
    static std::optional<ListCursor> decode(const std::string& text);
};
