// Annotation lists read from the Annots array of a one-page book held in
// memory: the array's text and any numbered objects it refers to (from 20
// on, by convention), each list over a document that stays open until the
// fixture ends. Also single values parsed from text through such a book.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/PDF/Annot/AnnotList.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Parser/Parser.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfMemoryDocument.h"

// What the object writer writes for value, without its line ends and the
// blanks it puts before delimiters, so that expected texts stay short.
inline std::string PdfValueText(const CDPKValue& value)
{
    MemoryFileOp file({});
    value.Write(&file);
    std::string text;
    const std::vector<uint8_t>& bytes = file.Bytes();
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = static_cast<char>(bytes[i]);
        const char next = i + 1 < bytes.size() ? static_cast<char>(bytes[i + 1]) : '\0';
        if (c == '\r' || (c == ' ' && (next == '/' || next == '<' || next == '>' || next == '\r' || next == '\0')))
            continue;
        text += c;
    }
    return text;
}

// The entry under key of an annotation dictionary as written: "-" when
// absent, "ref N G" for a numbered object held in place.
inline std::string PdfAnnotEntry(const CDPKValue& dictionary, const char* key)
{
    CDPKValue value;
    dictionary.GetDict()->GetRawByName(value, key);
    if (value.IsNone() || value.IsNull())
        return "-";
    if (const CDPKObject* object = value.GetObject(); object != nullptr && object->IsIndirect())
        return "ref " + std::to_string(object->GetObjNum()) + " " + std::to_string(object->GetGenNum());
    return PdfValueText(value);
}

// The read interface id of the annotation at index of list.
template <typename T>
T* AnnotReads(IDPKAnnotList& list, unsigned index, int id)
{
    return static_cast<T*>(list.GetAt(index)->QueryInterface(id));
}

class PdfAnnotPages {
public:
    // The list of a page whose dictionary has /Annots[annots].
    std::unique_ptr<CDPKAnnotList> List(const std::string& annots, std::map<int, std::string> extra = {})
    {
        PdfMemoryDocument& book = Book("/Annots[" + annots + "]", std::move(extra));
        CDPKValue page;
        book.document->Parser()->LoadObject(page, 3, 0);
        CDPKValue array;
        page.GetDict()->Get(array, DPKNames::Annots);
        return std::make_unique<CDPKAnnotList>(book.document.get(), array, kDPKChangeNone);
    }

    static std::string Written(const CDPKValue& value) { return PdfValueText(value); }

    // Object 20 of a book, parsed from text (a dictionary, an array ...).
    CDPKValue Value(const std::string& text)
    {
        PdfMemoryDocument& book = Book("", {{20, text}});
        CDPKValue value;
        book.document->Parser()->LoadObject(value, 20, 0);
        return value;
    }

    // The book: page 3 with pageEntries, the extra objects.
    PdfMemoryDocument& Book(const std::string& pageEntries, std::map<int, std::string> extra)
    {
        extra[1] = "<</Type/Catalog/Pages 2 0 R>>";
        AddPdfPages(extra, 3, 1, 4, {{0, pageEntries}});
        m_books.push_back(std::make_unique<PdfMemoryDocument>(PdfFileOfObjects(extra)));
        EXPECT_TRUE(m_books.back()->opened);
        return *m_books.back();
    }

private:
    std::vector<std::unique_ptr<PdfMemoryDocument>> m_books;
};

// One write-back case: the list of an Annots array, an edit of it, then the
// first annotation written back and one key of its dictionary compared.
struct PdfWriteBackCase {
    const char* name;
    const char* annots;
    std::function<void(IDPKAnnotList&)> edit;
    const char* key;
    const char* expected;
};

inline void RunWriteBackCases(PdfAnnotPages& pages, const std::vector<PdfWriteBackCase>& cases)
{
    for (const PdfWriteBackCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = pages.List(c.annots);
        ASSERT_GE(list->GetCount(), 1);
        c.edit(*list);
        auto* annotation = static_cast<CDPKAnnotation*>(list->GetAt(0)->QueryInterface(kDPKAnnotInterfaceObject));
        annotation->WriteBack();
        EXPECT_EQ(PdfAnnotEntry(annotation->Dictionary(), c.key), c.expected);
    }
}
