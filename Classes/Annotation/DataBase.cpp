/*
 * Stores annotations as rows of one SQLite table and builds the objects again from those rows. An
 * insert picks a Bind function by the object's type and fills numbered parameters; a read passes a
 * query text through getAnnotationsfromSQL to CRowReader, which picks the class by the Type
 * column. New rows and the per-book queries use m_nFileID, so setFileIDbyPath has to come before
 * them. Work on the connection runs inside a CStoreSession, which holds the connection's lock;
 * methods ending in "In" take the caller's session, so that several steps share one hold.
 * createDatabase brings the table up to its schema and publishes the object that sharedDatabase
 * hands out.
 */
#include "Classes/Annotation/DataBase.h"

#include "Classes/Annotation/AnnotationDates.h"
#include "Classes/Annotation/AnnotationParser.h"
#include "Classes/Store/StoreSchema.h"
#include "Classes/Store/StoreStatement.h"
#include "Classes/Store/StoreTransaction.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"

#include <utility>

namespace {

constexpr const char* kTable = "FileAnnotationsInfo";

// The 29 columns in table order with their declared types; the position of
// a column is its parameter number (from 1) and its result column (from 0).
struct Column {
    const char* name;
    const char* type;
};
// The order here is a contract with Param and ResultColumn below: a column put in the middle
// shifts every number after it in both enums. The create and insert texts are built from this list
// and follow by themselves.
constexpr Column kColumns[] = {
    {"AnnID", "integer"},
    {"FileID", "integer"},
    {"CreateTime", "datetime"},
    {"Author", "varchar"},
    {"LastModTime", "datetime"},
    {"Type", "integer"},
    {"PosOrder", "integer"},
    {"Color", "varchar"},
    {"Width", "float"},
    {"Style", "integer"},
    {"StartObjID", "integer"},
    {"StartPageNum", "integer"},
    {"StartObjElemIndex", "integer"},
    {"StartParaIndex", "integer"},
    {"StartElemIndex", "integer"},
    {"EndObjID", "integer"},
    {"EndPageNum", "integer"},
    {"EndObjElemIndex", "integer"},
    {"EndParaIndex", "integer"},
    {"EndElemIndex", "integer"},
    {"Points", "varchar"},
    {"PageNum", "integer"},
    {"CenterX", "float"},
    {"CenterY", "float"},
    {"PositionX", "float"},
    {"PositionY", "float"},
    {"ParaIndex", "integer"},
    {"ElemIndex", "integer"},
    {"Content", "varchar"},
};
constexpr int kColumnCount = static_cast<int>(sizeof kColumns / sizeof kColumns[0]);
static_assert(kColumnCount == 29);

// Parameter numbers of the insert (column positions from 1).
enum Param : int {
    // AnnID, parameter 1, has no entry because no Bind function sets it: it stays null, and SQLite
    // then gives the integer primary key a new row id. Other parameters that a type does not bind
    // are stored as null too.
    kParamFileID = 2,
    kParamCreateTime = 3,
    kParamAuthor = 4,
    kParamLastModTime = 5,
    kParamType = 6,
    kParamPosOrder = 7,
    kParamColor = 8,
    kParamWidth = 9,
    kParamStyle = 10,
    kParamStartPos = 11, // five columns: object id, page, object element, paragraph, element
    kParamEndPos = 16,
    kParamPoints = 21,
    kParamPageNum = 22,
    kParamPositionX = 25,
    kParamPositionY = 26,
    kParamParaIndex = 27,
    kParamElemIndex = 28,
    kParamContent = 29,
};

// Result columns of "SELECT *" (positions from 0).
enum ResultColumn : int {
    // Each value is one less than the matching Param: Content is parameter 29 and result column
    // 28. The numbers hold just for queries that select all columns in table order.
    kColAnnID = 0,
    kColCreateTime = 2,
    kColAuthor = 3,
    kColType = 5,
    kColColor = 7,
    kColWidth = 8,
    kColStyle = 9,
    kColStartPos = 10,
    kColEndPos = 15,
    kColPoints = 20,
    kColPageNum = 21,
    kColPositionX = 24,
    kColPositionY = 25,
    kColParaIndex = 26,
    kColElemIndex = 27,
    kColContent = 28,
};

std::u16string DeviceName() { return pf::FromUTF8(pf::CurrentDevice().name); }

// Doubles each single quote so that the text can stand between single quotes in a statement: it's
// becomes it''s. Going byte by byte is fine in UTF-8, since no byte of a longer character equals
// the quote. The caller adds the outer quotes.
std::string Quoted(const std::u16string& text)
{
    std::string out;
    for (char c : pf::ToUTF8(text)) {
        out.push_back(c);
        if (c == '\'')
            out.push_back('\'');
    }
    return out;
}

void BindText(CStoreStatement& statement, int index, const std::u16string& text)
{
    statement.BindText(index, pf::ToUTF8(text));
}

// An absent value becomes null and not an empty text; the reader tests for null and then leaves
// the object's own default alone.
void BindOptionalText(CStoreStatement& statement, int index, const std::optional<std::u16string>& text)
{
    if (text)
        BindText(statement, index, *text);
    else
        statement.BindNull(index);
}

std::u16string ColumnText(const CStoreStatement& statement, int column)
{
    return pf::FromUTF8(statement.ColumnText(column));
}

// Keeps the low 32 bits of the stored number, so a value that was written as -1 comes back as
// 4294967295.
uint32_t ColumnUnsigned(CStoreStatement& statement, int column)
{
    return static_cast<uint32_t>(statement.ColumnInt64(column));
}

// Reads five neighbouring columns from "first" on, in the same order in which BindPosition writes
// them; the two have to change together.
std::shared_ptr<CMKRefPosObject> ColumnPosition(CStoreStatement& statement, int first)
{
    return std::make_shared<CMKRefPosObject>(ColumnUnsigned(statement, first), ColumnUnsigned(statement, first + 1),
                                             ColumnUnsigned(statement, first + 2), ColumnUnsigned(statement, first + 3),
                                             ColumnUnsigned(statement, first + 4));
}

// A null position is written as a default-made one, so a text mark without a reference still gets
// numbers in all five columns and not nulls.
void BindPosition(CStoreStatement& statement, int first, const CMKRefPosObject* pos)
{
    const CMKRefPosObject value = pos ? *pos : CMKRefPosObject();
    statement.BindInt(first, value.nRefID());
    statement.BindInt(first + 1, value.nPageNumber());
    statement.BindInt(first + 2, value.nObjectElemIndex());
    statement.BindInt(first + 3, value.nParaIndex());
    statement.BindInt(first + 4, value.nParaElemIndex());
}

// The columns every row shares: book, creation time, author, type, order.
void BindCommon(CStoreStatement& statement, int32_t fileID, const CMKAnnotationObject& object, std::u16string author)
{
    // The book comes from the caller's m_nFileID, not from the object. LastModTime is not set
    // here: of the inserts, BindNote alone fills it, and other rows keep null there until an
    // update writes it.
    statement.BindInt(kParamFileID, fileID);
    CMKDataBase::setObjectTime(statement, object);
    BindText(statement, kParamAuthor, author);
    statement.BindInt(kParamType, object.nType());
    statement.BindInt(kParamPosOrder, 0);
}

std::u16string AuthorOrDevice(const CMKAnnotationObject& object)
{
    return object.author().empty() ? DeviceName() : object.author();
}

// Serves highlights as it is and line marks through BindLineMark. Both the reference and each of
// its ends may be null; BindPosition fills in for them.
void BindTextMark(CStoreStatement& statement, int32_t fileID, const CMKAnnTextBlockObject& object)
{
    BindCommon(statement, fileID, object, AuthorOrDevice(object));
    BindOptionalText(statement, kParamColor, AnnotationParser::fromColor2NSString(object.color()));
    const CMKRefContentObject* reference = object.refObject().get();
    BindPosition(statement, kParamStartPos, reference ? reference->startPos().get() : nullptr);
    BindPosition(statement, kParamEndPos, reference ? reference->endPos().get() : nullptr);
}

void BindLineMark(CStoreStatement& statement, int32_t fileID, const CMKAnnLineMarkObject& object)
{
    BindTextMark(statement, fileID, object);
    statement.BindDouble(kParamWidth, object.width());
    statement.BindInt(kParamStyle, object.style());
}

// Puts nothing between the head and the table name, so the head must end with a blank and whatever
// is appended must begin with one or with a bracket.
std::string WithTable(const char* head) { return std::string(head) + kTable; }

std::string IdText(uint32_t id)
{
    // Written as a signed number, as the statement texts always have it.
    return std::to_string(static_cast<int32_t>(id));
}

// The kit's schema of the library database: its rows in "schema_version"
// are under the table's name.
constexpr const char* kSchemaOwner = "FileAnnotationsInfo";

// Version 1 is the table as every version of the kit has made it, so a file
// that already has the table is taken as it stands.
const std::string& TableMigrationSQL()
{
    static const std::string sql = [] {
        const std::string create = CMKDataBase::CreateTableSQL();
        const std::string head = "Create TABLE ";
        // Cuts the 13 characters of "Create TABLE " off the common text and puts the form with IF
        // NOT EXISTS before the rest. This needs CreateTableSQL to begin with exactly that head;
        // another spelling of the same length would pass unnoticed, another length would spoil the
        // statement.
        return "CREATE TABLE IF NOT EXISTS " + create.substr(head.size());
    }();
    return sql;
}

// A row turned into its object: text marks go to the front in reverse row
// order, the others after them in row order.
struct CRowReader {
    // Collected in row order and turned round in Take. Rows highlight A, note B, underline C,
    // pencil D give the list C, A, B, D.
    CMKAnnotationObjectArray marks;
    CMKAnnotationObjectArray others;

