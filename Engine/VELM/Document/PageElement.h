// The companion of a page: made on first use, it keeps the page part's
// change state, writes the page part and its resource parts, and carries the
// page's edits (IXEKPageEdit) and those the document makes when it moves
// objects between pages, merges pages and sets up new ones.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/VELM/Document/IXEKPageEdit.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKPage;
class CXEKPageContentElement;
class CXEKResourceSet;
class CXMLWriter;
class IEosStream;

class CXEKPageElement final : public CXEKPartElement, public IXEKPageEdit {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKPageElement;
    // Merging.
    static constexpr int kMergeNoSource = EngineResult::Location(kFile, 84);
    static constexpr int kMergeNotLoaded = EngineResult::Location(kFile, 86);
    static constexpr int kMergeResources = EngineResult::Location(kFile, 97);
    static constexpr int kMergeSourceResources = EngineResult::Location(kFile, 100);
    static constexpr int kMergeLayers = EngineResult::Location(kFile, 123);
    static constexpr int kMergeMatrix = EngineResult::Location(kFile, 126);
    // Boxes and rotation.
    static constexpr int kTransformPhysical = EngineResult::Location(kFile, 158);
    static constexpr int kTransformApplication = EngineResult::Location(kFile, 159);
    static constexpr int kTransformContent = EngineResult::Location(kFile, 160);
    static constexpr int kTransformBleed = EngineResult::Location(kFile, 161);
    static constexpr int kRotateNoBox = EngineResult::Location(kFile, 180);
    static constexpr int kRotateBoxes = EngineResult::Location(kFile, 185);
    static constexpr int kRotateObjects = EngineResult::Location(kFile, 188);
    // Goto operations.
    static constexpr int kGotosActions = EngineResult::Location(kFile, 217);
    static constexpr int kGotosResources = EngineResult::Location(kFile, 223);
    // Templates.
    static constexpr int kTemplateLists = EngineResult::Location(kFile, 232);
    static constexpr int kMoveNoIdList = EngineResult::Location(kFile, 270);
    // Writing the part.
    static constexpr int kWriteNoWriter = EngineResult::Location(kFile, 291);
    static constexpr int kWriteDeclaration = EngineResult::Location(kFile, 293);
    static constexpr int kWritePageStart = EngineResult::Location(kFile, 294);
    static constexpr int kWriteTemplateList = EngineResult::Location(kFile, 303);
    static constexpr int kWriteTemplateId = EngineResult::Location(kFile, 306);
    static constexpr int kWriteAreaStart = EngineResult::Location(kFile, 313);
    static constexpr int kNoPhysicalBox = EngineResult::Location(kFile, 315);
    static constexpr int kWritePhysicalBox = EngineResult::Location(kFile, 316);
    static constexpr int kNoApplicationBox = EngineResult::Location(kFile, 318);
    static constexpr int kWriteApplicationBox = EngineResult::Location(kFile, 319);
    static constexpr int kNoContentBox = EngineResult::Location(kFile, 322);
    static constexpr int kWriteContentBox = EngineResult::Location(kFile, 324);
    static constexpr int kNoBleedBox = EngineResult::Location(kFile, 326);
    static constexpr int kWriteBleedBox = EngineResult::Location(kFile, 328);
    static constexpr int kWriteAreaEnd = EngineResult::Location(kFile, 330);
    static constexpr int kWritePageRes = EngineResult::Location(kFile, 343);
    static constexpr int kWriteContentStart = EngineResult::Location(kFile, 351);
    static constexpr int kWriteLayers = EngineResult::Location(kFile, 352);
    static constexpr int kWriteContentEnd = EngineResult::Location(kFile, 353);
    static constexpr int kWriteContentTags = EngineResult::Location(kFile, 354);
    static constexpr int kWriteActionsStart = EngineResult::Location(kFile, 359);
    static constexpr int kWriteActions = EngineResult::Location(kFile, 360);
    static constexpr int kWriteActionsEnd = EngineResult::Location(kFile, 361);
    static constexpr int kWriteTimeLineStart = EngineResult::Location(kFile, 368);
    static constexpr int kWriteTimeLine = EngineResult::Location(kFile, 369);
    static constexpr int kWriteTimeLineEnd = EngineResult::Location(kFile, 370);
    static constexpr int kWritePageEnd = EngineResult::Location(kFile, 373);
    static constexpr int kWriteClose = EngineResult::Location(kFile, 374);
    // New pages and objects.
    static constexpr int kNewPageLayer = EngineResult::Location(kFile, 423);
    static constexpr int kAddObject = EngineResult::Location(kFile, 557);
    static constexpr int kAddObjectToLayer = EngineResult::Location(kFile, 575);
    static constexpr int kInsertObject = EngineResult::Location(kFile, 593);
    static constexpr int kAddNullObject = EngineResult::Location(kFile, 613);
    static constexpr int kAddToLayerFailed = EngineResult::Location(kFile, 623);
    static constexpr int kInsertNullObject = EngineResult::Location(kFile, 645);
    static constexpr int kInsertFailed = EngineResult::Location(kFile, 655);
    static constexpr int kAttachNoUnit = EngineResult::Location(kFile, 681);
    static constexpr int kAttachLayer = EngineResult::Location(kFile, 691);
    static constexpr int kRemoveFromLayers = EngineResult::Location(kFile, 727);
    static constexpr int kRemoveResource = EngineResult::Location(kFile, 733);
    static constexpr int kDetachFromLayers = EngineResult::Location(kFile, 782);
    static constexpr int kDetachUnit = EngineResult::Location(kFile, 788);
    static constexpr int kDetachDrawParam = EngineResult::Location(kFile, 793);
    static constexpr int kDetachFont = EngineResult::Location(kFile, 820);
    // Saving the part.
    static constexpr int kSaveNoStream = EngineResult::Location(kFile, 985);
    static constexpr int kSaveWrite = EngineResult::Location(kFile, 987);
    static constexpr int kSaveStore = EngineResult::Location(kFile, 990);
    static constexpr int kSaveResources = EngineResult::Location(kFile, 1002);
    // Copying as the page stands.
    static constexpr int kCopyNoDocument = EngineResult::Location(kFile, 1010);
    static constexpr int kCopyNoStream = EngineResult::Location(kFile, 1011);
    static constexpr int kCopyWritePage = EngineResult::Location(kFile, 1012);
    static constexpr int kCopyWriteResources = EngineResult::Location(kFile, 1013);
    static constexpr int kCopyRead = EngineResult::Location(kFile, 1014);
    // Not on the page.
    static constexpr int kNoSuchObject = 3005;
    // The bit of the page's unsaved changes that its companion keeps.
    static constexpr uint32_t kUnsavedBit = 1;

