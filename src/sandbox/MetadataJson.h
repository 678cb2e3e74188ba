#pragma once

#include "StoreEntry.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <string>

// Writers of the service's JSON shapes for the sandbox's entries.
namespace MetadataJson {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;
// Header values must stay ASCII: every other character is written as \uXXXX.
using AsciiWriter = rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::ASCII<>>;

// "2015-05-12T15:50:38Z"
std::string isoTime(std::int64_t seconds);

// The members of a file or folder metadata object, without the braces, so that
// callers can add members of their own (shared links, for one).
template <typename W>
void writeMembers(W& w, const StoreEntry& e, bool withTag = true);

template <typename W>
void writeObject(W& w, const StoreEntry& e)
{
    w.StartObject();
    writeMembers(w, e);
    w.EndObject();
}

std::string text(const StoreEntry& e);
std::string asciiText(const StoreEntry& e);

} // namespace MetadataJson

#include "MetadataJson.inl"