    // Fills what highlights, underlines and cross-lines have in common. A null colour leaves the
    // object's default, while the reference is always made, with both of its ends.
    void ReadMarkFields(CStoreStatement& statement, CMKAnnTextBlockObject& object)
    {
        ReadBase(statement, object);
        if (!statement.IsNull(kColColor))
            object.setColor(AnnotationParser::fromNSString2Color(ColumnText(statement, kColColor)));
        auto reference = std::make_shared<CMKRefContentObject>();
        reference->setStartPos(ColumnPosition(statement, kColStartPos));
        reference->setEndPos(ColumnPosition(statement, kColEndPos));
        object.setRefObject(std::move(reference));
    }

    // Book, modification time and order are columns that are not read back into the object. The
    // creation time is passed on as the stored text, without parsing.
    static void ReadBase(CStoreStatement& statement, CMKAnnotationObject& object)
    {
        object.setNID(ColumnUnsigned(statement, kColAnnID));
        object.setAuthor(ColumnText(statement, kColAuthor));
        object.setCreatedTime(ColumnText(statement, kColCreateTime));
    }

    static void ReadSimpleText(CStoreStatement& statement, CMKAnnSimpleTextObject& object)
    {
        ReadBase(statement, object);
        if (!statement.IsNull(kColContent))
            object.setStrContent(ColumnText(statement, kColContent));
        object.setNPageNumber(statement.ColumnInt(kColPageNum));
        object.setNParaIndex(ColumnUnsigned(statement, kColParaIndex));
        object.setNElemIndex(ColumnUnsigned(statement, kColElemIndex));
    }

