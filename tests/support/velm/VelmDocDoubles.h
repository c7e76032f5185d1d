// Doubles for the document object's tests: a Document part of n pages in
// nested page sets, a page that loads nothing and records how it is drawn,
// and a drawing device that records what the document asks of it.
#pragma once

#include <string>
#include <vector>

#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"

// A Document part with the page area and n pages, every third in a nested
// set; extra goes after Pages.
inline std::string VelmDocumentOfPages(int pages, const std::string& extra = "",
                                       const std::string& area = "<PhysicalBox>0 0 200 300</PhysicalBox>"
                                                                 "<ApplicationBox>0 0 200 300</ApplicationBox>"
                                                                 "<ContentBox>0 0 200 300</ContentBox>")
{
    std::string top;
    std::string nested;
    for (int i = 1; i <= pages; ++i) {
        const std::string page =
            "<Page ID='" + std::to_string(100 + i) + "' BaseLoc='Pages/P" + std::to_string(i) + ".xml'/>";
        (i % 3 == 0 ? nested : top) += page;
    }
    return "<?xml version='1.0'?><Document><CommonData><MaxUnitID>9</MaxUnitID><PageArea>" + area +
           "</PageArea></CommonData><Pages><PageSet Count='0'>" + top + "<PageSet Count='0'>" + nested +
           "</PageSet></PageSet></Pages>" + extra + "</Document>";
}

// A page that loads nothing: its application box is the given one, and Draw
// records the matrix.
class VelmTestPage final : public CXEKPage {
public:
    using CXEKPage::CXEKPage;
    int GetPageBox(int, CDoubleRect* out) override
    {
        *out = box;
        return 0;
    }
    int Draw(IDrawDevice*, const CFloatMatrix& matrix, void*, IXEKDrawCancel*) override
    {
        drawn.push_back(matrix);
        return 0;
    }

    CDoubleRect box{0, 0, 200, 300};
    std::vector<CFloatMatrix> drawn;
};

inline CXEKPage* MakeVelmTestPage(CXEKDoc* doc, uint32_t index, const CWideString& path, int* result)
{
    *result = 0;
    return new VelmTestPage(doc, index, path.GetString());
}

// Records the target, clips and state calls; draws nothing.
class VelmRecordingDevice final : public CDrawDevice {
public:
    bool AttachTarget(int kind, void* target, unsigned char option, void*, const int*) override
    {
        attached = true;
        attachKind = kind;
        attachTarget = target;
        attachOption = option;
        return true;
    }
    int DetachTarget() override
    {
        detached = true;
        return 0;
    }
    void GetResolution(double* x, double* y) override
    {
        *x = dpi;
        *y = dpi;
    }
    void ClipRect(double left, double top, double right, double bottom, int) override
    {
        rects.emplace_back(left, top, right, bottom);
    }
    void ClipPath(CDrawPath*, int) override { ++paths; }

    double dpi = 96;
    bool attached = false;
    bool detached = false;
    int attachKind = 0;
    void* attachTarget = nullptr;
    unsigned char attachOption = 0;
    std::vector<CDoubleRect> rects;
    int paths = 0;
};
