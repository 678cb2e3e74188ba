#pragma once

class TDuvDropBox;

// Gives the main window's Dropbox component the settings the window stores
// for it, beyond those the controller sets itself (callback, token store, events).
void ApplyDropBoxSettings(TDuvDropBox& DuvDropBox1);
