// Real documents' colour spaces through the resources object: every
// ColorSpace resource of every page and of the forms it draws resolves to a
// colour space, and one given by reference is made once per document and
// shared by everything that names it. The documents are opened by the file
// parser, which is the cache's document.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "support/pdf/PdfCorpusDocument.h"
#include "support/pdf/PdfOpenedFile.h"

namespace ORVIA_UNITY_ID {

namespace {

// The leaves of the page tree in order, each with its Resources (inherited
// where the page has none).
void CollectPages(const CDPKValue& node, const CDPKValue& inherited, std::set<const void*>& seen, int depth,
                  std::vector<CDPKValue>& pages)
{
    CDPKDict* dict = node.GetDict();
    if (dict == nullptr || depth > 64 || !seen.insert(dict).second)
        return;
    CDPKValue resources;
    dict->GetByName(resources, "Resources");
    if (!resources.IsDict())
        resources = inherited;
    CDPKValue kids;
    dict->GetByName(kids, "Kids");
    if (CDPKArray* array = kids.GetArray()) {
        for (int i = 0; i < array->GetCount(); ++i) {
            CDPKValue kid;
            array->GetAt(kid, i);
            CollectPages(kid, resources, seen, depth + 1, pages);
        }
        return;
    }
    pages.push_back(resources);
}

// Checks the colour spaces of one Resources dictionary and of the forms it
// names (each form once, under the resources it was first met in).
struct Walk {
    explicit Walk(CDPKParser* parser) : document(parser), cache(parser) {}

    CDPKParser* document;
    CDPKResourceCache cache;
    std::map<std::pair<int, int>, CDPKColorSpace*> shared;
    std::set<std::pair<int, int>> forms;
    int resources = 0;
    std::vector<std::string> failed;

    void Visit(const CDPKValue& value, CDPKResources* parent, const std::string& where, int depth)
    {
        CDPKResources here;
        here.Init(document, &value, parent, &cache, false);
        CDPKValue category;
        here.GetCategoryDict(category, kDPKResColorSpace);
        CDPKDict* dict = category.GetDict();
        for (int i = 0; dict != nullptr && i < dict->GetCount(); ++i) {
            const char* name = dict->GetKeyAt(i);
            ++resources;
            CDPKColorSpace* space = here.GetColorSpace(name);
            if (space == nullptr) {
                failed.push_back(where + " /" + name);
                continue;
            }
            CDPKValue raw;
            dict->GetRawByName(raw, name);
            int number = 0, generation = 0;
            if (raw.GetRef(number, generation)) {
                // The first use makes it; every later one gets the same.
                auto [it, added] = shared.emplace(std::make_pair(number, generation), space);
                EXPECT_EQ(it->second, space) << where << " /" << name;
            }
            space->Release();
        }
        here.GetCategoryDict(category, kDPKResXObject);
        CDPKDict* xobjects = category.GetDict();
        for (int i = 0; xobjects != nullptr && depth < 8 && i < xobjects->GetCount(); ++i) {
            // Forms are told apart by their object numbers: the parser makes
            // a new stream object on every load.
            const char* key = xobjects->GetKeyAt(i);
            CDPKValue raw, form, formResources;
            xobjects->GetRawByName(raw, key);
            int number = 0, generation = 0;
            if (raw.GetRef(number, generation) && !forms.insert({number, generation}).second)
                continue;
            xobjects->GetAt(form, i);
            const auto* stream = static_cast<const CDPKStream*>(form.IsStream() ? form.GetObject() : nullptr);
            if (stream == nullptr || stream->GetDict() == nullptr)
                continue;
            stream->GetDict()->GetByName(formResources, "Resources");
            if (formResources.IsDict())
                Visit(formResources, &here, where + " form /" + key, depth + 1);
        }
    }
};

class ColorSpaceCorpusTest : public PdfCorpusTest {};

} // namespace

TEST_P(ColorSpaceCorpusTest, EveryColorSpaceResourceResolvesAndIsSharedByReference)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    PdfOpenedFile file(path);
    ASSERT_TRUE(file.parser.IsOk());
    CDPKValue pagesRoot;
    const CDPKValue root = file.Load(file.parser.GetRootNumber(), file.parser.GetRootGeneration());
    ASSERT_TRUE(root.IsDict());
    root.GetDict()->GetByName(pagesRoot, "Pages");
    std::vector<CDPKValue> pages;
    std::set<const void*> seen;
    CollectPages(pagesRoot, CDPKValue(), seen, 0, pages);
    ASSERT_FALSE(pages.empty());

    Walk walk(&file.parser);
    for (size_t p = 0; p < pages.size(); ++p)
        walk.Visit(pages[p], nullptr, "page " + std::to_string(p + 1), 0);
    EXPECT_TRUE(walk.failed.empty()) << walk.failed.size() << " of " << walk.resources << ", first "
                                     << walk.failed.front();
    EXPECT_EQ(walk.cache.GetColorSpaceCount(), int(walk.shared.size()));
    RecordProperty("pages", int(pages.size()));
    RecordProperty("colorSpaceResources", walk.resources);
    RecordProperty("sharedByReference", int(walk.shared.size()));
}

INSTANTIATE_TEST_SUITE_P(Documents, ColorSpaceCorpusTest, ::testing::ValuesIn(kPdfCorpusDocuments), PdfCorpusTestName);

}  // namespace ORVIA_UNITY_ID
