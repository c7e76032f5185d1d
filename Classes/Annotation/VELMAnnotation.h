// The annotation store of VELM books opened as annotatable. The book keeps
// its annotations and bookmarks inside its own file, as the reading-data XML
// of the document extension part "ReadingData". While the book is open the
// store works on the shared annotation table (CMKDataBase): opening copies
// the part into the table, every edit changes the table, and saving writes
// the book's rows back into the part and saves the VELM file. Bookmarks are
// rows of type 3 of the same table, also kept as bookmark dictionaries (with
// their row id under "annID") for the reading screen.
//
// Opening a book drops and rebuilds the shared table, whatever book it held:
// only the reading engine of the open book may make this store, never a
// second engine opened on the same or another book beside it.
//
// The extension part is written and removed through the document's updater
// (IXEKDocUpdater), which also saves the package.
#pragma once

#include "Classes/Annotation/DocAnnotation.h"

#include <cstdint>
#include <memory>
#include <vector>

class IXEKDoc;
class IXEKStructureDoc;
class IXEKVELMFile;

class CMKVELMAnnotation : public CMKDocAnnotation {
public:
    // The extension record that names the reading data.
    static constexpr char16_t kReadingDataPartID[] = u"A3F7E980EFD1445995D60F2DCB1C8CB6";
    static constexpr char16_t kReadingDataName[] = u"ReadingData";
    static constexpr char16_t kReadingDataVersion[] = u"1";

    // None of the three is owned: the engine releases them. The structure
    // document is kept for the engine and not used here.
    CMKVELMAnnotation(IXEKVELMFile* file, IXEKDoc* doc, IXEKStructureDoc* structDoc);

    IXEKVELMFile* xekFile() const { return _pXEKFile; }
    IXEKDoc* xekDoc() const { return _pXEKDoc; }
    IXEKStructureDoc* structDoc() const { return _pStructDoc; }

    // Fills the table with the book's reading data (fresh row ids in the
    // order of the XML); a missing or unreadable part gives no annotations.
    void loadAnnotation() override;
    // When something changed: the book's rows go back into the part (the
    // part is removed when there are none) and the book is saved. 0 when
    // saved or nothing had changed; kMKReadingDataSaveFailed when the book
    // was not written, and then bChanged stays set so that a later save
    // tries again.
    int saveAnnotation() override;
    // Table operations; each also marks the store changed.
    int addAnnot(const std::shared_ptr<CMKAnnotationObject>& object) override;
    int deleteAnnot(const std::shared_ptr<CMKAnnotationObject>& object) override;
    void updateAnnObject(const std::shared_ptr<CMKAnnotationObject>& object) override;
    std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPageNumber(int32_t page) override;
    // The pages of the book's rows in the annotation table.
    std::vector<int32_t> getAnnotatedPageNumbers() override;

    // The bookmark list is the table's bookmark rows.
    int loadBookMark() override;
    // Appends one dictionary per bookmark row to the array.
    void getBookmarkFromVELM(const pf::CValue& array);
    int addBookMark(const pf::CValue& dictionary) override;
    int deleteBookMark(size_t index) override;
    // Every bookmark of the page, then the list is read again.
    int deleteBookMarks(int64_t page) override;
    int deleteBookMark(int64_t page, int64_t paraIndex, int64_t elemIndex) override;
    // Deletes the row named by the dictionary's "annID".
    void deleteBookmarkFromVELM(const pf::CValue& dictionary);
    // Every dictionary's row gets its title and change time (a dictionary
    // without row gets a new row); the list itself is not replaced.
    int updateBookMark(const pf::CValue& array) override;
    // Every dictionary becomes a new row.
    void importBookmarksDataToVELM(const pf::CValue& array);

    // The reading data of the book's extension part; null without one.
    std::shared_ptr<CMKAnnotationObjects> parserExtentionData();
    // Writes the data as the extension part, or removes the part for null
    // or empty data, then saves the book: true when the book was saved.
    bool saveExtentionData(const std::vector<uint8_t>* data);

    // The bookmark object of a dictionary as the table stores it; nID from
    // "annID" when withRowID.
    static std::shared_ptr<CMKAnnBookmarkObject> BookmarkOfDictionary(const pf::CValue& dictionary, bool withRowID);

private:
    IXEKVELMFile* _pXEKFile;
    IXEKDoc* _pXEKDoc;
    IXEKStructureDoc* _pStructDoc;
};
