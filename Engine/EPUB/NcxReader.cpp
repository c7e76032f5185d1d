/*
 * Turns the parse events of the NCX into a tree of navPoints stored in the package. ReadNcx sets
 * the package and path, ReadPackagePart feeds the element and text handlers, and Reset ends the
 * read. A start tag pushes a state and its end tag pops it, so the top state tells which children
 * count. Open navPoints wait on a second stack, m_open, until their end tag hands them to their
 * parent or to the package. The manifest must be filled first, because a content src is matched to
 * its item at once.
 */
#include "Engine/EPUB/NcxReader.h"

#include <cwchar>

#include "Engine/Base/NumberParse.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/Keywords.h"
#include "Engine/EPUB/OpfReader.h"
#include "Engine/EPUB/Package.h"
#include "Engine/EPUB/Vocabulary.h"

namespace {

// Reader states: the element the reader is inside.
constexpr int kNcxDocument = 0; // kDocumentState
constexpr int kNcx = 1;
constexpr int kNavMap = 2;
constexpr int kNavPoint = 3;
constexpr int kNavLabel = 4;
constexpr int kContent = 5;
constexpr int kLabelText = 6;
constexpr int kNcxIgnored = 7;

} // namespace

EPKNavPoint* AppendNavPoint(EPKNavPoint& parent, std::unique_ptr<EPKNavPoint> child)
{
    if (!parent.children)
        parent.children = std::make_unique<std::vector<std::unique_ptr<EPKNavPoint>>>();
    parent.children->push_back(std::move(child));
    return parent.children->back().get();
}

int CEPKNcxReader::ReadNcx(CZipArchive* archive, const EPKManifestItem* ncxItem, CEPKPackage* package)
{
    if (ncxItem == nullptr || package == nullptr)
        return EPKResult::kPartArguments;
    package->m_ncxEntries.clear();
    m_package = package;
    m_ncxPath = ncxItem->href;
    int result = ReadPackagePart(archive, ncxItem->href.GetString(), this);
    // The flag is tested before Reset clears it, and a failed read keeps its own code.
    if (result == EngineResult::kOk && !m_navMapFound)
        result = EPKNcxCode::kNoNavMap;
    Reset();
    return result;
}

void CEPKNcxReader::Reset()
{
    m_open.clear();
    m_prefix.clear();
    ResetStates();
    m_navMapFound = false;
    m_sequence = 0;
    m_package = nullptr;
}

void CEPKNcxReader::ScanNamespace(const char** attributes)
{
    ForEachNamespaceUtf8(attributes, [this](const char* prefix, const char* uri) {
        if (Utf8IsNoCase(uri, EPKKeywords::kNcxNamespace))
            m_prefix = prefix;
    });
}

void CEPKNcxReader::OnStartElementUtf8(const char* name, const char** attributes)
{
    if (TopState() < 0 || m_package == nullptr)
        return;
    const char* local = name;
    Utf8StripPrefix(name, m_prefix, &local);
    int next = kNcxIgnored;
    switch (TopState()) {
    case kNcxDocument:
        // The root is matched by the end of its name, because no prefix is known until its own
        // declarations are scanned.
        if (Utf8EndsWithName(name, EPKKeywords::kNcx)) {
            next = kNcx;
            ScanNamespace(attributes);
        }
        break;
    case kNcx:
        if (Utf8Is(local, EPKKeywords::kNavMap)) {
            next = kNavMap;
            m_navMapFound = true;
        }
        break;
    case kNavMap:
        if (Utf8Is(local, EPKKeywords::kNavPoint)) {
            next = kNavPoint;
            StartNavPoint(attributes);
        }
        break;
    case kNavPoint:
        if (Utf8Is(local, EPKKeywords::kNavPoint)) {
            next = kNavPoint;
            StartNavPoint(attributes);
        } else if (m_open.empty()) {
            break;
        } else if (Utf8Is(local, EPKKeywords::kNavLabel)) {
            next = kNavLabel;
        } else if (Utf8Is(local, EPKKeywords::kNcxContent)) {
            next = kContent;
            EPKLinkTarget& target = m_open.back().point->target;
            ResolveHref(target.href, Widen(Utf8Attribute(attributes, EPKKeywords::kSrc)), m_ncxPath.GetString());
            ResolveTarget(*m_package, target);
        }
        break;
    case kNavLabel:
        if (Utf8Is(local, EPKKeywords::kText))
            next = kLabelText;
        break;
    case kLabelText:
        // Markup inside a label (<tt>, <i>) keeps its text in the label.
        next = kLabelText;
        break;
    default:
        break;
    }
    // Ignored elements are pushed too, so that each end tag pops the state of its own element.
    PushState(next);
}

void CEPKNcxReader::OnEndElementUtf8()
{
    const int ended = PopState();
    if (ended == kNavPoint)
        EndNavPoint();
    else if (ended == kNcx || ended == kNavMap)
        Stop();
}

bool CEPKNcxReader::CharactersWanted() const { return TopState() == kLabelText && !m_open.empty(); }

void CEPKNcxReader::OnCharactersUtf8(const char* text, size_t length)
{
    if (CharactersWanted())
        m_open.back().point->label.Append(Widen(text, length));
}

void CEPKNcxReader::StartNavPoint(const char** attributes)
{
    auto point = std::make_unique<EPKNavPoint>();
    const char* playOrder = Utf8Attribute(attributes, EPKKeywords::kPlayOrder);
    point->playOrder = playOrder != nullptr ? WideToNonNegativeInt(Widen(playOrder)) : 0;
    // Numbers run from 1 in the order of the start tags, across all levels.
    point->sequence = ++m_sequence;
    OpenNavPoint open;
    // With 64 navPoints open, the next one goes straight into the children of the one at index 63,
    // and so does anything nested in it, which makes them siblings. The entry is still pushed,
    // without ownership, so that the end tags stay paired.
    if (m_open.size() < static_cast<size_t>(kEPKMaxNavPointDepth)) {
        open.point = point.get();
        open.owned = std::move(point);
    } else {
        open.point = AppendNavPoint(*m_open[kEPKMaxNavPointDepth - 1].point, std::move(point));
    }
    m_open.push_back(std::move(open));
}

void CEPKNcxReader::EndNavPoint()
{
    if (m_open.empty())
        return;
    // A null owner marks an entry that StartNavPoint has already put in the tree; it only has to
    // leave the stack.
    std::unique_ptr<EPKNavPoint> ended = std::move(m_open.back().owned);
    m_open.pop_back();
    if (!ended)
        return; // already in the tree, under the deepest level
    if (m_open.empty())
        m_package->m_ncxEntries.push_back(std::move(ended));
    else
        AppendNavPoint(*m_open.back().point, std::move(ended));
}
