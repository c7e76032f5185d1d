/*
 * Carries a book's annotations between the extension part of its document and the shared
 * annotation table. Loading parses the part and fills the table; saving reads the rows back,
 * serialises them and gives the bytes to the document updater. Edits in between go straight to the
 * table and mark the store changed, which is what lets saveAnnotation do its work. Bookmarks also
 * live as dictionaries in a list in memory, tied to their rows by "annID", so a change to one side
 * has to be followed on the other.
 */
#include "Classes/Annotation/VELMAnnotation.h"

#include "Classes/Annotation/AnnotationDates.h"
#include "Classes/Annotation/AnnotationParser.h"
#include "Classes/Annotation/AnnotationResult.h"
#include "Classes/Annotation/DataBase.h"
#include "Classes/Kit/Core/StringBridge.h"
#include "Engine/VELM/VELMEngine.h"

#include <string_view>

namespace {

// Wide strings for one engine call, freed when the call is over.
class CEngineStrings {
public:
    // The pointer stays valid only as long as this object, so the object must outlive the engine
    // call that reads the string. A failed allocation is returned as null and not stored.
    const wchar_t* Make(std::u16string_view text)
    {
        wchar_t* made = CMKStringBridge::allocWCharWithString(text);
        if (made != nullptr)
            m_made.push_back(made);
        return made;
    }
    ~CEngineStrings()
    {
        for (wchar_t* made : m_made)
            CMKStringBridge::deallocWChar(made);
    }

private:
    std::vector<wchar_t*> m_made;
};

} // namespace

CMKVELMAnnotation::CMKVELMAnnotation(IXEKVELMFile* file, IXEKDoc* doc, IXEKStructureDoc* structDoc)
    : _pXEKFile(file), _pXEKDoc(doc), _pStructDoc(structDoc)
{
}

std::shared_ptr<CMKAnnotationObjects> CMKVELMAnnotation::parserExtentionData()
{
    if (_pXEKDoc == nullptr)
        return nullptr;
    // Declared before the record, so it is destroyed after it, and the strings are still there
    // when the record is released.
    CEngineStrings strings;
    __EK_EXTENSIONDATA record;
    record.PartID = strings.Make(kReadingDataPartID);
    record.Name = strings.Make(kReadingDataName);
    record.Version = strings.Make(kReadingDataVersion);
    // Zero means the part was found. Only a missing part ID stops the lookup beforehand; the
    // release below is reached only after a successful get.
    if (record.PartID == nullptr || _pXEKDoc->GetExtensionDataByID(&record) != 0)
        return nullptr;
    std::shared_ptr<CMKAnnotationObjects> objects;
    // An empty record leaves objects null, the same result as a book without the part. Parsing has
    // to come before the release, because the parser reads the record's own buffer.
    if (record.Data.size >= 1 && record.Data.data != nullptr)
        objects = AnnotationParser::loadAnnotation(record.Data.data, record.Data.size);
    _pXEKDoc->ReleaseExtensionData(&record);
    return objects;
}

