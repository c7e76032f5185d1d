// What the caller of the reflow HTML writers supplies: which run attributes
// separate text runs, class names for them, and a place to store the images
// and media files the HTML refers to. Every writer accepts a null host.
#pragma once

#include <cstdint>

struct XEKFileData;

// Run attributes that separate runs and ask for class names.
constexpr int kXEKRunFont = 1;
constexpr int kXEKRunSize = 2;
constexpr int kXEKRunColor = 16;

// The attributes of one text run, as the host is asked for its class name.
struct XEKRunDescription {
    int32_t flags = 0;
    int32_t pageID = 0;
    int32_t fontID = 0;
    int32_t drawParamID = 0;
    double size = 0.0;
    float alpha = 1.0f;
};

// An anchor inside a paragraph: its ID (null ones are skipped) and its
// element offset within the paragraph.
struct XEKHtmlAnchor {
    const wchar_t* id = nullptr;
    uint32_t offset = 0;
};

class IXEKHtmlHost {
public:
    virtual ~IXEKHtmlHost() = default;
    virtual int GetRunFlags() = 0;
    // The rendering factor for images drawn for export.
    virtual double GetImageScale() = 0;
    // Stores the data and answers the path to write into the HTML, or null;
    // a path is handed back through FreeString.
    virtual wchar_t* SaveImage(int32_t imageNumber, int32_t objectID, int32_t pageID, const XEKFileData* data) = 0;
    // A class name for the run, or null or empty when there is none.
    virtual wchar_t* GetRunClassName(const XEKRunDescription* run) = 0;
    virtual void FreeString(wchar_t* text) = 0;
    // The anchors of a paragraph, owned by the host; only the paragraph
    // writer asks, and hands each list back.
    virtual int GetAnchors(int32_t paragraph, XEKHtmlAnchor** anchors, int32_t* count) = 0;
    virtual void FreeAnchors(XEKHtmlAnchor* anchors, int32_t count) = 0;
};
