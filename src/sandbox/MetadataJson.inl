#pragma once

#include "PathText.h"

namespace MetadataJson {

template <typename W>
void writeString(W& w, const char* key, const std::string& value)
{
    w.Key(key);
    w.String(value.data(), rapidjson::SizeType(value.size()));
}

template <typename W>
void writeMembers(W& w, const StoreEntry& e, bool withTag)
{
    if (withTag)
        writeString(w, ".tag", e.isFolder ? "folder" : "file");
    writeString(w, "name", PathText::nameOf(e.display));
    writeString(w, "path_lower", PathText::fold(e.display));
    writeString(w, "path_display", e.display);
    writeString(w, "id", e.id);
    if (e.isFolder)
        return;
    writeString(w, "client_modified", isoTime(e.clientModified));
    writeString(w, "server_modified", isoTime(e.serverModified));
    writeString(w, "rev", e.rev);
    w.Key("size");
    w.Uint64(e.size);
    w.Key("is_downloadable");
    w.Bool(true);
    writeString(w, "content_hash", e.contentHash);
}

} // namespace MetadataJson
