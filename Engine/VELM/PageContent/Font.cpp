/*
 * Finishes width tables and fonts after loading and frees the records they own. A failed check is
 * both reported and returned, and a font that fails one returns before its ID is registered.
 */
#include "Engine/VELM/PageContent/Font.h"

#include <cwchar>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/Document/ResourcePart.h"

namespace {

constexpr int kMissingEmbeddedCluster = 1052;
constexpr int kBadWidths = 1053;
constexpr int kNoName = 1054;

// True when the text is white-space separated numbers (or empty).
bool IsNumberList(const CWideString& text)
{
    const wchar_t* p = text.GetString();
    while (p != nullptr && *p != 0) {
        if (std::iswspace(static_cast<wint_t>(*p))) {
            ++p;
            continue;
        }
        wchar_t* end = nullptr;
        // The end pointer is set to the first character that is not part of the number. If it has
        // not moved, there was no number: "500 x" reads 500, skips the space and fails at x.
        // Without that test the loop would never advance.
        std::wcstod(p, &end);
        if (end == p)
            return false;
        p = end;
    }
    return true;
}

} // namespace

CXEKWidthTable::~CXEKWidthTable()
{
    delete defaultVMetrics;
    delete widths;
    delete vMetrics;
}

int CXEKWidthTable::FinishLoad()
{
    // A missing table entry is valid, and the vertical metrics are looked at only when the widths
    // have passed.
    bool valid = widths == nullptr || IsNumberList(*widths);
    if (valid && defaultVMetrics != nullptr) {
        valid = defaultVMetrics->GetKind() == CBracketList::kList && defaultVMetrics->GetCount() >= 1 &&
                defaultVMetrics->GetCount() <= 2;
    }
    if (!valid) {
        XEKReportModelError(this, kBadWidths);
        return kBadWidths;
    }
    return EngineResult::kOk;
}

CXEKFont::~CXEKFont()
{
    delete embeddedFont;
    delete widthTable;
    delete fontDescriptor;
}

int CXEKFont::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    if (fontName.IsEmpty()) {
        XEKReportModelError(this, kNoName, nullptr, id, kXEKDiagError);
        return kNoName;
    }
    // A program given by cluster entry must name a cluster read before it.
    if (embeddedFont != nullptr && embeddedFont->fontFile.IsEmpty()) {
        const CXEKResourcePart* part = collection->GetResourcePart();
        if (part == nullptr || part->FindResource(kXEKKindFontFile, embeddedFont->fontFileEx.baseRef) == nullptr) {
            XEKReportModelError(this, kMissingEmbeddedCluster, nullptr, id, kXEKDiagError);
            return kMissingEmbeddedCluster;
        }
    }
    return RegisterId(collection);
}
