// The annotation table of the open book, "FileAnnotationsInfo", in the
// application's library database. The application owns the sqlite
// connection and its lock and hands both over; every statement here runs,
// from prepare to finalize, while holding that lock, and the lock is never
// taken twice by one operation (it is not recursive). One shared instance
// serves the process; making it brings the table's schema up to date (the
// kit's row of "schema_version").
//
// The table is a working copy: a VELM book's store drops and rebuilds it
// when the book opens (insertAnnotationsInfo), so only the reading engine of
// that book may fill it, never a second engine opened on the same book. The
// book's annotations live in the book file, which takes the table back when
// the book closes.
//
// Failures are answered, not logged: a statement that cannot be prepared
// gives the operation's failure value (0, false, null or -1).
#pragma once

#include "Classes/Annotation/AnnotationObject.h"
#include "Classes/Store/StoreConnection.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
class CStoreStatement;

class CMKDataBase {
public:
    // The annotation table's name.
    static constexpr char16_t kTableName[] = u"FileAnnotationsInfo";

    // A store over the application's connection and lock, neither owned.
    CMKDataBase(sqlite3* database, std::mutex* lock)
        : _database(database), databaseLock(lock), m_connection(database, lock)
    {
    }

    // Replaces the shared instance by one over the connection and lock,
    // after making or updating the table's schema in the file (a failure
    // there is not reported: the operations answer their failure values).
    static std::shared_ptr<CMKDataBase> createDatabase(sqlite3* database, std::mutex* lock);
    // The shared instance; without createDatabase one with neither
    // connection nor lock, whose operations answer their failure values.
    static std::shared_ptr<CMKDataBase> sharedDatabase();

    // The book path relative to the application's Documents or Caches
    // folder (after the last "/Documents/", else the last "/Caches/"); the
    // path unchanged when neither is found or the match ends it.
    static std::optional<std::u16string> getPathRelative(const std::optional<std::u16string>& path);

    int32_t nFileID() const { return m_nFileID; }
    void setNFileID(int32_t v) { m_nFileID = v; }
    // The FileID of the book in FileInfo (the last one when several rows
    // match), or -1 when it is not there.
    void setFileIDbyPath(const std::u16string& path);

    bool isExistsTable(const std::u16string& name);
    // Drops the annotation table; 0.
    int deleteAnnotationTable();
    // Drops and creates the table empty, in one transaction: when the
    // table cannot be made anew the old one stays; 0.
    int insertAnnotationsInfo();

    // Updates the row when the object's nID names one, else inserts a row
    // of the object's type and gives the object the new row id. 1 when
    // done (nothing is inserted for type 2 or unknown types), 0 for null or
    // a failed insert (the object's nID is then left alone).
    int insertAnnObject(CMKAnnotationObject* object);
    // One row each; 0 when the statement cannot be prepared or the insert
    // fails, else 1.
    int insertNoteObject(const CMKAnnNoteObject& object);
    int insertBookmarkObject(const CMKAnnBookmarkObject& object);
    int insertHighlightObject(const CMKAnnHighlightObject& object);
    int insertUnderlineObject(const CMKAnnUnderlineObject& object);
    int insertDeletelineObject(const CMKAnnCrosslineObject& object);
    int insertPencilObject(const CMKAnnPencilObject& object);
    // The INSERT text with one placeholder per column, in column order.
    static std::string getNewInsertSQLString();
    // Binds the creation time (parameter 3) as "yyyy-MM-dd'T'HH:mm:ss".
    static void setObjectTime(CStoreStatement& statement, const CMKAnnotationObject& object);
    // The row id of the connection's last insert; -1 when the query fails.
    int64_t getlastInsertAnnID();
    // Inserts every object of the list in order, in one transaction (a
    // list that cannot be committed leaves neither rows nor new row ids
    // behind); 0 for null or a list without array, else 1.
    int saveAnnotations2Database(const CMKAnnotationObjects* objects);
    // Writes the changeable fields of the object's row; 1.
    int updateAnnObject(const CMKAnnotationObject* object);
    bool deleteAnnObject(uint32_t annID);
    bool isAnnObjectExists(uint32_t annID);

    // Queries of the book's rows: a new list, or null when no row matches.
    // Text marks come first, in the reverse of their row order, then notes,
    // bookmarks and pencil drawings in row order.
    std::shared_ptr<CMKAnnotationObjects> getAllAnnotations();
    std::shared_ptr<CMKAnnotationObjects> getAnnotationsfromPageNumber(int32_t page);
    std::shared_ptr<CMKAnnotationObjects> getAnnotationsfromStartPageNumber(int32_t page);
    std::shared_ptr<CMKAnnotationObjects> getBookmarksAnnObject();
    // The pages getAnnotationsfromStartPageNumber finds something on,
    // ascending, each once: the annotation list asks for these instead of
    // every page of the book.
    std::vector<int32_t> getAnnotatedPageNumbers();
    // Rows touching paragraphs s to e of a reflowed page; e is -1 when the
    // page runs to the end of the book. The element indexes are not used.
    std::shared_ptr<CMKAnnotationObjects> getAnnotationsfromRange(int32_t startParaIndex, int32_t startElemIndex,
                                                                  int32_t endParaIndex, int32_t endElemIndex);
    std::shared_ptr<CMKAnnotationObjects> getAnnotationsfromSQL(const std::string& sql);

    // The statement texts, for the queries above and their tests.
    static std::string CreateTableSQL();
    std::string AllAnnotationsSQL() const;
    std::string PageNumberSQL(int32_t page) const;
    std::string StartPageNumberSQL(int32_t page) const;
    std::string AnnotatedPagesSQL() const;
    std::string BookmarksSQL() const;
    std::string RangeSQL(int32_t startParaIndex, int32_t endParaIndex) const;

    // Runs the kit's migrations of the table on the connection (under its
    // lock): kOk or the store's code (StoreResult.h).
    static int MigrateSchema(const CStoreConnection& connection);

private:
    // The operations within a session that holds the lock.
    // Inserts the row of the object's type; the new row id in *rowID.
    int InsertRow(CStoreSession& session, const CMKAnnotationObject& object, int64_t* rowID);
    int InsertAnnObjectIn(CStoreSession& session, CMKAnnotationObject& object);
    int UpdateAnnObjectIn(CStoreSession& session, const CMKAnnotationObject& object);
    static bool AnnObjectExistsIn(CStoreSession& session, uint32_t annID);
    // Prepares, steps once and finalizes; false when the statement cannot
    // be prepared or stepping fails.
    bool RunStatement(const std::string& sql);

    sqlite3* _database = nullptr;
    std::mutex* databaseLock = nullptr;
    CStoreConnection m_connection;
    int32_t m_nFileID = -1;
};
