// CDPKResources: one Resources dictionary (of a page, form, tiling pattern or
// Type 3 glyph procedure) prepared for the lookups of a content stream: split
// into its categories, searched along the chain of enclosing resources, and
// the colour spaces it names found through the document's cache.
//
// Lookups take names as NUL-terminated byte strings; objects they return
// carry one reference for the caller.
#pragma once

#include <map>
#include <set>
#include <string>

#include "Engine/PDF/Image/Image.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKColorSpace;
class CDPKFont;
class CDPKResourceObject;
class CDPKResourceCache;
class CDPKResourceObject;

// Category numbers of the lookups; the key of each in a Resources dictionary.
constexpr int kDPKResFont = 0;       // "Font"
constexpr int kDPKResXObject = 1;    // "XObject"
constexpr int kDPKResColorSpace = 2; // "ColorSpace"
constexpr int kDPKResPattern = 3;    // "Pattern"
constexpr int kDPKResShading = 4;    // "Shading"
constexpr int kDPKResExtGState = 5;  // "ExtGState"
constexpr int kDPKResCategoryCount = 6;

class CDPKResources {
public:
    CDPKResources() = default;
    ~CDPKResources() { Clear(); }
    CDPKResources(const CDPKResources&) = delete;
    CDPKResources& operator=(const CDPKResources&) = delete;

    // resources is the Resources dictionary with references resolved, or
    // the empty value (anything else counts as empty). The parent (enclosing
    // resources) and the cache are not owned and must outlive this object.
    void Init(void* document, const CDPKValue* resources, CDPKResources* parent, CDPKResourceCache* cache,
              bool skipImages);
    // Drops every value this object holds.
    void Clear();
    // Takes the recorded items out of every form and tiling pattern reached
    // from the objects made here, and releases them: a form drawn with a
    // pattern whose cell draws the form holds itself through the two. Only
    // for resources whose objects will not be drawn again (a page dropping
    // its caches).
    void ReleaseRecordedItems();

    // The category's dictionary of this object only; empty for a category
    // outside 0-5 or one that is absent.
    void GetCategoryDict(CDPKValue& out, int category) const;
    // The value under name in the category, references resolved, searched
    // from here along the parents; a PDF null counts as missing. Empty when
    // no object has it.
    void Lookup(CDPKValue& out, int category, const char* name) const;
    // The first indirect reference under name along the chain; direct entries
    // are passed over, so a reference further out wins over a nearer direct
    // object. Empty when there is none.
    void LookupRef(CDPKValue& out, int category, const char* name) const;

    // A ColorSpace resource by name (shared per document when it is given by
    // reference, made afresh when direct), else the family name itself
    // ("DeviceRGB", "G", "Pattern"...); null when neither answers.
    CDPKColorSpace* GetColorSpace(const char* name);
    // A colour space from a name (as GetColorSpace), an array (made afresh)
    // or a reference (shared per document); null for anything else.
    CDPKColorSpace* GetColorSpaceFromValue(const CDPKValue& value);

    // The drawable a content stream names, made once per name and category
    // and then shared; one reference for the caller. XObject: an image
    // (loaded with imageMode, 1 its size, 2 decoded) or a form; Pattern: a
    // tiling pattern or a shading pattern's shading; Shading: a shading.
    // Null for a name that is none of these, an object that does not load
    // (tried again on the next call) and every other category.
    CDPKResourceObject* GetDrawable(int category, const char* name, int imageMode);
    // Keeps one decoded inline image per distinct content: an image equal to
    // one already kept is answered with that one (no reference added) and
    // nothing changes; otherwise image joins the set, which takes a
    // reference, and null is answered.
    CDPKImage* InternInlineImage(CDPKImage* image);
    // A Font resource by name through the document's cache: the first
    // reference along the chain, else a direct font dictionary; null when
    // neither is there. loadMode is handed to the font loader (1: metrics
    // only).
    CDPKFont* GetFont(const char* name, int loadMode);

    // New drawables with count 0, for the drawable cache. GetShading: the
    // Shading resource under name (a dictionary, or a stream whose decoded
    // data a mesh reads). GetPattern: a tiling pattern (a stream) loaded, or
    // a shading pattern's shading with the pattern's Matrix as its pattern
    // matrix, either with its resources set to this object. Null when there
    // is no such resource or it cannot be made.
    CDPKResourceObject* GetShading(const char* name);
    CDPKResourceObject* GetPattern(const char* name);

    void* GetDocument() const { return m_document; }
    CDPKResources* GetParent() const { return m_parent; }
    CDPKResourceCache* GetCache() const { return m_cache; }
    const CDPKValue& GetResourcesValue() const { return m_resources; }
    bool GetSkipImages() const { return m_skipImages; }

private:
    struct DecodedOrder {
        bool operator()(CDPKImage* a, CDPKImage* b) const { return CDPKImage::CompareDecoded(a, b); }
    };

    // The first entry under name along the chain: resolved and not null, or
    // with references set an indirect reference.
    void Walk(CDPKValue& out, int category, const char* name, bool references) const;
    CDPKResourceObject* GetXObject(const char* name, int imageMode);

    CDPKValue m_categories[kDPKResCategoryCount];
    void* m_document = nullptr;
    CDPKValue m_resources;
    CDPKResources* m_parent = nullptr;
    CDPKResourceCache* m_cache = nullptr;
    bool m_skipImages = false;
    // One reference held per entry.
    std::map<std::string, CDPKResourceObject*> m_xobjects;
    std::map<std::string, CDPKResourceObject*> m_patterns;
    std::map<std::string, CDPKResourceObject*> m_shadings;
    std::set<CDPKImage*, DecodedOrder> m_inlineImages;
};
