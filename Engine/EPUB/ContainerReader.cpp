/*
 * Collects the non-empty paths of the container file's rootfile elements into the caller's list,
 * in document order. Start tags push a state chosen from the parent's, end tags pop it, so only a
 * rootfile at the expected depth counts.
 */
#include "Engine/EPUB/ContainerReader.h"

#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/Keywords.h"

namespace {

// Reader states: the element the reader is inside.
constexpr int kContainerDocument = 0; // kDocumentState
constexpr int kContainerIgnored = 1;
constexpr int kContainer = 2;
constexpr int kRootfiles = 3;
constexpr int kRootfile = 4;

} // namespace

int CEPKContainerReader::Read(CZipArchive* archive, std::vector<CWideString>* paths)
{
    if (paths == nullptr)
        return EPKResult::kPartArguments;
    // Borrowed for this call only; paths are appended, so entries already in the list stay, even
    // on failure.
    m_paths = paths;
    m_found = false;
    int result = ReadPackagePart(archive, EPKKeywords::kContainerFile, this);
    // A parse error keeps its own code.
    if (result == EngineResult::kOk && !m_found)
        result = EPKContainerCode::kNoRootfile;
    ResetStates();
    m_paths = nullptr;
    return result;
}

int CEPKContainerReader::OnStartElement(const wchar_t* name, const wchar_t** attributes)
{
    if (TopState() < 0)
        return 0;
    // An unmatched element is pushed too, keeping pops balanced, and its descendants stay ignored:
    // a rootfile directly under container gives 1, not 4.
    int next = kContainerIgnored;
    switch (TopState()) {
    case kContainerDocument:
        if (NamesEqual(name, EPKKeywords::kContainer))
            next = kContainer;
        break;
    case kContainer:
        if (NamesEqual(name, EPKKeywords::kRootfiles))
            next = kRootfiles;
        break;
    case kRootfiles:
        if (NamesEqual(name, EPKKeywords::kRootfile)) {
            next = kRootfile;
            const wchar_t* path = FindAttribute(attributes, EPKKeywords::kFullPath);
            if (path != nullptr && *path != 0) {
                m_paths->emplace_back(path);
                m_found = true;
            }
        }
        break;
    default:
        break;
    }
    PushState(next);
    return 0;
}

int CEPKContainerReader::OnEndElement(const wchar_t*)
{
    // Ending a rootfile or an ignored element does not stop the parse, so later siblings are still
    // read.
    const int ended = PopState();
    // Everything needed is read once the rootfiles end.
    if (ended == kContainerDocument || ended == kContainer || ended == kRootfiles)
        Stop();
    return 0;
}
