// The input form of the reflow items target, shared with its seed maker: a
// header, then operations that add piece styles to a style table and items
// to an item list (texts of any code units, breaks, images, ruby and groups
// made of the items before them). Numbers from the book are taken as raw
// doubles, so NaN, infinities and extreme values all arrive.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/FuzzInput.h"

// Header: a drive byte, the start offset, the style table's flags, a size
// limit and the document's unit size.
constexpr uint8_t kReflowDriveHost = 1;   // write through a host with run flags
constexpr uint8_t kReflowDriveLayout = 2; // lay the items out
constexpr uint8_t kReflowDriveNoTable = 4; // lay out without a style table

enum ReflowOp : uint8_t {
    kReflowOpStyle = 0,
    kReflowOpText = 1,
    kReflowOpBreak = 2,
    kReflowOpPageBreak = 3,
    kReflowOpImage = 4,
    kReflowOpRuby = 5,
    kReflowOpIntGroup = 6,
    kReflowOpCharGroup = 7,
    kReflowOpMerge = 8,
    kReflowOpCount = 9
};

// Style record bits.
constexpr uint8_t kReflowStyleText = 1;
constexpr uint8_t kReflowStyleFont = 2;
constexpr uint8_t kReflowStyleMargin = 4;
constexpr uint8_t kReflowStyleBackground = 8;

inline double ReflowDouble(FuzzInput& input)
{
    const uint64_t low = input.U32();
    const uint64_t bits = low | (uint64_t(input.U32()) << 32);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline FuzzInputWriter& ReflowDouble(FuzzInputWriter& out, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return out.U32(uint32_t(bits)).U32(uint32_t(bits >> 32));
}

// The seed side: one builder call per operation, in the order the target
// reads the fields.
class ReflowItemsWriter {
public:
    ReflowItemsWriter(uint8_t drive, uint16_t startOffset, int8_t flags, double sizeLimit, double unit)
    {
        m_out.Byte(drive).U16(startOffset).Byte(uint8_t(flags));
        ReflowDouble(m_out, sizeLimit);
        ReflowDouble(m_out, unit);
    }
    ReflowItemsWriter& Style(uint16_t id, uint8_t records, uint8_t align, double indent, double lineGap,
                             double spacing, uint32_t argb, const std::string& font, double size, uint8_t italic,
                             uint8_t bold, const double margin[4])
    {
        m_out.Byte(kReflowOpStyle).U16(id).Byte(records);
        if (records & kReflowStyleText) {
            m_out.Byte(align);
            ReflowDouble(m_out, indent);
            ReflowDouble(m_out, lineGap);
            ReflowDouble(m_out, spacing);
            m_out.U32(argb);
        }
        if (records & kReflowStyleFont) {
            m_out.Byte(uint8_t(font.size()));
            for (char c : font)
                m_out.Byte(uint8_t(c));
            ReflowDouble(m_out, size);
            m_out.Byte(italic).Byte(bold);
        }
        if (records & kReflowStyleMargin)
            for (int i = 0; i < 4; ++i)
                ReflowDouble(m_out, margin[i]);
        if (records & kReflowStyleBackground)
            m_out.U32(argb);
        return *this;
    }
    ReflowItemsWriter& Text(const std::u16string& text, uint8_t pieceKind, uint8_t style, uint8_t flags, double size,
                            uint8_t fontID)
    {
        m_out.Byte(kReflowOpText).Byte(uint8_t(text.size()));
        for (char16_t unit : text)
            m_out.U16(uint16_t(unit));
        m_out.Byte(pieceKind).Byte(style).Byte(flags);
        ReflowDouble(m_out, size);
        m_out.Byte(fontID);
        return *this;
    }
    ReflowItemsWriter& Break(uint8_t soft)
    {
        m_out.Byte(kReflowOpBreak).Byte(soft);
        return *this;
    }
    ReflowItemsWriter& PageBreak()
    {
        m_out.Byte(kReflowOpPageBreak);
        return *this;
    }
    ReflowItemsWriter& Image(uint16_t objectID, const double box[4], uint8_t placement, uint8_t alignment,
                             uint8_t style, uint8_t pieceKind)
    {
        m_out.Byte(kReflowOpImage).U16(objectID);
        for (int i = 0; i < 4; ++i)
            ReflowDouble(m_out, box[i]);
        m_out.Byte(placement).Byte(alignment).Byte(style).Byte(pieceKind);
        return *this;
    }
    // The last base + ruby items become the ruby's.
    ReflowItemsWriter& Ruby(uint8_t base, uint8_t ruby, uint8_t align, uint8_t position)
    {
        m_out.Byte(kReflowOpRuby).Byte(base).Byte(ruby).Byte(align).Byte(position);
        return *this;
    }
    ReflowItemsWriter& Group(ReflowOp kind, uint8_t count, uint8_t value)
    {
        m_out.Byte(kind).Byte(count).Byte(value);
        return *this;
    }
    ReflowItemsWriter& Merge()
    {
        m_out.Byte(kReflowOpMerge);
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_out.Bytes(); }

private:
    FuzzInputWriter m_out;
};