    // Underlines and cross-lines have the same columns, so the class is the one difference between
    // them; Read picks it from the Type column.
    template <typename Line>
    void ReadLine(CStoreStatement& statement)
    {
        auto object = std::make_shared<Line>();
        ReadMarkFields(statement, *object);
        // Widths are stored as reals but read back whole.
        object->setWidth(static_cast<float>(statement.ColumnInt(kColWidth)));
        object->setStyle(statement.ColumnInt(kColStyle));
        marks.push_back(std::move(object));
    }

    void Read(CStoreStatement& statement)
    {
        // A row with a type not listed here is skipped without a sign to the caller, so the list
        // can be shorter than the number of rows.
        switch (statement.ColumnInt(kColType)) {
        case kMKAnnTypeNote: {
            auto note = std::make_shared<CMKAnnNoteObject>();
            ReadSimpleText(statement, *note);
            note->setPtPosition({static_cast<float>(statement.ColumnDouble(kColPositionX)),
                                 static_cast<float>(statement.ColumnDouble(kColPositionY))});
            // The note comes from a row that already exists, so it must not count as newly added.
            note->setBAddedNew(false);
            others.push_back(std::move(note));
            break;
        }
        case kMKAnnTypeBookmark: {
            auto bookmark = std::make_shared<CMKAnnBookmarkObject>();
            ReadSimpleText(statement, *bookmark);
            others.push_back(std::move(bookmark));
            break;
        }
        case kMKAnnTypeHighlight: {
            auto highlight = std::make_shared<CMKAnnHighlightObject>();
            ReadMarkFields(statement, *highlight);
            marks.push_back(std::move(highlight));
            break;
        }
        case kMKAnnTypeUnderline:
            ReadLine<CMKAnnUnderlineObject>(statement);
            break;
        case kMKAnnTypeCrossline:
            ReadLine<CMKAnnCrosslineObject>(statement);
            break;
        case kMKAnnTypePencil: {
            auto pencil = std::make_shared<CMKAnnPencilObject>();
            ReadBase(statement, *pencil);
            pencil->setNPageNumber(statement.ColumnInt(kColPageNum));
            pencil->setWidth(static_cast<float>(statement.ColumnInt(kColWidth)));
            if (!statement.IsNull(kColColor))
                pencil->setColor(AnnotationParser::fromNSString2Color(ColumnText(statement, kColColor)));
            if (!statement.IsNull(kColPoints)) {
                // Text with an odd count of numbers gives no value, and the pencil then keeps its
                // default points; the object is still added to the list.
                if (auto points = AnnotationParser::fromNSString2Points(ColumnText(statement, kColPoints)))
                    pencil->setArrayPoints(std::move(*points));
            }
            others.push_back(std::move(pencil));
            break;
        }
        default:
            break;
        }
    }