bool CMKVELMAnnotation::saveExtentionData(const std::vector<uint8_t>* data)
{
    if (_pXEKDoc == nullptr)
        return false;
    auto* updater = static_cast<IXEKDocUpdater*>(_pXEKDoc->QueryInterface(IXEKDocUpdater::kInterfaceId));
    if (updater == nullptr)
        return false;
    CEngineStrings strings;
    const wchar_t* partID = strings.Make(kReadingDataPartID);
    if (partID == nullptr)
        return false;
    if (data != nullptr && !data->empty()) {
        // The record only lends the bytes: the engine copies them into the
        // part, and the record frees nothing.
        XEKFileData bytes;
        // The cast only fits the field's type. The caller's vector keeps the bytes and must not
        // change during the call.
        bytes.data = const_cast<uint8_t*>(data->data());
        bytes.size = static_cast<uint32_t>(data->size());
        XEKExtensionRecord record;
        record.partID = partID;
        record.name = strings.Make(kReadingDataName);
        record.version = strings.Make(kReadingDataVersion);
        record.author = strings.Make(u"1");
        record.company = strings.Make(u"1");
        record.data = &bytes;
        // The limit is tested on the full size because bytes.size is already cut to 32 bits:
        // 4294967296 bytes would show there as 0. Too large a size gives an error code without
        // calling the engine.
        const int added = data->size() <= UINT32_MAX ? updater->AddExtension(&record) : kMKAnnotInvalidArgument;
        bytes.data = nullptr;
        // A part that was not written must not pass for a saved book.
        if (added != 0)
            return false;
    } else {
        // A book that never had the part has nothing to remove; any other
        // refusal leaves the old part in the file, so it is not a save.
        const int removed = updater->RemoveExtension(partID);
        if (removed != 0 && removed != kMKAnnotInvalidArgument)
            return false;
    }
    // Both branches end here, so true needs the change to the part and the save of the package to
    // succeed.
    return updater->SaveWithMode(1) == 0;
}

void CMKVELMAnnotation::loadAnnotation()
{
    // The part is read before the table is touched. The file ID is set before the rows are stored,
    // and a null result is handed on to the table as it is.
    const std::shared_ptr<CMKAnnotationObjects> objects = parserExtentionData();
    const std::shared_ptr<CMKDataBase> table = CMKDataBase::sharedDatabase();
    table->insertAnnotationsInfo();
    table->setFileIDbyPath(filePath());
    table->saveAnnotations2Database(objects.get());
}

int CMKVELMAnnotation::saveAnnotation()
{
    if (!bChanged())
        return kMKAnnotOk;
    const std::shared_ptr<CMKDataBase> table = CMKDataBase::sharedDatabase();
    // What gets written is taken from the table, not from the objects read at loading, so an edit
    // that never reached the table would be lost.
    const std::shared_ptr<CMKAnnotationObjects> objects = table->getAllAnnotations();
    if (objects != nullptr && objects->getAnnotationCount() > 0) {
        const std::vector<uint8_t> data = AnnotationParser::saveAnnotation(*objects);
        if (!saveExtentionData(&data))
            return kMKReadingDataSaveFailed;
        // The base class step comes only after the book was written. A failure returns before it,
        // which is how bChanged stays set for another try.
        return CMKDocAnnotation::saveAnnotation();
    }
    // No rows is only "no annotations" when the table is there to ask: a
    // table that could not be read must not empty the book's reading data.
    if (!table->isExistsTable(CMKDataBase::kTableName))
        return kMKReadingDataSaveFailed;
    // The book has no annotations left: the part goes. bChanged stays set.
    return saveExtentionData(nullptr) ? kMKAnnotOk : kMKReadingDataSaveFailed;
}

int CMKVELMAnnotation::addAnnot(const std::shared_ptr<CMKAnnotationObject>& object)
{
    CMKDocAnnotation::addAnnot(object);
    // Passes on the table's own result, where 1 means the row went in (see addBookMark), not a
    // kMKAnnot code.
    return CMKDataBase::sharedDatabase()->insertAnnObject(object.get());
}

int CMKVELMAnnotation::deleteAnnot(const std::shared_ptr<CMKAnnotationObject>& object)
{
    // The base class is called even for a null object, which then returns 0. Otherwise 1 means the
    // table deleted the row.
    CMKDocAnnotation::deleteAnnot(object);
    if (object == nullptr)
        return 0;
    return CMKDataBase::sharedDatabase()->deleteAnnObject(object->nID()) ? 1 : 0;
}

void CMKVELMAnnotation::updateAnnObject(const std::shared_ptr<CMKAnnotationObject>& object)
{
    CMKDocAnnotation::updateAnnObject(object);
    CMKDataBase::sharedDatabase()->updateAnnObject(object.get());
}