    using CXEKPartElement::CXEKPartElement;
    ~CXEKPageElement() override;

    // Change tracking: every change of the page or below it also sets the
    // page's unsaved-changes bit.
    void SetModified() override;
    void OnChildChanged(CXEKNode* child, int kind) override;
    void NotifyDocumentModified() override;

    // IXEKPageEdit.
    void* QueryInterface(int interfaceId) override;
    int SetPageBox(int type, const CDoubleRect* box) override;
    IXEKActions* GetOrCreateActions() override;
    void RemoveActions() override;
    CXEKPageAnimation* GetOrCreateTimeLine() override;
    void RemoveTimeLine() override;
    int NewObject(CXEKPageObject** out) override { return AddObject(out, nullptr); }
    int NewObjectInLayer(int layerType, CXEKPageObject** out) override
    {
        return AddObjectToLayer(layerType, out, nullptr);
    }
    int AddObject(CXEKPageObject** out, CXEKPageObject* before) override;
    int AddObjectToLayer(int layerType, CXEKPageObject** out, CXEKPageObject* before) override;
    int InsertObject(uint32_t layerIndex, int32_t blockId, CXEKPageObject** out, CXEKPageObject* before) override;
    int RemoveObject(int32_t id, int releaseResource) override;
    int ExplodeComposite(CXEKPageObject* object, CXEKPageObject** out) override;
    CXEKPageObject* GroupObjects(CXEKPageObject** objects, uint32_t count) override;
    int AppendTemplate(CXEKTemplatePage* templatePage) override;
    int InsertTemplate(uint32_t index, CXEKTemplatePage* templatePage) override;
    int RemoveTemplate(uint32_t index) override;
    void ClearTemplates() override;
    int MoveTemplate(uint32_t from, uint32_t to) override;
    int ReplaceCharInFont(CXEKFont* font, wchar_t from, wchar_t to) override;
    int ReplaceChar(int32_t fontId, wchar_t from, wchar_t to) override;
    int Rotate(double degrees) override;
    void DropPrepared() override;

