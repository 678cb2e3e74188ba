#pragma once

#include "platform/IAuthWindow.h"

#include <memory>

// The browser module, loaded on first use and kept for the life of the process
// (the engine cannot be unloaded once it has run).
namespace authwindowmodule {

// A new sign-in window; throws Exception when the module cannot be loaded.
std::unique_ptr<IAuthWindow> createWindow();

} // namespace authwindowmodule
