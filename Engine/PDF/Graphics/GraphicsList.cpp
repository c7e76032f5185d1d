/*
 * Builds two singly linked chains, one of operator records and one of painted paths, and frees
 * both. AddSubpath appends a path and makes it current; SetLastValue and CopyStyle then fill in
 * that current path, so they must run before the next one is appended. When memory runs out the
 * new record is dropped and the chains stay as they were.
 */
#include "Engine/PDF/Graphics/GraphicsList.h"

#include <new>

#include "Engine/PDF/Graphics/ColorSpace.h"

uint32_t DPKPackColorInt(const CDPKColorSpace* space, const double* components)
{
    if (space == nullptr || components == nullptr)
        return 0;
    double rgb[3] = {};
    space->ToRGB(components, rgb, 0);
    uint8_t bgra[4];
    DPKPackRGB(rgb[0], rgb[1], rgb[2], bgra);
    // Index 2 holds red and lands in the low byte, so full red packs to 255 and full blue to 255 *
    // 65536 = 16711680.
    return uint32_t(bgra[2]) | uint32_t(bgra[1]) << 8 | uint32_t(bgra[0]) << 16;
}

void CDPKGraphicsList::AddSegment(const DPKGraphicsOp& record)
{
    auto* copy = new (std::nothrow) DPKGraphicsOp(record);
    if (copy == nullptr)
        return;
    // The copied link may point into the caller's records and must not join this chain.
    copy->next = nullptr;
    (m_lastOp == nullptr ? m_firstOp : m_lastOp->next) = copy;
    m_lastOp = copy;
}

DPKGraphicsPath* CDPKGraphicsList::AppendPath()
{
    auto* path = new (std::nothrow) DPKGraphicsPath;
    if (path == nullptr)
        return nullptr;
    (m_currentPath == nullptr ? m_firstPath : m_currentPath->next) = path;
    // The current path doubles as the chain's tail, so its old value becomes the previous path.
    m_previousPath = m_currentPath;
    m_currentPath = path;
    return path;
}

void CDPKGraphicsList::AddSubpath(const DPKSegmentNode* segments)
{
    if (DPKGraphicsPath* path = AppendPath())
        path->segments = DPKCopySegmentChain(segments);
}

void CDPKGraphicsList::SetLastValue(uintptr_t clipIdentity)
{
    if (clipIdentity == 0)
        return;
    // AppendPath runs only when no path is current, and sets m_currentPath on success.
    if (m_currentPath == nullptr && AppendPath() == nullptr)
        return;
    m_currentPath->clipIdentity = clipIdentity;
}

void CDPKGraphicsList::CopyStyle(const DPKGraphicsPath* style)
{
    DPKGraphicsPath* path = m_currentPath;
    if (path == nullptr || style == nullptr)
        return;
    // A stroke style followed by a fill style turns kind 2 into 4; a second stroke then returns
    // early and changes nothing.
    const int32_t kind = path->styleKind;
    if (style->styleKind == kDPKStyleStroke) {
        if (kind == kDPKStyleStroke || kind == kDPKStyleFillStroke)
            return;
        path->lineWidth = style->lineWidth;
        path->strokeColor = style->strokeColor;
        path->strokeAlpha = style->strokeAlpha;
        path->lineJoin = style->lineJoin;
        path->lineCap = style->lineCap;
        for (int i = 0; i < 3; ++i)
            path->dash[i] = style->dash[i];
        path->styleKind = kind == kDPKStyleFill ? kDPKStyleFillStroke : kDPKStyleStroke;
    } else if (style->styleKind == kDPKStyleFill) {
        if (kind == kDPKStyleFill || kind == kDPKStyleFillStroke)
            return;
        path->winding = style->winding;
        path->fillColor = style->fillColor;
        path->fillAlpha = style->fillAlpha;
        path->styleKind = kind == kDPKStyleStroke ? kDPKStyleFillStroke : kDPKStyleFill;
    }
}

void CDPKGraphicsList::Clear()
{
    while (m_firstOp != nullptr) {
        DPKGraphicsOp* next = m_firstOp->next;
        delete m_firstOp;
        m_firstOp = next;
    }
    while (m_firstPath != nullptr) {
        DPKGraphicsPath* next = m_firstPath->next;
        // The path record has no destructor that frees its segments, so they go first.
        DPKFreeSegmentChain(m_firstPath->segments);
        delete m_firstPath;
        m_firstPath = next;
    }
    // The loops leave the first pointers null, but these would still point at freed records, and
    // the next append would write through them.
    m_lastOp = nullptr;
    m_currentPath = nullptr;
    m_previousPath = nullptr;
}
