/*
 * Turns failure codes into D-Bus error names, by table lookup with a hex fallback.
 */
#include "app/ErrorNames.h"

#include "app/TypeLibrary.h"

QString errorNameFor(int32_t hresult)
{
    static const struct { uint32_t code; const char* name; } known[] = {
        {0x8000FFFFu, "E_UNEXPECTED"},          {0x80004001u, "E_NOTIMPL"},
        {0x80004005u, "E_FAIL"},                {0x80070005u, "E_ACCESSDENIED"},
        {0x8007000Eu, "E_OUTOFMEMORY"},         {0x80070057u, "E_INVALIDARG"},
        {0x80020003u, "DISP_E_MEMBERNOTFOUND"}, {0x80020005u, "DISP_E_TYPEMISMATCH"},
        {0x80020006u, "DISP_E_UNKNOWNNAME"},    {0x8002000Eu, "DISP_E_BADPARAMCOUNT"},
    };
    const QString prefix = QLatin1String(TypeLibrary::ErrorPrefix);
    // Codes are compared as unsigned so the table can keep the usual hex literals. A code not in
    // the table falls through to the hex form below.
    for (const auto& k : known)
        if (k.code == uint32_t(hresult))
            return prefix + QLatin1String(k.name);
    // The hex is uppercase and padded to eight digits, so 0x8001 gives HRESULT_0x00008001 after
    // the prefix.
    return prefix + QStringLiteral("HRESULT_0x")
        + QString::number(uint32_t(hresult), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}