    // Meant for one call at the end: the elements are moved out, which leaves null pointers behind
    // in both arrays.
    std::shared_ptr<CMKAnnotationObjects> Take()
    {
        auto list = std::make_shared<CMKAnnotationObjects>();
        CMKAnnotationObjectArray& out = *list->annObjects();
        out.reserve(marks.size() + others.size());
        // The reverse iterators turn the marks round while moving them; the others follow in the
        // order they were read.
        out.insert(out.end(), std::make_move_iterator(marks.rbegin()), std::make_move_iterator(marks.rend()));
        out.insert(out.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
        return list;
    }
};

// Guards the g_shared pointer and nothing else. Statements are guarded by the lock that
// createDatabase is given.
std::mutex g_sharedMutex;
std::shared_ptr<CMKDataBase> g_shared;

} // namespace

// Runs the table's migration in a session of its own. A session that did not open gives its code
// back at once, before any statement is tried; otherwise the result is that of StoreMigrate.
int CMKDataBase::MigrateSchema(const CStoreConnection& connection)
{
    const CStoreMigration migrations[] = {{1, TableMigrationSQL()}};
    CStoreSession session(connection);
    if (session.result() != StoreResult::kOk)
        return session.result();
    return StoreMigrate(session, kSchemaOwner, migrations);
}

std::shared_ptr<CMKDataBase> CMKDataBase::createDatabase(sqlite3* database, std::mutex* lock)
{
    auto made = std::make_shared<CMKDataBase>(database, lock);
    // The migration runs before the object is published, so a thread that calls sharedDatabase
    // meanwhile does not get it with its table still unmade. It also stays outside g_sharedMutex,
    // which keeps the two locks from being held together.
    MigrateSchema(made->m_connection);
    std::lock_guard<std::mutex> guard(g_sharedMutex);
    // Replaces the object shared before. Holders of the earlier one keep it alive through their
    // own pointer and go on using its connection.
    g_shared = made;
    return made;
}

std::shared_ptr<CMKDataBase> CMKDataBase::sharedDatabase()
{
    std::lock_guard<std::mutex> guard(g_sharedMutex);
    // Before any createDatabase the caller gets an object without a connection rather than null. A
    // later createDatabase replaces it for new callers, but a pointer kept from here stays without
    // one, so ask again instead of keeping it.
    if (!g_shared)
        g_shared = std::make_shared<CMKDataBase>(nullptr, nullptr);
    return g_shared;
}

// Opens its own session, so it must not be called while the same thread holds one: the lock is a
// std::mutex, which cannot be taken twice.
bool CMKDataBase::RunStatement(const std::string& sql)
{
    CStoreSession session(m_connection);
    CStoreStatement statement(session, sql);
    return statement.Run() == StoreResult::kOk;
}

void CMKDataBase::setFileIDbyPath(const std::u16string& path)
{
    // Reset first, so a path with no row in FileInfo leaves -1 and not the book set before. If
    // several rows match, the last one read stays.
    m_nFileID = -1;
    const std::string sql =
        "SELECT FileID FROM FileInfo WHERE FilePath = '" + Quoted(getPathRelative(path).value_or(u"")) + "'";
    CStoreSession session(m_connection);
    CStoreStatement statement(session, sql);
    while (statement.Next())
        m_nFileID = statement.ColumnInt(0);
}

// The name is compared exactly, upper and lower case included, although SQLite itself takes table
// names in either case.
bool CMKDataBase::isExistsTable(const std::u16string& name)
{
    const std::string sql = "select name from sqlite_master WHERE type = \"table\" AND name = '" + Quoted(name) + "'";
    CStoreSession session(m_connection);
    CStoreStatement statement(session, sql);
    return statement.Next();
}

std::string CMKDataBase::CreateTableSQL()
{
    std::string sql = std::string("Create TABLE MAIN.[") + kTable + "](";
    // The key column is written apart from the loop, and its declared type in kColumns is not
    // used. Being an integer primary key makes AnnID the row id itself, which is why InsertRow can
    // hand the last row id to an object.
    sql += std::string("[") + kColumns[0].name + "] integer PRIMARY KEY UNIQUE NOT NULL";
    for (int i = 1; i < kColumnCount; ++i)
        sql += std::string(",[") + kColumns[i].name + "] " + kColumns[i].type;
    sql += ");";
    return sql;
}

// Returns 0 whatever the statement does, so a table that is not there makes no difference to the
// caller.
int CMKDataBase::deleteAnnotationTable()
{
    RunStatement(WithTable("drop TABLE "));
    return 0;
}

// The drop and the create run under one hold of the lock and in one
// transaction: no other statement on the connection finds the table gone,
// and a table that cannot be made anew (a full disk) leaves the old one.
int CMKDataBase::insertAnnotationsInfo()
{
    CStoreSession session(m_connection);
    CStoreTransaction transaction(session);
    if (transaction.result() != StoreResult::kOk)
        return 0;
    {
        // A missing table is no failure here.
        CStoreStatement drop(session, WithTable("drop TABLE "));
        drop.Run();
    }
    // Has to be made after the drop has run: SQLite already refuses to compile a create for a
    // table that exists. The block above also ends the drop statement before this one begins.
    CStoreStatement create(session, CreateTableSQL());
    // Without the commit the drop is undone along with the failed create. The method returns 0 on
    // both paths.
    if (create.Run() == StoreResult::kOk)
        transaction.Commit();
    return 0;
}

// Names all columns and gives one question mark for each: the first, 27 from the loop, and the
// last, 29 in all. Since the order is that of kColumns, the Param numbers fit this text.
std::string CMKDataBase::getNewInsertSQLString()
{
    std::string sql = WithTable("INSERT INTO ") + " (" + kColumns[0].name + ",";
    for (int i = 1; i < kColumnCount - 1; ++i)
        sql += std::string(kColumns[i].name) + ",";
    sql += std::string(kColumns[kColumnCount - 1].name) + ")";
    sql += " VALUES(?,";
    for (int i = 1; i < kColumnCount - 1; ++i)
        sql += "?,";
    sql += "?)";
    return sql;
}

// Chooses among three cases: an empty time becomes the present one, a time in the plain pattern is
// rewritten in the stored pattern, and any other text goes in unchanged, so a time that cannot be
// parsed is kept and not lost. The object itself is not altered. The parameter number fits the
// insert statement alone.
void CMKDataBase::setObjectTime(CStoreStatement& statement, const CMKAnnotationObject& object)
{
    const std::u16string& created = object.createdTime();
    std::u16string text;
    if (created.empty()) {
        text = MKDeviceDateFormatter(kMKStoredTimePattern).Format(pf::CDate::Now());
    } else if (auto date = MKDeviceDateFormatter(kMKPlainTimePattern).Parse(created)) {
        text = MKDeviceDateFormatter(kMKStoredTimePattern).Format(*date);
    } else {
        text = created;
    }
    BindText(statement, kParamCreateTime, text);
}

// The row id is that of the connection's latest insert, in whatever table. The FROM part yields
// one row per annotation, of which the first is read, so an empty table gives -1. InsertRow asks
// its session instead and does not depend on this.
int64_t CMKDataBase::getlastInsertAnnID()
{
    CStoreSession session(m_connection);
    CStoreStatement statement(session, WithTable("SELECT last_insert_rowid() FROM ") + " ");
    if (!statement.Next())
        return -1;
    return statement.ColumnInt64(0);
}

namespace {

// Sets the modification time already at the insert, to the present moment, whatever the creation
// time of the note is. Notes fill PageNum and ParaIndex and leave the start and end columns null;
// the page and range queries therefore test both groups.
void BindNote(CStoreStatement& statement, int32_t fileID, const CMKAnnNoteObject& note)
{
    BindCommon(statement, fileID, note, AuthorOrDevice(note));
    BindText(statement, kParamLastModTime, MKDeviceDateFormatter(kMKStoredTimePattern).Format(pf::CDate::Now()));
    // Page and paragraph numbers go in as reals; the column stores them whole.
    statement.BindDouble(kParamPageNum, note.nPageNumber());
    statement.BindDouble(kParamPositionX, note.ptPosition().x);
    statement.BindDouble(kParamPositionY, note.ptPosition().y);
    statement.BindDouble(kParamParaIndex, note.nParaIndex());
    statement.BindDouble(kParamElemIndex, note.nElemIndex());
    BindText(statement, kParamContent, note.strContent());
}

void BindBookmark(CStoreStatement& statement, int32_t fileID, const CMKAnnBookmarkObject& bookmark)
{
    // A bookmark is always the device's own.
    BindCommon(statement, fileID, bookmark, DeviceName());
    statement.BindDouble(kParamPageNum, bookmark.nPageNumber());
    statement.BindDouble(kParamParaIndex, bookmark.nParaIndex());
    statement.BindDouble(kParamElemIndex, bookmark.nElemIndex());
    BindText(statement, kParamContent, bookmark.strContent());
}

// The page goes into PageNum, as for notes. Style and the start and end columns stay null, and so
// do the points when the stroke has none.
void BindPencil(CStoreStatement& statement, int32_t fileID, const CMKAnnPencilObject& pencil)
{
    BindCommon(statement, fileID, pencil, AuthorOrDevice(pencil));
    BindOptionalText(statement, kParamColor, AnnotationParser::fromColor2NSString(pencil.color()));
    statement.BindDouble(kParamWidth, pencil.width());
    BindOptionalText(statement, kParamPoints, AnnotationParser::fromPoints2NSString(pencil.arrayPoints()));
    statement.BindInt(kParamPageNum, pencil.nPageNumber());
}

// Binds the columns of the object's type; false for a type that has no row
// or an object that is not of its type's class.
bool BindByType(CStoreStatement& statement, int32_t fileID, const CMKAnnotationObject& object)
{
    // The type number chooses the columns and the cast confirms the class. Both are needed, since
    // the number is stored in the row and later decides which class CRowReader makes.
    switch (object.nType()) {
    case kMKAnnTypeNote:
        if (auto* note = dynamic_cast<const CMKAnnNoteObject*>(&object)) {
            BindNote(statement, fileID, *note);
            return true;
        }
        return false;
    case kMKAnnTypeBookmark:
        if (auto* bookmark = dynamic_cast<const CMKAnnBookmarkObject*>(&object)) {
            BindBookmark(statement, fileID, *bookmark);
            return true;
        }
        return false;
    case kMKAnnTypeHighlight:
        if (auto* highlight = dynamic_cast<const CMKAnnHighlightObject*>(&object)) {
            BindTextMark(statement, fileID, *highlight);
            return true;
        }
        return false;
    case kMKAnnTypeUnderline:
    case kMKAnnTypeCrossline:
        // One cast to the common base serves both kinds; the Type column, bound from nType(),
        // keeps them apart in the table.
        if (auto* line = dynamic_cast<const CMKAnnLineMarkObject*>(&object)) {
            BindLineMark(statement, fileID, *line);
            return true;
        }
        return false;
    case kMKAnnTypePencil:
        if (auto* pencil = dynamic_cast<const CMKAnnPencilObject*>(&object)) {
            BindPencil(statement, fileID, *pencil);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Lets InsertAnnObjectIn tell a type without a row, which is no failure, from an insert that
// failed. The range needs the type numbers from bookmark to pencil to stay together, and it has to
// agree with the cases of BindByType.
bool HasRowType(int32_t type)
{
    return type == kMKAnnTypeNote || (type >= kMKAnnTypeBookmark && type <= kMKAnnTypePencil);
}

} // namespace

// The insert and the row id run under one hold of the lock: the connection
// is the application's, and another insert between them would hand this
// object another row's id.
int CMKDataBase::InsertRow(CStoreSession& session, const CMKAnnotationObject& object, int64_t* rowID)
{
    // Returns 1 for a row written and 0 otherwise, in which case *rowID is left as it was. A null
    // rowID means that the caller does not want the id.
    CStoreStatement statement(session, getNewInsertSQLString());
    if (!statement || !BindByType(statement, m_nFileID, object))
        return 0;
    // Any failure counts, a broken constraint or a full disk as much as a
    // generic error: the row is not there.
    if (statement.Run() != StoreResult::kOk)
        return 0;
    if (rowID != nullptr)
        *rowID = session.LastInsertRowID();
    return 1;
}

// This insert and the typed ones after it do not look for an existing row, so the same object
// given twice makes two rows. The object is const and does not learn its row id; insertAnnObject
// is the way to get that.
int CMKDataBase::insertNoteObject(const CMKAnnNoteObject& object)
{
    CStoreSession session(m_connection);
    return InsertRow(session, object, nullptr);
}

int CMKDataBase::insertBookmarkObject(const CMKAnnBookmarkObject& object)
{
    CStoreSession session(m_connection);
    return InsertRow(session, object, nullptr);
}

// The columns follow object.nType(), not the method called: an object whose type number does not
// fit its class binds nothing and gives 0.
int CMKDataBase::insertHighlightObject(const CMKAnnHighlightObject& object)
{
    CStoreSession session(m_connection);
    return InsertRow(session, object, nullptr);
}

int CMKDataBase::insertUnderlineObject(const CMKAnnUnderlineObject& object)
{
    CStoreSession session(m_connection);
    return InsertRow(session, object, nullptr);
}

int CMKDataBase::insertDeletelineObject(const CMKAnnCrosslineObject& object)
{
    CStoreSession session(m_connection);
    return InsertRow(session, object, nullptr);
}

int CMKDataBase::insertPencilObject(const CMKAnnPencilObject& object)
{
    CStoreSession session(m_connection);
    return InsertRow(session, object, nullptr);
}

// Writes the object as an update if its id has a row, and as a new row if not. An object with id 0
// and no such row might be inserted as row 42, and its id then becomes 42, so saving it again
// updates that row. AnnID is unique across the whole table, so the check does not look at the
// book.
int CMKDataBase::InsertAnnObjectIn(CStoreSession& session, CMKAnnotationObject& object)
{
    if (AnnObjectExistsIn(session, object.nID()))
        return UpdateAnnObjectIn(session, object);
    // Nothing is written for such a type, yet the result is 1: 0 is kept for inserts that failed.
    if (!HasRowType(object.nType()))
        return 1;
    int64_t rowID = -1;
    if (InsertRow(session, object, &rowID) == 0)
        return 0;
    object.setNID(static_cast<uint32_t>(rowID));
    return 1;
}

// Opens the session once for the check, the write and the row id, so no other user of the lock
// gets in between them.
int CMKDataBase::insertAnnObject(CMKAnnotationObject* object)
{
    if (object == nullptr)
        return 0;
    CStoreSession session(m_connection);
    return InsertAnnObjectIn(session, *object);
}

// A book's annotations go in together: one commit instead of one per row,
// and a book whose list cannot be committed keeps no half of it.
int CMKDataBase::saveAnnotations2Database(const CMKAnnotationObjects* objects)
{
    if (objects == nullptr || !objects->annObjects())
        return 0;
    CStoreSession session(m_connection);
    CStoreTransaction transaction(session);
    // Remembers each object's id from before its insert. The raw pointers are good for the whole
    // call because the list holds the objects.
    std::vector<std::pair<CMKAnnotationObject*, uint32_t>> given;
    for (const auto& object : *objects->annObjects()) {
        if (!object)
            continue;
        given.emplace_back(object.get(), object->nID());
        // The result is not looked at: one object that cannot be written does not keep the rest of
        // the list from going in.
        InsertAnnObjectIn(session, *object);
    }
    // If the transaction did not start, there is nothing to commit or roll back, and the ids stay
    // as the inserts set them.
    if (transaction.result() == StoreResult::kOk && transaction.Commit() != StoreResult::kOk) {
        // The rows are rolled back; so are the ids they handed out.
        transaction.Rollback();
        // Without this an object would keep the id of a row that is gone. Another row could take
        // that number later, and the next save would then update the wrong row.
        for (const auto& [object, id] : given)
            object->setNID(id);
    }
    return 1;
}

namespace {

// The statement text of an update of the object's type; empty for a type
// that has no row.
std::string UpdateSQL(const CMKAnnotationObject& object)
{
    const std::string where = " WHERE AnnID = " + IdText(object.nID());
    const std::string table = WithTable("UPDATE ");
    switch (object.nType()) {
    case kMKAnnTypeNote:
    case kMKAnnTypeBookmark:
        return table + " SET LastModTime = ?, Content = ?" + where;
    case kMKAnnTypeHighlight:
        return table + " SET Color = ?" + where;
    case kMKAnnTypeUnderline:
        return table + " SET Color = ?, Width = ?, Style= ?" + where;
    case kMKAnnTypeCrossline:
        return table + " SET Color = ?, Width = ?, Style = ?" + where;
    case kMKAnnTypePencil:
        return table + " SET Color = ?,Width = ?, Points = ?" + where;
    default:
        return {};
    }
}

} // namespace

// Returns 1 on every path, also for a type without a row. The text is chosen by type number and
// the values by class, and the two must lead to the same set of parameters.
int CMKDataBase::UpdateAnnObjectIn(CStoreSession& session, const CMKAnnotationObject& object)
{
    const std::string sql = UpdateSQL(object);
    if (sql.empty())
        return 1;
    CStoreStatement statement(session, sql);
    if (!statement)
        return 1;
    if (auto* text = dynamic_cast<const CMKAnnSimpleTextObject*>(&object)) {
        BindText(statement, 1, MKDeviceDateFormatter(kMKZonedTimePattern).Format(pf::CDate::Now()));
        BindText(statement, 2, text->strContent());
    } else {
        // A highlight needs this one parameter. Line marks go on with width and style as 2 and 3,
        // pencils with width and points as 2 and 3.
        BindOptionalText(statement, 1, AnnotationParser::fromColor2NSString(object.color()));
        if (auto* line = dynamic_cast<const CMKAnnLineMarkObject*>(&object)) {
            statement.BindDouble(2, line->width());
            statement.BindInt(3, line->style());
        } else if (auto* pencil = dynamic_cast<const CMKAnnPencilObject*>(&object)) {
            statement.BindDouble(2, pencil->width());
            BindOptionalText(statement, 3, AnnotationParser::fromPoints2NSString(pencil->arrayPoints()));
        }
    }
    statement.Run();
    return 1;
}

// A null object counts as done and gives 1, whereas insertAnnObject gives 0 for null.
int CMKDataBase::updateAnnObject(const CMKAnnotationObject* object)
{
    if (object == nullptr)
        return 1;
    CStoreSession session(m_connection);
    return UpdateAnnObjectIn(session, *object);
}

// True says that the statement ran; an id without a row gives true as well, since deleting nothing
// is no error in SQLite.
bool CMKDataBase::deleteAnnObject(uint32_t annID)
{
    return RunStatement(WithTable("DELETE FROM ") + " WHERE AnnID = " + IdText(annID));
}

// Takes the caller's session so that the check and the insert or update after it share one hold of
// the lock.
bool CMKDataBase::AnnObjectExistsIn(CStoreSession& session, uint32_t annID)
{
    CStoreStatement statement(session, WithTable("SELECT AnnID FROM ") + " WHERE AnnID = " + IdText(annID));
    return statement.Next();
}

bool CMKDataBase::isAnnObjectExists(uint32_t annID)
{
    CStoreSession session(m_connection);
    return AnnObjectExistsIn(session, annID);
}

// The text must select all columns in table order, because CRowReader goes by position. The result
// is null when the query gives no row.
std::shared_ptr<CMKAnnotationObjects> CMKDataBase::getAnnotationsfromSQL(const std::string& sql)
{
    CRowReader reader;
    bool any = false;
    {
        CStoreSession session(m_connection);
        CStoreStatement statement(session, sql);
        while (statement.Next()) {
            // Set for each row, also for one whose type the reader skips, so rows of unknown types
            // alone give an empty list and not null.
            any = true;
            reader.Read(statement);
        }
    }
    return any ? reader.Take() : nullptr;
}

namespace {

// The bookmark type's number is written out here and again in BookmarksSQL; it has to follow
// kMKAnnTypeBookmark if that ever changes.
constexpr const char* kNotBookmark = "(Type != 3)";
// Orders by the stored time text. CRowReader then turns the text marks round, so in the finished
// list the marks run from oldest to newest, while notes and pencils after them run from newest to
// oldest.
constexpr const char* kNewestFirst = " ORDER BY CreateTime DESC";

} // namespace

// Bookmarks are included here. Marks with end pages 2, 5 and 9 come out as 9, 5, 2, because
// CRowReader reverses them; notes, bookmarks and pencils have no end page and follow after the
// marks.
std::string CMKDataBase::AllAnnotationsSQL() const
{
    return WithTable("SELECT * FROM ") + " WHERE FileID = " + std::to_string(m_nFileID) + " ORDER BY EndPageNum ";
}

// Text marks match by their start or end page, notes and pencils by PageNum. A highlight from page
// 3 to page 4 is found for both pages. Columns a row left null compare as not true and do not get
// in the way.
std::string CMKDataBase::PageNumberSQL(int32_t page) const
{
    const std::string p = std::to_string(page);
    return WithTable("SELECT * FROM ") + " WHERE FileID = " + std::to_string(m_nFileID) + " AND ((StartPageNum = " + p +
           " OR EndPageNum = " + p + " OR PageNum = " + p + ") AND " + kNotBookmark + ")" + kNewestFirst;
}

// Leaves out the end page, so a mark from page 3 to page 4 is listed under page 3 alone and does
// not turn up twice when pages are gone through one by one.
std::string CMKDataBase::StartPageNumberSQL(int32_t page) const
{
    const std::string p = std::to_string(page);
    return WithTable("SELECT * FROM ") + " WHERE FileID = " + std::to_string(m_nFileID) + " AND ((StartPageNum = " + p +
           " OR PageNum = " + p + ") AND " + kNotBookmark + ")" + kNewestFirst;
}

std::string CMKDataBase::BookmarksSQL() const
{
    return WithTable("SELECT * FROM ") + " WHERE FileID = " + std::to_string(m_nFileID) + " AND (Type = 3)";
}

std::string CMKDataBase::RangeSQL(int32_t s, int32_t e) const
{
    const std::string head =
        WithTable("SELECT * FROM ") + " WHERE FileID = " + std::to_string(m_nFileID) + " AND " + kNotBookmark + " AND ";
    const std::string ss = std::to_string(s), es = std::to_string(e);
    // Two ranges overlap when each starts no later than the other ends. For 10 to 20, a mark over
    // paragraphs 5 to 12 qualifies (5 <= 20 and 12 >= 10) and one over 21 to 25 does not; a note
    // must lie from 10 to 20, both included.
    if (e >= s)
        return head + "((StartParaIndex <= " + es + " AND EndParaIndex >= " + ss + ") OR (ParaIndex >= " + ss +
               " AND ParaIndex <= " + es + "))" + kNewestFirst;
    // An end of -1 leaves the range open: from paragraph 10 on, a mark over 5 to 12 still
    // qualifies through its end.
    if (e == -1)
        return head + "((StartParaIndex >= " + ss + ") OR (EndParaIndex >= " + ss + ") OR (ParaIndex >= " + ss + "))" +
               kNewestFirst;
    // For any other end below the start, the start plays no part and rows are matched against the
    // end alone: with 20 and 8, a mark that ends at paragraph 9 qualifies.
    return head + "((EndParaIndex >= " + es + ") OR (ParaIndex >= " + es + "))" + kNewestFirst;
}

std::shared_ptr<CMKAnnotationObjects> CMKDataBase::getAllAnnotations()
{
    return getAnnotationsfromSQL(AllAnnotationsSQL());
}

std::shared_ptr<CMKAnnotationObjects> CMKDataBase::getAnnotationsfromPageNumber(int32_t page)
{
    return getAnnotationsfromSQL(PageNumberSQL(page));
}

std::shared_ptr<CMKAnnotationObjects> CMKDataBase::getAnnotationsfromStartPageNumber(int32_t page)
{
    return getAnnotationsfromSQL(StartPageNumberSQL(page));
}

std::string CMKDataBase::AnnotatedPagesSQL() const
{
    // The two page columns StartPageNumberSQL matches a page by.
    const std::string rows =
        WithTable(" FROM ") + " WHERE FileID = " + std::to_string(m_nFileID) + " AND " + kNotBookmark;
    // UNION drops repeated pages, and the ORDER BY sorts both halves together under the name the
    // first one gives. Marks starting on pages 3 and 3 and notes on 3 and 7 give 3 and 7, besides
    // the null of the columns left empty.
    return "SELECT StartPageNum AS Page" + rows + " UNION SELECT PageNum" + rows + " ORDER BY Page";
}

// Gives each page once and in rising order, as the query delivers them; these are the pages for
// which getAnnotationsfromStartPageNumber has rows.
std::vector<int32_t> CMKDataBase::getAnnotatedPageNumbers()
{
    std::vector<int32_t> pages;
    CStoreSession session(m_connection);
    CStoreStatement statement(session, AnnotatedPagesSQL());
    while (statement.Next()) {
        // A row of one kind leaves the other's column empty (0).
        const int64_t page = statement.ColumnInt64(0);
        // Read as 64 bits and checked before the cast, so a stored number too large for int32_t is
        // skipped and not cut down to some other page.
        if (page > 0 && page <= INT32_MAX)
            pages.push_back(static_cast<int32_t>(page));
    }
    return pages;
}

// The query asks for no order, and bookmarks are not among the reversed marks, so the list is in
// the order SQLite delivers the rows.
std::shared_ptr<CMKAnnotationObjects> CMKDataBase::getBookmarksAnnObject()
{
    return getAnnotationsfromSQL(BookmarksSQL());
}

// The two unnamed arguments play no part: the match goes by whole paragraphs, so an annotation
// elsewhere in the first or last paragraph is returned too.
std::shared_ptr<CMKAnnotationObjects> CMKDataBase::getAnnotationsfromRange(int32_t startParaIndex, int32_t,
                                                                           int32_t endParaIndex, int32_t)
{
    return getAnnotationsfromSQL(RangeSQL(startParaIndex, endParaIndex));
}
