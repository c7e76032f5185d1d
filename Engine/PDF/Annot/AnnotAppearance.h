// CDPKAnnotAppearance: an annotation's normal appearance stream. It knows
// whether the stream's graphics states blend (the page then draws in a
// transparency group) and draws the stream fitted onto the annotation's
// rectangle through the content interpreter.
#pragma once

#include "Engine/PDF/Object/PdfValue.h"

class CDPKAnnotation;
class CDPKDisplayList;
class CDPKGraphicsList;
class CDPKGState;
class CDPKParser;
class CDPKResourceCache;
class CDPKResources;
class CDPKResourceUseList;
class IDPKRenderTarget;

class CDPKAnnotAppearance {
public:
    // The annotation owns the appearance.
    CDPKAnnotAppearance(CDPKAnnotation* annotation, const CDPKValue& stream);
    CDPKAnnotAppearance(const CDPKAnnotAppearance&) = delete;
    CDPKAnnotAppearance& operator=(const CDPKAnnotAppearance&) = delete;

    // True when an ExtGState of resources has a BM (or an array's first
    // element) other than Normal.
    static bool UsesBlendMode(const CDPKValue& resources);

    // The matrix that puts the stream onto the annotation's rectangle: the
    // Matrix, then the map of the BBox's box under the Matrix onto the
    // rectangle (its width and height stretched to the rectangle's, its
    // lower-left corner on the rectangle's). False when the stream has no
    // BBox array or that box is empty in either direction.
    bool FitMatrix(double matrix[6]) const;

    // Interprets the stream under state (taken over and released) with its
    // base matrix restored and the fit matrix applied. The painted items go
    // to node when one is given, else to the batch the page opened last in
    // target. With a resource cache the run records (mode 4), else it
    // renders. A recording run also records into the display list and
    // the graphics list when they are given. 1 drawn, 0 when the stream
    // cannot be read or has no usable BBox.
    int Draw(IDPKRenderTarget* target, CDPKResourceUseList* node, CDPKGState* state, CDPKParser* document,
             CDPKResourceCache* cache, CDPKResources* parentResources, CDPKDisplayList* displayList = nullptr,
             CDPKGraphicsList* graphicsList = nullptr) const;

    bool BlendFlag() const { return m_blend; }
    const CDPKValue& Stream() const { return m_stream; }

private:
    CDPKValue m_stream;
    CDPKAnnotation* m_annotation; // not owned
    bool m_blend = false;
};
