// Page text built from glyph records as the text-mode handlers hand them
// over: each Show is one show operation of glyphs with equal advances, in
// device space under an identity CTM (x right, y up, the page's top at 0).
#pragma once

#include <string>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Document/TextPage.h"
#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Graphics/GraphicsState.h"

class TextFixture {
public:
    TextFixture() : state(CDPKGState::InitDefaults(CDPKGState::Create())), page(nullptr) {}
    ~TextFixture() { delete state; }
    TextFixture(const TextFixture&) = delete;
    TextFixture& operator=(const TextFixture&) = delete;

    // Shows the characters from (x, y), each advancing (dx, dy), at the font
    // size; returns where the next glyph would go.
    double Show(double x, double y, const std::u32string& text, double size = 10, double dx = 5, double dy = 0)
    {
        text_.fontSize = size;
        page.BeginRun(state, &text_);
        for (char32_t c : text) {
            const uint32_t code = c;
            page.AddGlyph(state, x, y, dx, dy, &code, 1);
            x += dx;
            y += dy;
        }
        page.EndRun();
        return x;
    }
    // One glyph standing for several code points (a ligature).
    void ShowGlyph(double x, double y, const std::vector<uint32_t>& codes, double advance, double size = 10)
    {
        text_.fontSize = size;
        page.BeginRun(state, &text_);
        page.AddGlyph(state, x, y, advance, 0, codes.data(), static_cast<int>(codes.size()));
        page.EndRun();
    }
    void Build() { page.Build(); }

    std::string ContentText(int separateLines = 1) const
    {
        CWideString out;
        page.Store().GetContentText(separateLines, out);
        return Narrow(out);
    }
    std::string TextInRect(double left, double bottom, double right, double top) const
    {
        CWideString out;
        page.Store().GetTextInRect(left, bottom, right, top, out);
        return Narrow(out);
    }
    // Characters beyond ASCII as "<hex>".
    static std::string Narrow(const CWideString& text)
    {
        std::string out;
        for (int i = 0; i < text.GetLength(); ++i) {
            const wchar_t c = text.GetString()[i];
            if (c >= 0x20 && c < 0x7F)
                out += static_cast<char>(c);
            else if (c == L'\n')
                out += '\n';
            else
                out += "<" + std::to_string(static_cast<unsigned long>(c)) + ">";
        }
        return out;
    }
    // The texts of a span list, "|" between spans.
    static std::string Texts(const CDPKTextSpanList* list)
    {
        std::string out;
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i)
            out += (i ? "|" : "") + Narrow(list->GetAt(i)->text);
        return out;
    }

    CDPKGState* state;
    CDPKTextPage page;

private:
    CDPKFontResource text_;
};
