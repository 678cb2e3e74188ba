#pragma once

#include <string>

// Path texts as the service compares them: case-insensitive, "/" separated,
// the root being the empty text.
namespace PathText {

// Lower-case form used as the key of every lookup (UTF-8 in, UTF-8 out).
std::string fold(const std::string& path);

// "/A/b.txt" -> "/A"; "/b.txt" -> "" (the root).
std::string parentOf(const std::string& path);

// "/A/b.txt" -> "b.txt".
std::string nameOf(const std::string& path);

// True when the text is a well-formed absolute path: begins with "/", no empty
// component, no trailing "/", no "." or ".." component.
bool isWellFormed(const std::string& path);

// "report.txt" + 2 -> "report (2).txt"; "Docs" + 1 -> "Docs (1)".
std::string numbered(const std::string& name, int number, bool isFolder);

} // namespace PathText
