#pragma once

#include <QString>

#include <cstdint>

// The D-Bus error name of a failure code: "OrvCloudStorage.Error." followed by
// the code's symbolic name (E_UNEXPECTED, E_ACCESSDENIED, ...) or, for a code
// without one, its hex form HRESULT_0x8XXXXXXX.
QString errorNameFor(int32_t hresult);
