// Books of the book builder opened through the reading kit's VELM engine: the
// VELM engine started for the test, books written into a scratch folder, and
// a fixed-strategy double whose pages are one rectangle, so that view points
// and document units are one (a view of the page's size).
#pragma once

#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"
#include "support/bytes/FileBytes.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/VelmBook.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Pages of 148 x 210 document units, the builder's page size.
class KitUnitPageFixed : public CMKDocFixed {
public:
    pf::CRect getPageRectByPageNumber(int32_t, int32_t) override { return pf::MakeRect(0, 0, 148, 210); }
};

// The VELM engine started for one test (no resource folder) and stopped
// after it; the engine's strategies made by the makers given.
class KitVelmEngineScope {
public:
    explicit KitVelmEngineScope(CMKVELMStrategyMakers makers = {})
        : m_started(XEKInitialize(m_folder.WidePath().c_str(), nullptr, nullptr))
    {
        if (!makers.fixed)
            makers.fixed = [](IXEKVELMFile*, IXEKDoc*, IXEKStructureDoc*, int32_t) {
                return std::make_shared<KitUnitPageFixed>();
            };
        CMKVELMEngine::setStrategyMakers(std::move(makers));
    }
    ~KitVelmEngineScope()
    {
        CMKVELMEngine::setStrategyMakers({});
        if (m_started == 0)
            XEKTerminate();
    }
    KitVelmEngineScope(const KitVelmEngineScope&) = delete;
    KitVelmEngineScope& operator=(const KitVelmEngineScope&) = delete;

    int Started() const { return m_started; }
    const ScratchFolder& Folder() const { return m_folder; }
    // The book written as name.velm: its path, empty when it was not written.
    std::u16string Write(const VelmBookSpec& spec, const std::string& name) const
    {
        const std::string path = m_folder.Join(name + ".velm");
        return WriteVelmBook(spec, path) == 0 ? pf::FromUTF8(path) : std::u16string();
    }
    // A package whose one document names a Document part it does not hold:
    // the package opens, the document does not.
    std::u16string WritePartless(const std::string& name) const
    {
        std::vector<uint8_t> bytes;
        if (PackVelmParts(
                {{L"/__main.xml", "<?xml version='1.0' encoding='UTF-8'?><__main Version='1.2' "
                                  "PhysicalModel='VPK' SubsetType='VELM_Full'><DocBody><DocRoot>"
                                  "Doc_0/Document.xml</DocRoot><DocInfo><DocID>ID0</DocID></DocInfo></DocBody>"
                                  "</__main>"}},
                0x102, bytes) != 0)
            return {};
        const std::string path = m_folder.Join(name + ".velm");
        WriteFileBytes(path, bytes);
        return pf::FromUTF8(path);
    }

private:
    ScratchFolder m_folder;
    int m_started;
};

// A document of n plain pages with an outline (the body of "<Outlines>").
inline VelmBookSpec KitVelmOutlineBook(int pages, const std::string& outline)
{
    VelmBookSpec spec;
    VelmBookContent& content = spec.documents[0].content;
    for (int n = 0; n < pages; ++n) {
        VelmBookPage page;
        page.res = "<Paths><Path ID='11' Fill='true'><Rect>0 0 10 10</Rect></Path></Paths>";
        page.content = "<Layer><PageBlock ID='90'><PageObject ID='111' BaseRef='11' CTM='1 0 0 1 5 5'/>"
                       "</PageBlock></Layer>";
        content.pages.push_back(page);
    }
    if (!outline.empty())
        content.afterPages = "<Outlines>" + outline + "</Outlines>";
    return spec;
}

// An outline entry leading to a page (type "XYZ" by default).
inline std::string KitVelmEntry(const std::string& title, long long page, const std::string& dest = "Type='XYZ'",
                                const std::string& children = "")
{
    return "<OutlineElem Title='" + title + "'><Actions><Action Event='LMD'><Goto><Dest " + dest + " PageNum='" +
           std::to_string(page) + "'/></Goto></Action></Actions>" + children + "</OutlineElem>";
}
