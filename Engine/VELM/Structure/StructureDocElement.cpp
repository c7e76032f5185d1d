/*
 * Edits and saves the list of sections that makes up a document's story, working on a
 * CXEKStructureDoc that the element reaches through its owner pointer. Sections are raw pointers
 * in a vector, and the edit methods load the story before they change that vector. After a change
 * they mark the element modified, and where sections are pruned, deleted or replaced they also
 * call Reload, which rebuilds the data derived from the story. WriteParts is the save path: it has
 * WriteXML fill a stream, stores that stream through the context, then writes the style table's
 * part. Editing needs a document whose mode is 0.
 */
#include <algorithm>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

// Lets a unique_ptr own the writer, so WriteXML can return at any point without freeing it by
// hand.
struct WriterDelete {
    void operator()(CXMLWriter* writer) const { delete writer; }
};

// Gives 0 for a document without an owner. In UpdateSections that clamps the end page of such a
// source to 1, so a start page of 1 or more is turned down as an invalid argument.
int32_t PageCountOf(const CXEKStructureDoc& doc)
{
    return doc.GetOwner() != nullptr ? static_cast<int32_t>(doc.GetOwner()->GetPageCountValue()) : 0;
}

} // namespace

// The downcast is not checked at run time, so m_owner must point to a CXEKStructureDoc or be null.
// A null owner comes back as null.
CXEKStructureDoc* CXEKStructureDocElement::Doc() const { return static_cast<CXEKStructureDoc*>(m_owner); }

// The editor interface is answered by this element even when it has no owner; other ids need the
// document.
void* CXEKStructureDocElement::QueryInterface(int id)
{
    if (id == kXEKStructureDocEditorInterfaceId)
        return this;
    CXEKStructureDoc* doc = Doc();
    if (doc == nullptr)
        return nullptr;
    // The result is a bare void*, so the conversion to the interface type has to happen here. With
    // several base classes the interface's address can differ from the document's own.
    if (id == kXEKStructureDocInterfaceId)
        return static_cast<IXEKStructureDoc*>(doc);
    return doc->QueryInterface(id);
}

// Gate for the methods that move, remove or prune sections: it needs mode 0 and a content loader,
// then loads the story. AddSection makes the same tests itself in order to return a separate code
// for each case.
int CXEKStructureDocElement::EnsureEditable()
{
    CXEKStructureDoc* doc = Doc();
    if (doc == nullptr || doc->m_mode != 0 || doc->m_content == nullptr)
        return EngineResult::kFailed;
    return doc->EnsureLoaded();
}

// Creates the table on first use, so a plain request can mark the document modified. Null means
// there is no owner, context or part namer, that no name could be made, or that memory ran out; in
// those cases nothing has been installed.
CXEKStyleTable* CXEKStructureDocElement::GetStyleTable()
{
    CXEKStructureDoc* doc = Doc();
    if (doc == nullptr)
        return nullptr;
    if (doc->m_styleTable != nullptr)
        return doc->m_styleTable;
    CXEKDocContext* context = doc->GetContext();
    CXEKPartNamer* namer = context != nullptr ? context->GetPartNamer() : nullptr;
    if (namer == nullptr)
        return nullptr;
    CWideString folder;
    GetParentFolder(doc->m_partPath, folder);
    CWideString name;
    if (namer->NewStyleTablePartName(folder, name) != EngineResult::kOk)
        return nullptr;
    auto* table = new (std::nothrow) CXEKStyleTable(doc, name.GetString());
    if (table == nullptr)
        return nullptr;
    // The document's styles name and the installed table are set together here and cleared
    // together in RemoveStyleTable; keep them in step.
    doc->styles = name;
    doc->InstallStyleTable(table);
    SetModified();
    return table;
}

int CXEKStructureDocElement::RemoveStyleTable()
{
    CXEKStructureDoc* doc = Doc();
    if (doc == nullptr || doc->m_styleTable == nullptr)
        return EngineResult::kOk;
    doc->InstallStyleTable(nullptr);
    doc->styles = CWideString();
    SetModified();
    return EngineResult::kOk;
}

