// A document double for font tests: PDF values, a font-program map, stream
// data served from memory, the engine started over the build's resources,
// and fonts loaded from dictionaries. Optionally a font cache over a
// registry, to see what fonts register.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Font/Font.h"
#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfEngineScope.h"
#include "support/pdf/PdfValueBuilder.h"

// One glyph's decoding.
struct MappedCode {
    int used = -1;
    uint32_t code = 0;
    std::vector<uint32_t> unicode;
    double advance = -1, w1y = -1, vx = -1, vy = -1;
    std::string glyphName;
    uint32_t glyphIndex = 0xFFFFFFFF;
};

inline MappedCode MapBytes(CDPKFont& font, const std::vector<uint8_t>& bytes)
{
    MappedCode m;
    uint32_t unicode[8] = {};
    int count = -1;
    m.used = font.MapCode(bytes.data(), int(bytes.size()), &m.code, unicode, 8, &count, &m.advance, &m.w1y, &m.vx,
                          &m.vy, &m.glyphName, &m.glyphIndex);
    if (count > 0)
        m.unicode.assign(unicode, unicode + count);
    return m;
}

class FontTestBase : public ::testing::Test {
protected:
    // Holds one reference; released when the test ends.
    CDPKFont* Load(const CDPKValue& dict, const char* resourceName = "F1", int metricsOnly = 0)
    {
        return Keep(CDPKFont::Load(&doc, resourceName, &programs, metricsOnly, dict, dict));
    }
    // Loads the dictionary stored as object number.
    CDPKFont* LoadRef(int number, const char* resourceName = "F1")
    {
        CDPKValue dict;
        doc.LoadObject(dict, number, 0);
        return Keep(CDPKFont::Load(&doc, resourceName, &programs, 0, PdfRef(number, 0), dict));
    }
    CDPKFont* Keep(CDPKFont* font)
    {
        EXPECT_NE(font, nullptr);
        if (font != nullptr) {
            EXPECT_EQ(font->GetRefCount(), 0);
            font->AddRef();
            m_fonts.emplace_back(font);
        }
        return font;
    }
    // A font cache over a registry that knows no fonts yet.
    void UseFontCache()
    {
        cache = std::make_unique<CFontCache>();
        cache->SetRegistry(&registry);
        cache->InitFreeType();
        doc.fontCache = cache.get();
    }
    CDPKValue Name(const char* text) { return doc.NameValue(text); }
    CDPKValue Stream(std::initializer_list<std::pair<const char*, CDPKValue>> entries, const std::string& data)
    {
        return PdfStreamOf(doc.Dict(entries), data);
    }
    CDPKValue Stream(std::initializer_list<std::pair<const char*, CDPKValue>> entries, const std::vector<uint8_t>& data)
    {
        return PdfStreamOf(doc.Dict(entries), data);
    }

    void TearDown() override
    {
        m_fonts.clear();
        programs.Clear();
        doc.Clear();
        if (cache != nullptr) {
            EXPECT_EQ(cache->ReleaseFaces(), 0);
        }
    }

    PdfEngineScope engine{ORVIA_PDF_RESOURCE_ROOT};
    PdfStreamAccessScope access;
    CPdfDocumentDouble doc;
    CDPKFontProgramMap programs;
    CFontRegistry registry;
    std::unique_ptr<CFontCache> cache;

private:
    struct Releaser {
        void operator()(CDPKFont* font) const { font->Release(); }
    };
    std::vector<std::unique_ptr<CDPKFont, Releaser>> m_fonts;
};
