#pragma once

#include <QString>

#include <functional>

namespace shell {

// The user's documents folder without a trailing separator; empty when unknown.
QString documentsFolder();

// Shows the URL in the user's default browser. Nothing is reported back.
void openUrl(const QString& url);

// Replaces the browser (tests); an empty function restores the default.
void setOpenUrlHook(std::function<void(const QString&)> hook);

} // namespace shell
