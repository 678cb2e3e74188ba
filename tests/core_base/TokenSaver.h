#pragma once

// The concurrent-saver test starts copies of the test program that each save
// one token set over and over into the same store.
inline constexpr const char* kTokenSaverSwitch = "--token-saver";

// Arguments: switch, location (ini|registry|database), key or database file,
// section or record, token text, rounds.
int runTokenSaver(int argc, char** argv);
