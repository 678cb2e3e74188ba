#pragma once

#include <cstdint>

// Enumerations of the Dropbox components; names and order are part of the
// stored form description, the ordinal is the position.
enum TDropBoxMode : uint8_t { dmRoot, dmSandbox };
enum TDropBoxLanguage : uint8_t {
    dlDefault, dlEnglish, dlGerman, dlFrench, dlIndonesian, dlChinese, dlItalian,
    dlJapanese, dlPolish, dlRussian, dlPortuguese, dlSpanish, dlKorean
};
enum TDropBoxUploadMode : uint8_t { umAdd, umOverwrite };
