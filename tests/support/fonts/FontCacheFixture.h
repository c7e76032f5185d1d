// A font cache over a registry of fonts written into a scratch folder, with
// helpers to build requests. Header-only: the test executables link the
// render library themselves.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"

class FontCacheFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cache = std::make_unique<CFontCache>();
        m_cache->SetRegistry(&m_registry);
        m_cache->InitFreeType();
    }
    void TearDown() override
    {
        if (m_cache) {
            EXPECT_EQ(m_cache->ReleaseFaces(), 0);
        }
    }

    // Writes the font into the scratch folder and returns its wide path.
    std::wstring WriteFont(const std::string& file, const std::string& bytes)
    {
        m_folder.WriteFile(file, bytes);
        return m_folder.WideJoin(file);
    }
    std::wstring WriteFont(const std::string& file, const std::vector<uint8_t>& bytes)
    {
        m_folder.WriteFile(file, bytes);
        return m_folder.WideJoin(file);
    }
    // Writes the font and registers it under the name.
    std::wstring RegisterFont(const wchar_t* name, const std::string& file, const std::vector<uint8_t>& bytes)
    {
        const std::wstring path = WriteFont(file, bytes);
        EXPECT_EQ(m_registry.RegisterFontFile(name, path.c_str()), 1);
        return path;
    }

    static GlyphFontRequest Font(const wchar_t* name, int id, double pixels = 20, bool embedded = false)
    {
        GlyphFontRequest f;
        f.fontName = name;
        f.fontId = id;
        f.embedded = embedded ? 1 : 0;
        f.sizeX = pixels;
        f.sizeY = pixels;
        return f;
    }
    static GlyphRequest Char(int unicode, int code = -1)
    {
        GlyphRequest g;
        g.unicode = unicode;
        g.code = code < 0 ? unicode : code;
        return g;
    }

    // The glyph's box in em units, or the default box when none was found.
    GlyphBox Box(const GlyphFontRequest& font, const GlyphRequest& glyph, int* found = nullptr)
    {
        GlyphBox box;
        const int result = m_cache->GetGlyphBox(font, glyph, &box);
        if (found != nullptr) {
            *found = result;
        }
        return box;
    }
    static bool SameBox(const GlyphBox& box, const testfonts::GlyphRect& r)
    {
        return std::fabs(box.left - r.xMin / 1000.0) < 1e-9 && std::fabs(box.bottom - r.yMin / 1000.0) < 1e-9 &&
               std::fabs(box.right - r.xMax / 1000.0) < 1e-9 && std::fabs(box.top - r.yMax / 1000.0) < 1e-9;
    }

    ScratchFolder m_folder;
    CFontRegistry m_registry;
    std::unique_ptr<CFontCache> m_cache;
};
