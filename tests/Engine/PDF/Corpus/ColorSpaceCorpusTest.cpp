// Real documents' colour spaces through the resources object: every
// ColorSpace resource of every page and of the forms it draws resolves to a
// colour space, and one given by reference is made once per document and
// shared by everything that names it. The objects come from qpdf's view of the document (streams
// with their data decoded), held by a document double.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "support/PdfCorpusDocument.h"
#include "support/PdfJsonValue.h"
#include "support/PdfValueBuilder.h"

namespace {

using Json = nlohmann::json;

// Every object of qpdf's view into the document double; the trailer comes
// back.
CDPKValue PutAllObjects(const Json& objects, CPdfDocumentDouble& doc)
{
    CDPKValue trailer;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const Json& object = it.value();
        if (it.key() == "trailer") {
            PdfValueFromQpdfJson(trailer, object["value"], doc);
            continue;
        }
        int number = 0, generation = 0;
        if (std::sscanf(it.key().c_str(), "obj:%d %d R", &number, &generation) != 2)
            continue;
        CDPKValue value;
        if (object.contains("stream")) {
            CDPKValue dict;
            PdfValueFromQpdfJson(dict, object["stream"]["dict"], doc);
            value = PdfStreamOf(dict, QpdfStreamBytes(object["stream"].value("data", "")));
        } else if (object.contains("value")) {
            PdfValueFromQpdfJson(value, object["value"], doc);
        }
        doc.Put(number, generation, value);
    }
    return trailer;
}

struct Page {
    CDPKValue resources; // resolved, inherited where the page has none
};

// The leaves of the page tree in order, each with its Resources.
void CollectPages(const CDPKValue& node, const CDPKValue& inherited, CPdfDocumentDouble& doc,
                  std::set<const void*>& seen, int depth, std::vector<Page>& pages)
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
            CollectPages(kid, resources, doc, seen, depth + 1, pages);
        }
        return;
    }
    pages.push_back(Page{resources});
}

// Checks the colour spaces of one Resources dictionary and of the forms it
// names (each form once, under the resources it was first met in).
struct Walk {
    Walk(CPdfDocumentDouble& d, PdfStreamAccessScope& a) : doc(d), access(a), cache(&d) {}

    CPdfDocumentDouble& doc;
    PdfStreamAccessScope& access;
    CDPKResourceCache cache;
    std::map<std::pair<int, int>, CDPKColorSpace*> shared;
    std::set<const void*> forms;
    int resources = 0;
    std::vector<std::string> failed;

    void Visit(const CDPKValue& value, CDPKResources* parent, const std::string& where, int depth)
    {
        CDPKResources here;
        here.Init(&doc, &value, parent, &cache, false);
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
            CDPKValue form, formDict, formResources;
            xobjects->GetAt(form, i);
            if (!form.IsStream() || !forms.insert(form.GetObject()).second)
                continue;
            access.GetDict(formDict, form);
            if (formDict.GetDict() == nullptr)
                continue;
            formDict.GetDict()->GetByName(formResources, "Resources");
            if (formResources.IsDict())
                Visit(formResources, &here, where + " form /" + xobjects->GetKeyAt(i), depth + 1);
        }
    }
};

class ColorSpaceCorpusTest : public PdfCorpusTest {};

} // namespace

TEST_P(ColorSpaceCorpusTest, EveryColorSpaceResourceResolvesAndIsSharedByReference)
{
    ORVIA_QPDF_VIEW_OR_SKIP(path, view);
    CPdfDocumentDouble doc;
    PdfStreamAccessScope access;
    const CDPKValue trailer = PutAllObjects(view.Objects(), doc);
    ASSERT_TRUE(trailer.IsDict());
    CDPKValue root, pagesRoot;
    trailer.GetDict()->GetByName(root, "Root");
    ASSERT_TRUE(root.IsDict());
    root.GetDict()->GetByName(pagesRoot, "Pages");
    std::vector<Page> pages;
    std::set<const void*> seen;
    CollectPages(pagesRoot, CDPKValue(), doc, seen, 0, pages);
    ASSERT_FALSE(pages.empty());

    Walk walk(doc, access);
    for (size_t p = 0; p < pages.size(); ++p)
        walk.Visit(pages[p].resources, nullptr, "page " + std::to_string(p + 1), 0);
    const std::vector<std::string>& failed = walk.failed;
    const int resources = walk.resources;
    const auto& shared = walk.shared;
    CDPKResourceCache& cache = walk.cache;
    EXPECT_TRUE(failed.empty()) << failed.size() << " of " << resources << ", first " << failed.front();
    EXPECT_EQ(cache.GetColorSpaceCount(), int(shared.size()));
    RecordProperty("pages", int(pages.size()));
    RecordProperty("colorSpaceResources", resources);
    RecordProperty("sharedByReference", int(shared.size()));
}

INSTANTIATE_TEST_SUITE_P(Documents, ColorSpaceCorpusTest, ::testing::ValuesIn(kPdfCorpusDocuments), PdfCorpusTestName);
