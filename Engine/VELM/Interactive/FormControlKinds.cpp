// The form-control kinds: the item and radio lookups of lists and groups,
// and the height a text field's value needs.
#include <cfloat>
#include <memory>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/RWLock.h"
#include "Engine/Layout/LayoutEngine.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/LayoutFontEngine.h"

namespace {

constexpr int kFormControlKindsFile = EngineResult::LocationFile::kXEKFormControlKinds;
constexpr int kMeasureFontFailed = EngineResult::Location(kFormControlKindsFile, 520);
constexpr int kMeasureBadStatus = EngineResult::Location(kFormControlKindsFile, 549);
constexpr int kMeasureNoLines = EngineResult::Location(kFormControlKindsFile, 551);

// The font a text style without one names: the default of the GB2312
// character set.
constexpr int kFormControlKindsCharsetGb2312 = 134;
constexpr double kDefaultTextSize = 10.0;
// The text sits inside the input area with this much room on each side.
constexpr double kTextPadding = 1.0;

// A style's alignment (left, middle, right, justify) as the layout numbers
// them (left, right, centre, justify).
int FormControlKindsLayoutAlignment(int hAlign)
{
    switch (hAlign) {
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 3;
    default:
        return 0;
    }
}

struct FormControlKindsProcessorDeleter {
    void operator()(ISimpleBlockProcessor* processor) const { DestroySimpleBlockProcessor(processor); }
};

} // namespace

CXEKRadio* CXEKRadioGroup::GetRadio(int index) const
{
    if (index < 0 || index >= GetRadioCount())
        return nullptr;
    return (*radio)[static_cast<size_t>(index)];
}

int CXEKListControl::GetItemCount() const
{
    return items != nullptr && items->item != nullptr ? static_cast<int>(items->item->size()) : 0;
}

CXEKListItem* CXEKListControl::GetItemAt(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return (*items->item)[static_cast<size_t>(index)];
}

void CXEKListControl::GetItem(int index, const wchar_t** itemText, const wchar_t** itemValue) const
{
    if (itemText != nullptr)
        *itemText = nullptr;
    if (itemValue != nullptr)
        *itemValue = nullptr;
    const CXEKListItem* item = GetItemAt(index);
    if (item == nullptr)
        return;
    if (itemText != nullptr)
        *itemText = item->itemText.GetString();
    if (itemValue != nullptr)
        *itemValue = item->itemValue.GetString();
}

int CXEKTextField::MeasureTextHeight(double maxHeight, double* height) const
{
    if (height == nullptr)
        return EngineResult::kInvalidArgument;
    const wchar_t* value = nullptr;
    if (const int bound = GetBoundValue(&value); bound != EngineResult::kOk)
        return bound;
    CXEKDocContext* context = GetContext();
    CXEKFontCache* fonts = context != nullptr ? context->GetFontCache() : nullptr;
    const double size = context != nullptr ? context->PointsToUnits(textStyle != nullptr ? textStyle->size
                                                                                         : kDefaultTextSize)
                                           : kDefaultTextSize;
    if (value == nullptr || *value == 0) {
        const double empty = size + 2 * kTextPadding;
        *height = maxHeight > 0.0 && empty > maxHeight ? 0.0 : empty;
        return EngineResult::kOk;
    }
    if (maxHeight > 0.0 && maxHeight <= 2 * kTextPadding) {
        *height = 0.0;
        return EngineResult::kOk;
    }
    const CWideString fontName = textStyle != nullptr && !textStyle->font.IsEmpty()
                                     ? textStyle->font
                                     : XEKGetDefaultFontName(fonts, kFormControlKindsCharsetGb2312);
    __MP_BOX box;
    box.X1 = uiBoundary.right - uiBoundary.left - 2 * kTextPadding;
    box.Y1 = maxHeight > 0.0 ? maxHeight - 2 * kTextPadding : DBL_MAX;

    // Realizing a font changes the face the font manager has current, so the
    // whole layout holds it for writing.
    CRWLockGuard hold(fonts != nullptr ? fonts->GetLock() : CRWLock(), CRWLockGuard::kWrite);
    CXEKLayoutFontEngine engine(fonts);
    std::unique_ptr<ISimpleBlockProcessor, FormControlKindsProcessorDeleter> processor(
        CreateSimpleBlockProcessor(&box, 0, 0, &engine));
    if (processor == nullptr)
        return EngineResult::kOutOfMemory;
    if (processor->SetFont(1, fontName.GetString(), size) == 0)
        return kMeasureFontFailed;
    processor->SetAlignment(FormControlKindsLayoutAlignment(textStyle != nullptr ? textStyle->hAlign : 0));
    processor->SetLineGap(lineSpacing);
    // A field's value wraps at spaces and between ideographs; words are
    // never hyphenated.
    processor->SetHyphenationLanguage(0);
    const int status = processor->LayoutText(value, 0);
    if (status == kSimpleLayoutNoFont) {
        *height = 0.0;
        return EngineResult::kOk;
    }
    if (status != kSimpleLayoutDone && status != kSimpleLayoutFull)
        return kMeasureBadStatus;
    ISimpleBlockLayoutEnumerator* lines = processor->GetLayoutEnumerator();
    if (lines == nullptr)
        return kMeasureNoLines;
    lines->Reset();
    bool any = false;
    __MP_LINEINFO line;
    while (lines->NextLine()) {
        lines->GetLineInfo(&line);
        any = true;
    }
    const double needed = any ? line.dBaseline - line.dDescent + 2 * kTextPadding : 0.0;
    // The layout places a first line even where it does not fit; a value
    // that does not fit in the maximum measures 0, as an empty one does.
    *height = maxHeight > 0.0 && needed > maxHeight ? 0.0 : needed;
    return EngineResult::kOk;
}
