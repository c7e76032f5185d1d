// Font resources: a font with its description, an optional embedded font
// program (a part named directly, or one entry of an embedded font
// cluster), an optional width table and descriptor; and the clusters of
// embedded font files themselves.
#pragma once

#include <cstdint>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/FileCluster.h"
#include "Engine/VELM/PageContent/IdObject.h"

// The font an embedded program stands for, and where the program is.
struct XEKFontNameRecord {
    struct Base {
        CWideString fontName;
        CWideString familyName;
        int32_t italic = 0;
        int32_t weight = 0;
    };
    struct FileEx {
        int32_t baseRef = 0;
        int32_t index = 0;
    };
    Base base;
    CWideString fontFile;
    FileEx fontFileEx;
};

struct XEKFontDescriptorRecord {
    bool fixedPitch = false;
    bool serif = false;
    bool italic = false;
};

class CXEKWidthTable final : public CXEKNode {
public:
    ~CXEKWidthTable() override;
    int GetTypeCode() const override { return 26; }
    // End hook: 1053 when Widths is not a list of numbers or the default
    // vertical metrics are not one or two numbers.
    int FinishLoad();

    int32_t defaultWidth = 0;
    CBracketList* defaultVMetrics = nullptr;
    CWideString* widths = nullptr;
    CWideString* vMetrics = nullptr;
};

class CXEKFont final : public CXEKIdObject {
public:
    ~CXEKFont() override;
    int GetResourceKind() const override { return kXEKKindFont; }
    // End hook: 1054 without a name; 1052 when the embedded program names a
    // cluster this part does not hold; then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    CWideString fontName;
    CWideString familyName;
    int32_t italic = 0;
    int32_t weight = 0;
    bool unicodeText = false;
    int32_t encoding = 1;
    XEKFontNameRecord* embeddedFont = nullptr;
    CXEKWidthTable* widthTable = nullptr;
    XEKFontDescriptorRecord* fontDescriptor = nullptr;
};

class CXEKFontFile final : public CXEKFileCluster {
public:
    int GetResourceKind() const override { return kXEKKindFontFile; }
};