std::shared_ptr<CMKAnnotationObjects> CMKVELMAnnotation::getAnnObjectsfromPageNumber(int32_t page)
{
    // Answered from the table, so edits not yet saved to the book are included.
    return CMKDataBase::sharedDatabase()->getAnnotationsfromStartPageNumber(page);
}

std::vector<int32_t> CMKVELMAnnotation::getAnnotatedPageNumbers()
{
    return CMKDataBase::sharedDatabase()->getAnnotatedPageNumbers();
}

std::shared_ptr<CMKAnnBookmarkObject> CMKVELMAnnotation::BookmarkOfDictionary(const pf::CValue& dictionary,
                                                                              bool withRowID)
{
    auto bookmark = std::make_shared<CMKAnnBookmarkObject>();
    bookmark->setStrContent(dictionary.Get(u"title").AsText());
    bookmark->setNPageNumber(static_cast<int32_t>(dictionary.Get(u"pageNo").AsInteger()));
    // The date lives in the value, which must outlive the pointer to it.
    const pf::CValue dateValue = dictionary.Get(u"date");
    // Without a date value under the key, the created time stays as the new object has it.
    if (const pf::CDateValue* date = dateValue.DateValue())
        bookmark->setCreatedTime(MKDeviceDateFormatter(kMKPlainTimePattern).Format(pf::CDate(date->seconds)));
    bookmark->setNParaIndex(static_cast<uint32_t>(dictionary.Get(u"paraIndex").AsInteger()));
    bookmark->setNElemIndex(static_cast<uint32_t>(dictionary.Get(u"elemIndex").AsInteger()));
    // Callers that want a new row pass false, so that an old "annID" in the dictionary is not
    // carried over.
    if (withRowID)
        bookmark->setNID(static_cast<uint32_t>(dictionary.Get(u"annID").AsInteger()));
    return bookmark;
}

int CMKVELMAnnotation::loadBookMark()
{
    // Starting from a new array keeps a second load from listing the rows twice and drops entries
    // whose rows are gone.
    MutableBookMarkArray() = pf::CValue::Array();
    getBookmarkFromVELM(MutableBookMarkArray());
    return kMKAnnotOk;
}

// The array is const but still grows: a pf::CValue gives access to shared contents, so Append here
// reaches the caller's list.
void CMKVELMAnnotation::getBookmarkFromVELM(const pf::CValue& array)
{
    const std::shared_ptr<CMKAnnotationObjects> rows = CMKDataBase::sharedDatabase()->getBookmarksAnnObject();
    if (rows == nullptr || rows->annObjects() == nullptr)
        return;
    for (const std::shared_ptr<CMKAnnotationObject>& row : *rows->annObjects()) {
        const auto* bookmark = dynamic_cast<const CMKAnnBookmarkObject*>(row.get());
        if (bookmark == nullptr)
            continue;
        pf::CValue entry = pf::CValue::Dictionary();
        // A time that cannot be parsed leaves the "date" key out, and an empty title leaves out
        // "title", so readers of the entry must allow for both being absent.
        if (auto date = MKDeviceDateFormatter(kMKStoredTimePattern).Parse(bookmark->createdTime()))
            entry.Set(u"date", pf::CValue::Date(date->SecondsSince1970()));
        if (!bookmark->strContent().empty())
            entry.Set(u"title", pf::CValue::Text(bookmark->strContent()));
        entry.Set(u"pageNo", pf::CValue::Integer(bookmark->nPageNumber()));
        entry.Set(u"paraIndex", pf::CValue::Integer(bookmark->nParaIndex()));
        entry.Set(u"elemIndex", pf::CValue::Integer(bookmark->nElemIndex()));
        entry.Set(u"annID", pf::CValue::Integer(bookmark->nID()));
        array.Append(entry);
    }
}