    // The page's resource set, made (and the page marked changed) when it
    // has none; null without memory.
    CXEKResourceSet* GetOrCreateResources();

    // The page part's XML for the profile and version. 5 for a null stream.
    int WritePage(IEosStream* stream, int32_t profile, int32_t version);
    // A new page of the same document, in no page list and owned by the
    // caller, holding this page as it stands now: the page part and its
    // resource parts as this page's writers write them, read back. The copy
    // so carries changes not saved yet (and the content of a page that has
    // no stored part) and shares nothing with this page, which stays as it
    // is. Null with the code in result.
    CXEKPage* MakeDetachedCopy(int* result);
    // Writes the page part when it changed (or every part is written), then
    // the page's resource parts; arg is the resource parts' filter flag.
    int SavePart(int32_t profile, int32_t version, int32_t arg);

    // A page made by the document: level 2, an empty resource set and a
    // content with its first layer.
    int InitNewPage();
    // An object with a unit, from another page, placed in the layer its
    // unit belongs to (annotation, form or body layer).
    int AttachObject(CXEKPageObject* object);
    // The first object with the ID leaves the page's object map and the
    // page's resources let go of what it uses (its unit, draw parameter and
    // a text unit's font); unless keepInLayers it also leaves the layers,
    // still alive for the caller to place elsewhere.
    int DetachObject(int32_t id, int keepInLayers);
    // The resources the object draws with (its unit, draw parameter, the
    // units of its clips and a text unit's font) that this page's own parts
    // hold move into the shared set, where every page finds them: 0, or 8.
    int PublishResources(CXEKPageObject* object, CXEKResourceSet* shared);
    // The object with the ID in this page's layers, or null.
    CXEKPageObject* FindObjectById(int32_t id);
    // Drops the go-to operations into [first, last) from the page's actions
    // and from the units of its resources.
    int RemoveGotosInRange(int32_t first, int32_t last);
    // The page's four effective boxes mapped through the matrix (the
    // bounding box of each) become its own boxes.
    int TransformBoxes(const CFloatMatrix& matrix);
    // Another page's resources, layers (through the matrix; where 1 in
    // front, else behind this page's), actions and animations move into
    // this page, renumbered through this document's ID map. resourceSource,
    // when given, hands over its parts first; forms, when given, renames
    // the forms the copied controls are bound to.
    int MergePage(CXEKPage* source, const CFloatMatrix& matrix, int where, CXEKResourceSet* resourceSource,
                  const XEKFormRename* forms = nullptr);

private:
    template <typename Child>
    Child* GetOrCreateChild(Child*& slot);
    template <typename Child>
    void RemoveChild(Child*& slot);
    CXEKPage& Page() const;
    // Level 2, and the content's companion (made with an empty content when
    // the page has none): the level's code, 8 without memory.
    int PrepareContent(CXEKPageContentElement** out);
    // Steps shared by the three add forms: the new object joins the page
    // through place (which puts it into a layer), or is destroyed.
    template <class Place>
    int AddNewObject(CXEKPageObject** out, int nullCode, int failedCode, int outerCode, Place place);
    // An object already made takes its ID and joins the page through place.
    template <class Place>
    int PlaceObject(CXEKPageObject* object, int nullCode, int failedCode, Place place);
    // The page's structure changed: prepared state and the object map are
    // made again on the next use.
    void AfterStructureEdit();
    // RemoveObject with a choice of whether the object itself is destroyed.
    int RemoveObjectImpl(int32_t id, int releaseResource, bool destroy);
    int WriteArea(CXMLWriter& writer, int32_t version);
    // The template lists agree entry for entry, or the resolved one is
    // emptied to be made again from the IDs.
    void SyncTemplateLists();
};