// With three sections, index 1 inserts before the second one, while -1 or 3 appends. The out
// pointer is cleared first, so a caller sees null after a failure.
int CXEKStructureDocElement::AddSection(int index, CXEKSection** out)
{
    if (out != nullptr)
        *out = nullptr;
    CXEKStructureDoc* doc = Doc();
    if (doc == nullptr || doc->m_mode != 0)
        return kDerived;
    if (doc->m_content == nullptr)
        return kNoLoader;
    if (const int loaded = doc->EnsureLoaded(); loaded != EngineResult::kOk)
        return EngineResult::Propagate(loaded, kLoadFailed);
    // A document may have no story vector yet; it is created with the first section.
    if (doc->story == nullptr && (doc->story = new (std::nothrow) std::vector<CXEKSection*>()) == nullptr)
        return EngineResult::kOutOfMemory;
    auto* section = new (std::nothrow) CXEKSection();
    if (section == nullptr)
        return EngineResult::kOutOfMemory;
    section->SetParent(doc);
    auto& list = *doc->story;
    const auto at = index >= 0 && static_cast<size_t>(index) < list.size() ? list.begin() + index : list.end();
    list.insert(at, section);
    SetModified();
    if (out != nullptr)
        *out = section;
    return EngineResult::kOk;
}

// The target is the section's index after the move. Moving 0 to 2 in A B C D first leaves B C D,
// then inserts at 2 to give B C A D. Equal indexes are refused as an invalid argument.
int CXEKStructureDocElement::MoveSection(int from, int to)
{
    if (EnsureEditable() != EngineResult::kOk || Doc()->story == nullptr)
        return EngineResult::kFailed;
    auto& list = *Doc()->story;
    const int count = static_cast<int>(list.size());
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return EngineResult::kInvalidArgument;
    CXEKSection* section = list[static_cast<size_t>(from)];
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, section);
    SetModified();
    return EngineResult::kOk;
}

int CXEKStructureDocElement::RemoveSection(int index)
{
    if (EnsureEditable() != EngineResult::kOk || Doc()->story == nullptr)
        return EngineResult::kFailed;
    auto& list = *Doc()->story;
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return EngineResult::kInvalidArgument;
    // The pointer is kept because erase only drops the vector's entry; the section itself is
    // deleted at the end, after Reload.
    CXEKSection* section = list[static_cast<size_t>(index)];
    list.erase(list.begin() + index);
    SetModified();
    // The paragraph list forgets the section's paragraphs before they go.
    Reload();
    delete section;
    return EngineResult::kOk;
}

