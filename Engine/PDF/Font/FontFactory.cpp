// CDPKFont::Load: a font dictionary to the font of its Subtype. It stands
// apart from the base so that the kinds of font, which each build on the
// base, sit below the one place that knows them all.
#include "Engine/PDF/Font/Font.h"

#include <new>

#include "Engine/PDF/Font/CIDFont.h"
#include "Engine/PDF/Font/SimpleFont.h"
#include "Engine/PDF/Font/Type3Font.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/Render/Font/FontCache.h"

CDPKFont* CDPKFont::Load(CDPKParser* document, const char* resourceName, CDPKFontProgramMap* programs, int metricsOnly,
                         const CDPKValue& fontValue, const CDPKValue& fontDict)
{
    CDPKValue baseFont;
    DPKFontDictGet(baseFont, fontDict, DPKNames::BaseFont);
    const char* base = baseFont.IsName() && baseFont.GetName() != nullptr ? baseFont.GetName() : "";
    CFontCache* cache = document != nullptr ? document->GetFontCache() : nullptr;
    const int fontId = cache != nullptr ? cache->NextFontId() : 0;

    CDPKValue subtype;
    DPKFontDictGet(subtype, fontDict, DPKNames::Subtype);
    try {
        if (DPKIsNameValue(subtype, "Type0"))
            return new CDPKCIDFont(document, resourceName, programs, metricsOnly, fontValue, base, fontId, fontDict);
        DPKFontKind kind = kDPKFontOther;
        if (DPKIsNameValue(subtype, "Type1") || DPKIsNameValue(subtype, "MMType1"))
            kind = kDPKFontType1;
        else if (DPKIsNameValue(subtype, "Type1C"))
            kind = kDPKFontType1C;
        else if (DPKIsNameValue(subtype, "Type3"))
            return new CDPKType3Font(document, resourceName, programs, metricsOnly, fontValue, base, fontId, fontDict);
        else if (DPKIsNameValue(subtype, "TrueType"))
            kind = kDPKFontTrueType;
        return new CDPKSimpleFont(document, resourceName, programs, metricsOnly, fontValue, base, fontId, kind,
                                  fontDict);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
