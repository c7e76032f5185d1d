// Page trees for document tests, made of indirect dictionaries in a
// CPdfDocumentDouble: Page and Pages objects by object number, Kids as
// references, extra entries as the test gives them.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "support/pdf/PdfDocumentDouble.h"

class CPdfPageTreeBuilder {
public:
    using Entries = std::vector<std::pair<const char*, CDPKValue>>;

    explicit CPdfPageTreeBuilder(CPdfDocumentDouble& doc) : m_doc(doc) {}

    // Object number a Page dictionary with the entries.
    CDPKValue Page(int number, Entries entries = {})
    {
        entries.insert(entries.begin(), {"Type", m_doc.NameValue("Page")});
        return Make(number, entries);
    }
    // Object number a Pages dictionary: Count and Kids referring to kids.
    CDPKValue Pages(int number, CDPKValue count, std::initializer_list<int> kids, Entries entries = {})
    {
        entries.insert(entries.begin(), {"Type", m_doc.NameValue("Pages")});
        entries.push_back({"Count", count});
        entries.push_back({"Kids", Refs(kids)});
        return Make(number, entries);
    }
    CDPKValue Pages(int number, int count, std::initializer_list<int> kids, Entries entries = {})
    {
        return Pages(number, PdfInteger(count), kids, std::move(entries));
    }
    // An array of references to objects number, generation 0.
    CDPKValue Refs(std::initializer_list<int> numbers)
    {
        CDPKValue array = m_doc.Array({});
        for (int n : numbers)
            array.GetArray()->Append(PdfRef(n, 0));
        return array;
    }
    // The catalog, object 1, with Pages referring to object pages.
    CDPKValue Catalog(int pages, Entries entries = {})
    {
        entries.insert(entries.begin(), {"Type", m_doc.NameValue("Catalog")});
        entries.push_back({"Pages", PdfRef(pages, 0)});
        return Make(1, entries);
    }

private:
    CDPKValue Make(int number, const Entries& entries)
    {
        CDPKValue dict = m_doc.IndirectDict(number, 0, {});
        for (const auto& entry : entries)
            dict.GetDict()->Set(m_doc.Name(entry.first), entry.second);
        return dict;
    }

    CPdfDocumentDouble& m_doc;
};