int CMKVELMAnnotation::addBookMark(const pf::CValue& dictionary)
{
    setBChanged(true);
    const std::shared_ptr<CMKAnnBookmarkObject> bookmark = BookmarkOfDictionary(dictionary, false);
    const int inserted = CMKDataBase::sharedDatabase()->insertAnnObject(bookmark.get());
    // The row ID is known only after the insert. It is set before the append so that the listed
    // entry can later be deleted by it.
    dictionary.Set(u"annID", pf::CValue::Integer(bookmark->nID()));
    MutableBookMarkArray().Append(dictionary);
    return inserted == 1 ? kMKAnnotOk : kMKAnnotTableFailed;
}

void CMKVELMAnnotation::deleteBookmarkFromVELM(const pf::CValue& dictionary)
{
    setBChanged(true);
    // Only the row goes. The list is the caller's task: deleteBookMark erases the item,
    // deleteBookMarks loads the list again.
    CMKDataBase::sharedDatabase()->deleteAnnObject(static_cast<uint32_t>(dictionary.Get(u"annID").AsInteger()));
}

int CMKVELMAnnotation::deleteBookMark(size_t index)
{
    pf::CArray* items = MutableBookMarkArray().ArrayItems();
    if (items == nullptr || index >= items->size())
        return kMKAnnotInvalidArgument;
    // The row must go first, since its ID is read from the item that the next line erases. With
    // three items, index 2 is the last one accepted.
    deleteBookmarkFromVELM((*items)[index]);
    items->erase(items->begin() + static_cast<std::ptrdiff_t>(index));
    return kMKAnnotOk;
}

int CMKVELMAnnotation::deleteBookMarks(int64_t page)
{
    const pf::CValue& list = bookMarkArray();
    // The list is not changed inside the loop, so no index shifts. With entries on pages 4, 7 and
    // 4, deleting page 4 removes two rows, and the reload then leaves only the entry for page 7.
    for (size_t i = 0; i < list.Count(); ++i) {
        const pf::CValue entry = list.At(i);
        if (entry.Get(u"pageNo").AsInteger() == page)
            deleteBookmarkFromVELM(entry);
    }
    return loadBookMark();
}

int CMKVELMAnnotation::deleteBookMark(int64_t page, int64_t paraIndex, int64_t elemIndex)
{
    const int64_t found = FindBookMark(page, paraIndex, elemIndex);
    // A bookmark that is not found counts as success and does not mark the store changed.
    if (found < 0)
        return kMKAnnotOk;
    return deleteBookMark(static_cast<size_t>(found));
}

int CMKVELMAnnotation::updateBookMark(const pf::CValue& array)
{
    if (array.Count() > 0)
        setBChanged(true);
    const std::shared_ptr<CMKDataBase> table = CMKDataBase::sharedDatabase();
    int result = kMKAnnotOk;
    // A failed row does not end the loop: the others are still tried, and the result keeps the
    // failure.
    for (size_t i = 0; i < array.Count(); ++i) {
        const pf::CValue entry = array.At(i);
        const std::shared_ptr<CMKAnnBookmarkObject> bookmark = BookmarkOfDictionary(entry, true);
        // Kept to notice a new row: an ID of 7 that is still 7 after the insert leaves the
        // dictionary alone, while one that comes back as 12 is written to "annID".
        const uint32_t before = bookmark->nID();
        if (table->insertAnnObject(bookmark.get()) != 1)
            result = kMKAnnotTableFailed;
        // A dictionary that had no row names its new one, so that deleting
        // it later finds the row.
        else if (bookmark->nID() != before)
            entry.Set(u"annID", pf::CValue::Integer(bookmark->nID()));
    }
    return result;
}

void CMKVELMAnnotation::importBookmarksDataToVELM(const pf::CValue& array)
{
    if (array.Count() > 0)
        setBChanged(true);
    const std::shared_ptr<CMKDataBase> table = CMKDataBase::sharedDatabase();
    // The new row IDs are not written back and the list is not extended, so imported bookmarks
    // show up there only after loadBookMark.
    for (size_t i = 0; i < array.Count(); ++i)
        table->insertAnnObject(BookmarkOfDictionary(array.At(i), false).get());
}