// Writes a StructureRoot element holding an optional Styles element and then one Story element per
// section. A document whose mode is not 0 writes nothing and still reports success.
int CXEKStructureDocElement::WriteXML(IEosStream* stream, int32_t profile, int32_t version)
{
    if (stream == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKStructureDoc* doc = Doc();
    if (doc->m_mode != 0)
        return EngineResult::kOk;
    // A story still being read would be written cut short.
    if (doc->m_content != nullptr) {
        if (const int loaded = doc->EnsureLoaded(); loaded != EngineResult::kOk)
            return EngineResult::Propagate(loaded, kLoadFailed);
    }
    std::unique_ptr<CXMLWriter, WriterDelete> writer(CreateXMLWriter(stream, &doc->m_partPath));
    if (writer == nullptr)
        return kNoWriter;
    // Ties a result to the place where it arose. Each later step runs only while r is 0, so the
    // first failure is the one returned.
    const auto step = [](int result, int location) { return EngineResult::Propagate(result, location); };
    int r = step(writer->WriteDeclaration(nullptr), kWriteDeclaration);
    if (r == 0)
        r = step(writer->StartElement(L"StructureRoot"), kWriteRoot);
    const CXEKStyleTable* table = doc->m_styleTable;
    // The reference is left out when the table has no styles or no part name. The path is made
    // relative on a local copy, leaving the table's own name as it is.
    if (r == 0 && table != nullptr && table->GetStyleCount() > 0 && !table->GetPartName().IsEmpty()) {
        CWideString relative = table->GetPartName();
        writer->MakeRelative(relative);
        r = step(WriteTextElement(*writer, L"Styles", relative), kWriteStyles);
    }
    if (doc->story != nullptr) {
        for (CXEKSection* section : *doc->story) {
            CXEKSectionElement* element = section->EnsureElement();
            if (r == 0 && element == nullptr)
                r = EngineResult::kOutOfMemory;
            if (r == 0)
                r = step(writer->StartElement(L"Story"), kWriteStory);
            if (r == 0)
                r = step(element->Write(writer.get(), profile, version), kWriteStory);
            if (r == 0)
                r = step(writer->EndElement(L"Story"), kWriteStory);
        }
    }
    if (r == 0)
        r = step(writer->EndElement(L"StructureRoot"), kWriteEnd);
    if (r == 0)
        r = step(writer->Close(), kWriteEnd);
    return r;
}

// Profile A returns 23 whatever the version, since it is tested before the version limit. Both
// tests come before anything is stored.
int CXEKStructureDocElement::WriteParts(int32_t profile, int32_t version)
{
    IEosStream* made = nullptr;
    int r = CreateStream(&made, 3, nullptr, 0);
    if (r != EngineResult::kOk || made == nullptr)
        return EngineResult::Propagate(r == EngineResult::kOk ? EngineResult::kFailed : r, kNoStream);
    XEKStreamPtr stream(made);
    if (profile == kXEKProfileA)
        return 23;
    if (version <= kXEKFormat10)
        return 22;
    CXEKStructureDoc* doc = Doc();
    CXEKDocContext* context = doc->GetContext();
    // An untouched story is not stored again unless the context asks for everything to be written.
    // The style table below is handled whether or not the story changed.
    const bool changed = m_state.touched != 0 || m_state.modified != 0 || (context != nullptr && context->GetWriteAll());
    if (changed) {
        if (doc->m_partPath.IsEmpty())
            return kNoPartPath;
        if (context == nullptr)
            return kStorePart;
        if (const int loaded = doc->EnsureLoaded(); loaded != EngineResult::kOk)
            return EngineResult::Propagate(loaded, kLoadFailed);
        if ((r = WriteXML(stream.get(), profile, version)) != EngineResult::kOk)
            return r;
        // The binary container is written only where the package's schema
        // can read it back.
        r = context->WritePartFromStream(doc->m_partPath.GetString(), stream.get(), context->GetBaseKeyIfActive(),
                                         context->GetXmlPartFilter(profile));
        if (r != EngineResult::kOk)
            return EngineResult::Propagate(r, kStorePart);
    }
    if (doc->m_styleTable != nullptr) {
        CXEKStyleTableElement* element = doc->m_styleTable->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if ((r = element->WritePart(profile, version)) != EngineResult::kOk)
            return EngineResult::Propagate(r, kStyleTablePart);
    }
    // With a target package in the context, the modified state is left standing after the write.
    if (context == nullptr || !context->HasTargetPackage())
        ClearModified();
    return EngineResult::kOk;
}

// Returns 1 when no story or no sections remain and 0 when some do; a document that can't be
// edited gives kFailed instead.
int CXEKStructureDocElement::RemoveMatchingSections(int32_t firstPage, int32_t endPage)
{
    if (EnsureEditable() != EngineResult::kOk)
        return EngineResult::kFailed;
    CXEKStructureDoc* doc = Doc();
    bool changed = false;
    for (size_t i = 0; doc->story != nullptr && i < doc->story->size();) {
        CXEKSectionElement* element = (*doc->story)[i]->EnsureElement();
        if (element == nullptr)
            break;
        // Paragraphs may lose fragments here: the list is taken again below.
        const int empty = element->PruneGroups(firstPage, endPage);
        // Set for a visited section even if it stays, because pruning may have changed its
        // contents without emptying it.
        changed = true;
        // After a removal the next section slides into slot i, so the index moves on only when the
        // section stays.
        if (empty != 0)
            RemoveSection(static_cast<int>(i));
        else
            ++i;
    }
    if (changed) {
        SetModified();
        Reload();
    }
    return doc->story == nullptr || doc->story->empty() ? 1 : 0;
}

// Builds a new story from our pages before the insert, the other document's pages and the rest of
// ours. Page ranges start at 1 and exclude their end. With 10 pages of ours, insertAt 4, fromPage
// 2 and endPage 5, the passes cover our 1 to 3, their 2 to 4 and our 4 to 10.
int CXEKStructureDocElement::UpdateSections(CXEKStructureDoc* other, int32_t insertAt, int32_t fromPage,
                                            int32_t endPage)
{
    CXEKStructureDoc* doc = Doc();
    if (other == nullptr || other->m_mode != 0 || doc->m_mode != 0)
        return EngineResult::kInvalidArgument;
    if (fromPage >= endPage)
        return EngineResult::kInvalidArgument;
    const int32_t count = PageCountOf(*doc);
    // Clamped to one past the last page: with 10 pages, 99 becomes 11 and the inserted pages go at
    // the end. 0 becomes 1, and negative values are refused below.
    int32_t insert = std::min(insertAt, count + 1);
    if (insert == 0)
        insert = 1;
    const int32_t end = std::min(endPage, PageCountOf(*other) + 1);
    const int32_t from = fromPage == 0 ? 1 : fromPage;
    if (from >= end || insert < 1)
        return EngineResult::kInvalidArgument;
    if (doc->m_content == nullptr)
        return kNoLoader;
    if (const int loaded = doc->EnsureLoaded(); loaded != EngineResult::kOk)
        return EngineResult::Propagate(loaded, kLoadFailed);
    if (const int loaded = other->EnsureLoaded(); loaded != EngineResult::kOk)
        return EngineResult::Propagate(loaded, kLoadFailed);

    // Pages copied within one book share its styles already.
    CXEKStyleTable* theirs = other != doc ? other->m_styleTable : nullptr;
    if (theirs != nullptr && theirs->GetStyleCount() > 0) {
        // GetStyleTable creates our table if there is none, so the copied styles have somewhere to
        // go.
        CXEKStyleTable* ours = GetStyleTable();
        CXEKStyleTableElement* element = ours != nullptr ? ours->EnsureElement() : nullptr;
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if (const int copied = element->CopyFrom(theirs); copied != EngineResult::kOk)
            return EngineResult::Propagate(copied, kCopyStyles);
    }

    if (other->story != nullptr && !other->story->empty()) {
        auto* list = new (std::nothrow) std::vector<CXEKSection*>();
        if (list == nullptr)
            return EngineResult::kOutOfMemory;
        CXEKDocContext* context = doc->GetContext();
        // The inserted pages, and the styles copied above, have IDs of this
        // book now: the context's ID map tells them.
        const CXEKIDMap* ids = context != nullptr ? context->GetIDMap() : nullptr;
        bool failed = false;
        // Copies the part of a section that falls in the page range. A null copy is skipped and is
        // not an error. Once failed is set, later copies are deleted instead of inserted, so none
        // leaks.
        const auto adopt = [&](const CXEKSection* section, int32_t first, int32_t last, bool theirs) {
            CXEKSectionElement* element = const_cast<CXEKSection*>(section)->EnsureElement();
            if (element == nullptr) {
                failed = true;
                return;
            }
            if (CXEKSection* copy = element->CopyForRange(context, first, last)) {
                copy->SetParent(doc);
                if (theirs && ids != nullptr)
                    copy->EnsureElement()->UpdateGroups(*ids);
                if (!failed && XEKInsertIntoList(list, -1, copy) == EngineResult::kOk)
                    return;
                failed = true;
                delete copy;
            }
        };
        // Our story on the pages before the insert, then theirs, then ours
        // from the insert on.
        if (doc->story != nullptr)
            for (const CXEKSection* section : *doc->story)
                adopt(section, 1, insert, false);
        for (const CXEKSection* section : *other->story)
            adopt(section, from, end, true);
        if (doc->story != nullptr)
            for (const CXEKSection* section : *doc->story)
                adopt(section, insert, count + 1, false);
        // The old story has not been touched up to here, so a failure only drops the new list;
        // styles already copied stay in our table.
        if (failed) {
            XEKDeleteOwnedList(list);
            return EngineResult::kOutOfMemory;
        }
        std::vector<CXEKSection*>* old = doc->story;
        doc->story = list;
        // The paragraph list points into the old story until it is taken
        // again.
        Reload();
        XEKDeleteOwnedList(old);
    }
    SetModified();
    return EngineResult::kOk;
}

// Call this after the story vector has changed and before removed sections are deleted. A document
// with another mode or without a loader has nothing to rebuild and reports success.
int CXEKStructureDocElement::Reload()
{
    CXEKStructureDoc* doc = Doc();
    if (doc == nullptr || doc->m_mode != 0 || doc->m_content == nullptr)
        return EngineResult::kOk;
    if (doc->m_cache != nullptr)
        doc->m_cache->Clear();
    // The result is held back so that the page contents are dropped even when the rebuild fails.
    const int result = static_cast<CXEKStoryLoader*>(doc->m_content.get())->Rebuild();
    // The pages' story link tables list pieces of the story as it was.
    if (CXEKDoc* owner = doc->GetOwner())
        owner->DropPageContents();
    return result;
}
