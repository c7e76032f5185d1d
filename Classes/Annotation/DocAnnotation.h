// The annotation store of an open book: the operations the document engines
// call, and the book's bookmark list. On its own (TXT and EPUB books, VELM
// books not opened as annotatable) it keeps no annotations and keeps the
// bookmarks in a property list per book; the stores of other formats derive
// from it.
//
// The bookmark file lies in the container's Library/UserData/Bookmarks and
// is named by the book's path as getPathRelative gives it, with "%" and "/"
// written "%25" and "%2F": books of the same name in different folders keep
// their own lists, and a book at the top of Documents keeps the plain name
// "<file name>.plist" (unless its name holds a "%"). A name longer than a
// file name may be becomes the book's file name, "-" and the MD5 of that
// path.
#pragma once

#include "Classes/Annotation/AnnotationObject.h"
#include "Classes/Kit/Core/PageObject.h"
#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMKDocAnnotation {
public:
    CMKDocAnnotation();
    virtual ~CMKDocAnnotation() = default;
    CMKDocAnnotation(const CMKDocAnnotation&) = delete;
    CMKDocAnnotation& operator=(const CMKDocAnnotation&) = delete;

    // Something changed since the last save.
    bool bChanged() const { return m_bChanged; }
    void setBChanged(bool v) { m_bChanged = v; }
    // The book file; set before loading.
    const std::u16string& filePath() const { return m_filePath; }
    void setFilePath(std::u16string v) { m_filePath = std::move(v); }
    // The bookmark dictionaries in the order they were added.
    const pf::CValue& bookMarkArray() const { return m_bookMarkArray; }

    virtual void loadAnnotation() {}
    // Clears bChanged; 0.
    virtual int saveAnnotation()
    {
        m_bChanged = false;
        return 0;
    }
    virtual int addAnnot(const std::shared_ptr<CMKAnnotationObject>& object);
    virtual int deleteAnnot(const std::shared_ptr<CMKAnnotationObject>& object);
    virtual void updateAnnObject(const std::shared_ptr<CMKAnnotationObject>& object);
    virtual std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPageNumber(int32_t page);
    // The pages holding annotations, ascending: none here.
    virtual std::vector<int32_t> getAnnotatedPageNumbers() { return {}; }
    // The marked text is not known here: null.
    virtual std::shared_ptr<CMKPageTextObject>
    getContentTextforAnnObject(const std::shared_ptr<CMKAnnotationObject>& object);
    virtual void hiddenAnnot(int32_t page) { (void)page; }

    // Reads the bookmark file; a missing or empty file is an empty list.
    // A file that is no list of bookmarks is moved aside and the list
    // starts empty, so bookmarks added from now on are kept:
    // kMKBookmarkFileDamaged, or kMKBookmarkFileHeld when it could not be
    // moved. 0 otherwise.
    virtual int loadBookMark();
    // A new array holding the same dictionaries as the list.
    virtual pf::CValue getBookMark() const;
    virtual bool hasBookMark(int64_t page) const;
    virtual bool hasBookMark(int64_t page, int64_t paraIndex, int64_t elemIndex) const;
    // Each change of the list writes the file; the result is the write's
    // (kMKBookmarkWriteFailed, kMKBookmarkFileHeld), and the change stays
    // in memory whatever it is. An index past the list changes nothing:
    // kMKAnnotInvalidArgument.
    virtual int addBookMark(const pf::CValue& dictionary);
    virtual int deleteBookMark(size_t index);
    // The first bookmark of the page.
    virtual int deleteBookMarks(int64_t page);
    // The first bookmark at the position.
    virtual int deleteBookMark(int64_t page, int64_t paraIndex, int64_t elemIndex);
    // A new dictionary with the title takes the old one's place when the
    // title differs; the file is written either way.
    virtual int updateBookMarkTitle(const std::u16string& title, size_t index);
    // Writes the array as the bookmark file.
    virtual int updateBookMark(const pf::CValue& array);

    // Library/UserData/Bookmarks in the application's container.
    static std::string BookmarkFolder();
    // The file name of a book's bookmark list (see the file comment).
    static std::string BookmarkFileName(const std::u16string& bookPath);
    std::string BookmarkFilePath() const;

protected:
    pf::CValue& MutableBookMarkArray() { return m_bookMarkArray; }
    // The index of the first dictionary at the position, or -1.
    int64_t FindBookMark(int64_t page, int64_t paraIndex, int64_t elemIndex) const;

private:
    bool m_bChanged = false;
    // Set when an unreadable bookmark file could not be moved aside.
    bool m_bWriteHeld = false;
    std::u16string m_filePath;
    pf::CValue m_bookMarkArray;
};
