// CDPKPageAttributes: the boxes, rotation, unit, inherited resources and kept
// values of a page or Pages node. A record starts from its parent node's
// record, so the inheritable entries (MediaBox, CropBox, Rotate, Resources)
// flow down the page tree.
#pragma once

#include "Engine/PDF/Document/IDPKPage.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKDict;

class CDPKPageAttributes {
public:
    // Starts from parent (null: a 612 x 792 MediaBox, no CropBox, Rotate 0)
    // and loads dictionary when it is a dictionary.
    CDPKPageAttributes(const CDPKPageAttributes* parent, const CDPKValue& dictionary);
    CDPKPageAttributes(const CDPKPageAttributes&) = delete;
    CDPKPageAttributes& operator=(const CDPKPageAttributes&) = delete;

    // Fills the record from a page or Pages dictionary; nothing once loaded.
    void Load(const CDPKValue& dictionary);
    // An array of exactly four numbers under key becomes rectangle (sorted so
    // that left <= right and bottom <= top); anything else leaves it and
    // answers false.
    static bool ReadBox(CDPKDict* dictionary, const char* key, DPKRect& rectangle);
    // Some ExtGState of the resources sets a blend mode other than Normal.
    static bool UsesBlendModes(const CDPKValue& resources);
    // Some form XObject of the resources, or a form inside one, has
    // resources whose ExtGState sets a blend mode other than Normal.
    static bool FormsUseBlendModes(const CDPKValue& resources);

    // The Resources value when it is a dictionary, else the null value.
    CDPKValue GetResources() const;
    // Writes the rectangle of kind 0, 1 or 2; other kinds write nothing.
    void GetBox(int kind, DPKRect& rectangle) const;
    // Kind 0: the MediaBox as stored; kind 1: the visible box, as (bottom,
    // right, top, left) for Rotate 90 and 270. Other kinds write nothing.
    void GetOrientedBox(int kind, DPKRect& rectangle) const;
    // The CropBox cut to the MediaBox when there is one, else the MediaBox:
    // nothing outside the media exists to be shown. A CropBox wholly
    // outside the MediaBox shows the MediaBox.
    DPKRect VisibleBox() const;

    bool IsLoaded() const { return m_loaded != 0; }
    const DPKRect& MediaBox() const { return m_mediaBox; }
    const DPKRect& CropBox() const { return m_cropBox; }
    bool HasCropBox() const { return m_hasCropBox != 0; }
    const DPKRect& BleedBox() const { return m_bleedBox; }
    const DPKRect& TrimBox() const { return m_trimBox; }
    const DPKRect& ArtBox() const { return m_artBox; }
    int Rotate() const { return m_rotate; }
    bool GetUsesBlendModes() const { return m_usesBlendModes != 0; }
    double UserUnit() const { return m_userUnit; }
    const CDPKValue& LastModified() const { return m_lastModified; }
    const CDPKValue& BoxColorInfo() const { return m_boxColorInfo; }
    const CDPKValue& Group() const { return m_group; }
    const CDPKValue& Metadata() const { return m_metadata; }
    const CDPKValue& PieceInfo() const { return m_pieceInfo; }
    const CDPKValue& SeparationInfo() const { return m_separationInfo; }

private:
    int m_loaded = 0;
    DPKRect m_mediaBox;
    DPKRect m_cropBox;
    uint8_t m_hasCropBox = 0;
    DPKRect m_bleedBox;
    DPKRect m_trimBox;
    DPKRect m_artBox;
    int m_rotate = 0;
    uint8_t m_usesBlendModes = 0;
    CDPKValue m_lastModified;
    CDPKValue m_boxColorInfo;
    CDPKValue m_group;
    CDPKValue m_metadata;
    CDPKValue m_pieceInfo;
    CDPKValue m_separationInfo;
    CDPKValue m_resources;
    double m_userUnit = 1.0;
};
