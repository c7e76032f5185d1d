/*
 * Checks and repairs pieces and markers once they are read, edits, copies and writes markers, and
 * releases the children of a group. The FinishLoad hooks either refuse a node with a code or log a
 * bad value, mend it and go on. A marker's edits and output go through its companion, which works
 * on the marker's own fields and keeps no second copy.
 */
#include "Engine/VELM/Structure/Story.h"

#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

constexpr int kPieceWithoutContent = 1190;
constexpr int kMarkerValue = 1192;
constexpr int kBadLineCount = 1193;

} // namespace

bool CXEKReference::HasObjects() const
{
    if (referenceObj == nullptr)
        return false;
    // An entry with a style but no IDs does not count, so a list of such entries alone answers
    // false.
    for (const XEKReferenceObj* entry : *referenceObj) {
        if (!entry->refIDList.empty())
            return true;
    }
    return false;
}

CXEKPiece::~CXEKPiece()
{
    // The block list is not named because its unique_ptr frees it; deleting advAttr also frees its
    // two optional records.
    delete name;
    delete alternativeText;
    delete advAttr;
    delete referenceObjList;
}

int CXEKPiece::FinishLoad()
{
    // Either source of content is enough: the reference is examined only when the block list is
    // missing or empty.
    const bool blocks = referenceBlockList != nullptr && !referenceBlockList->empty();
    if (!blocks && (referenceObjList == nullptr || !referenceObjList->HasObjects())) {
        XEKReportModelError(this, kPieceWithoutContent, name != nullptr ? name->GetString() : L"");
        return kPieceWithoutContent;
    }
    if (advAttr != nullptr && advAttr->combineLines != nullptr) {
        const int32_t lines = advAttr->combineLines->lineCount;
        if (lines != 2 && lines != 3) {
            // A count of 4, for instance, is logged and the record removed, yet the piece still
            // loads. The pointer is cleared so that the destructor of advAttr does not free it
            // again.
            XEKReportModelError(this, kBadLineCount, nullptr, lines);
            delete advAttr->combineLines;
            advAttr->combineLines = nullptr;
        }
    }
    return EngineResult::kOk;
}

int CXEKMarker::FinishLoad()
{
    int32_t corrected = value;
    // A space of -3 becomes 0, while a page break of 5 becomes 1; a type outside the enum fails
    // before anything is changed.
    switch (type) {
    case kSpace:
    case kTab:
        if (value < 0)
            corrected = 0;
        break;
    case kNewLine:
    case kNewParagraph:
    case kNewPage:
        if (value != 0 && value != 1)
            corrected = 1;
        break;
    default:
        return EngineResult::kFailed;
    }
    // The marker stays with its corrected value: dropping it would lose a
    // break or a space of the text.
    if (corrected != value) {
        XEKReportModelError(this, kMarkerValue);
        value = corrected;
    }
    return EngineResult::kOk;
}

CXEKElement* CXEKMarker::GetElement() { return EnsureElement(); }

CXEKMarkerElement* CXEKMarker::EnsureElement() { return EnsureCompanion<CXEKMarkerElement>(); }

void CXEKMarkerElement::SetType(int value)
{
    // The value is not matched to the new type here; Save refuses a pair that does not fit.
    Marker().type = value;
    SetModified();
}

void CXEKMarkerElement::SetValue(int value)
{
    Marker().value = value;
    SetModified();
}

int CXEKMarkerElement::Save(CXMLWriter* writer)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    static constexpr const wchar_t* kTypeNames[] = {L"Space", L"Tab", L"NewLine", L"NewParagraph", L"NewPage"};
    const CXEKMarker& marker = Marker();
    // Guards the table lookup below, where types count from 1: type 3 reads index 2, NewLine.
    if (marker.type < CXEKMarker::kSpace || marker.type > CXEKMarker::kNewPage)
        return kBadType;
    if (WriteTextAttribute(*writer, L"Type", CWideString(kTypeNames[marker.type - 1])) != EngineResult::kOk)
        return kWriteType;
    const bool counts = marker.type == CXEKMarker::kSpace || marker.type == CXEKMarker::kTab;
    // Checked after Type has gone out, so a refusal here leaves that attribute already written.
    if (counts ? marker.value < 0 : (marker.value != 0 && marker.value != 1))
        return kBadValue;
    return WriteIntAttribute(*writer, L"Value", marker.value) == EngineResult::kOk ? EngineResult::kOk : kWriteValue;
}

CXEKMarker* CXEKMarkerElement::Clone(CXEKDocContext* context) const
{
    auto* copy = new (std::nothrow) CXEKMarker();
    if (copy == nullptr)
        return nullptr;
    copy->SetContext(context);
    // Copied as they stand, without the correction FinishLoad makes.
    copy->type = Marker().type;
    copy->value = Marker().value;
    return copy;
}

CXEKStructGroup::~CXEKStructGroup()
{
    if (items == nullptr)
        return;
    // A paragraph the story loader has handed over may be in a reader's
    // hands when the parse drops this group: the loader keeps it instead.
    CXEKDocContext* context = GetContext();
    // Without a context or structure document nothing can be kept, and every child is deleted.
    CXEKStructureDoc* doc = context != nullptr ? context->GetStructureDoc() : nullptr;
    for (CXEKNode* node : *items) {
        auto* paragraph = dynamic_cast<CXEKStructItem*>(node);
        // Once the document keeps the paragraph, deleting it here would leave its readers with a
        // dangling pointer. Nested groups fail the cast and are deleted, which runs this same
        // destructor for their own children.
        if (paragraph != nullptr && doc != nullptr && doc->KeepDroppedParagraph(paragraph))
            continue;
        delete node;
    }
    delete items;
    items = nullptr;
}
