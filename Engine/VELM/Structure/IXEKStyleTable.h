// The style table of a reflowed book as the reading kit sets it: the
// reading-time settings applied to reflowed text and the styles' effective
// copies.
#pragma once

#include <cstdint>

class IXEKPieceStyle;

// Run override flags: what a text run takes from the page instead of its
// style.
constexpr int kXEKStyleFlagPageFont = 1;
constexpr int kXEKStyleFlagRunSize = 2;
constexpr int kXEKStyleFlagKeepSlant = 4;
constexpr int kXEKStyleFlagKeepWeight = 8;

constexpr int kXEKStyleTableInterfaceId = 74;
constexpr int kXEKStyleTableEditorInterfaceId = 151;

// The style table as the reading kit sees it: the reading-time settings
// and the styles' effective copies.
class IXEKStyleTable {
public:
    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKStyleTable() = default;
    virtual int GetFlags() const = 0;
    virtual void SetFlags(int flags) = 0;
    virtual int GetSizeLimit(double* out) const = 0;
    virtual void SetSizeLimit(double value, int enable) = 0;
    virtual int GetHyphenation() const = 0;
    virtual void SetHyphenation(int value) = 0;
    virtual int GetSettingA() const = 0;
    virtual void SetSettingA(int value) = 0;
    virtual void SetSettingB(uint8_t value) = 0;
    virtual uint8_t GetSettingB() const = 0;
    virtual int GetStyleCount() const = 0;
    virtual IXEKPieceStyle* GetStyle(int index) = 0;
    virtual int ResetStyle(int index) = 0;
    virtual IXEKPieceStyle* GetDefaultStyle() = 0;
    virtual int ResetDefaultStyle() = 0;
    virtual int GetCSS(wchar_t** out) const = 0;
    virtual void FreeCSS(wchar_t* css) const = 0;
};
