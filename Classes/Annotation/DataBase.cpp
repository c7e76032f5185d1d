#include "Classes/Annotation/DataBase.h"

#include "Classes/Annotation/AnnotationDates.h"
#include "Classes/Annotation/AnnotationParser.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"

#include <sqlite3.h>

#include <map>
#include <utility>

namespace {

constexpr const char* kTable = "FileAnnotationsInfo";

// The 29 columns in table order with their declared types; the position of
// a column is its parameter number (from 1) and its result column (from 0).
struct Column {
    const char* name;
    const char* type;
};
constexpr Column kColumns[] = {
    {"AnnID", "integer"},          {"FileID", "integer"},         {"CreateTime", "datetime"},
    {"Author", "varchar"},         {"LastModTime", "datetime"},   {"Type", "integer"},
    {"PosOrder", "integer"},       {"Color", "varchar"},          {"Width", "float"},
    {"Style", "integer"},          {"StartObjID", "integer"},     {"StartPageNum", "integer"},
    {"StartObjElemIndex", "integer"}, {"StartParaIndex", "integer"}, {"StartElemIndex", "integer"},
    {"EndObjID", "integer"},       {"EndPageNum", "integer"},     {"EndObjElemIndex", "integer"},
    {"EndParaIndex", "integer"},   {"EndElemIndex", "integer"},   {"Points", "varchar"},
    {"PageNum", "integer"},        {"CenterX", "float"},          {"CenterY", "float"},
    {"PositionX", "float"},        {"PositionY", "float"},        {"ParaIndex", "integer"},
    {"ElemIndex", "integer"},      {"Content", "varchar"},
};
constexpr int kColumnCount = static_cast<int>(sizeof kColumns / sizeof kColumns[0]);
static_assert(kColumnCount == 29);

// Parameter numbers of the insert (column positions from 1).
enum Param : int {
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

std::u16string DeviceName() {
    return pf::FromUTF8(pf::CurrentDevice().name);
}

std::string Quoted(const std::u16string& text) {
    std::string out;
    for (char c : pf::ToUTF8(text)) {
        out.push_back(c);
        if (c == '\'')
            out.push_back('\'');
    }
    return out;
}

// A statement that finalizes itself.
class CStatement {
public:
    CStatement(sqlite3* database, const std::string& sql) {
        if (sqlite3_prepare_v2(database, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~CStatement() { sqlite3_finalize(m_statement); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

void BindText(sqlite3_stmt* statement, int index, const std::u16string& text) {
    const std::string utf8 = pf::ToUTF8(text);
    sqlite3_bind_text(statement, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void BindOptionalText(sqlite3_stmt* statement, int index, const std::optional<std::u16string>& text) {
    if (text)
        BindText(statement, index, *text);
    else
        sqlite3_bind_null(statement, index);
}

std::u16string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (text == nullptr)
        return {};
    return pf::FromUTF8(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))));
}

uint32_t ColumnUnsigned(sqlite3_stmt* statement, int column) {
    return static_cast<uint32_t>(sqlite3_column_int64(statement, column));
}

std::shared_ptr<CMKRefPosObject> ColumnPosition(sqlite3_stmt* statement, int first) {
    return std::make_shared<CMKRefPosObject>(ColumnUnsigned(statement, first), ColumnUnsigned(statement, first + 1),
                                             ColumnUnsigned(statement, first + 2), ColumnUnsigned(statement, first + 3),
                                             ColumnUnsigned(statement, first + 4));
}

void BindPosition(sqlite3_stmt* statement, int first, const CMKRefPosObject* pos) {
    const CMKRefPosObject value = pos ? *pos : CMKRefPosObject();
    sqlite3_bind_int64(statement, first, value.nRefID());
    sqlite3_bind_int64(statement, first + 1, value.nPageNumber());
    sqlite3_bind_int64(statement, first + 2, value.nObjectElemIndex());
    sqlite3_bind_int64(statement, first + 3, value.nParaIndex());
    sqlite3_bind_int64(statement, first + 4, value.nParaElemIndex());
}

// The columns every row shares: book, creation time, author, type, order.
void BindCommon(sqlite3_stmt* statement, int32_t fileID, const CMKAnnotationObject& object, std::u16string author) {
    sqlite3_bind_int(statement, kParamFileID, fileID);
    CMKDataBase::setObjectTime(statement, object);
    BindText(statement, kParamAuthor, author);
    sqlite3_bind_int(statement, kParamType, object.nType());
    sqlite3_bind_int(statement, kParamPosOrder, 0);
}

std::u16string AuthorOrDevice(const CMKAnnotationObject& object) {
    return object.author().empty() ? DeviceName() : object.author();
}

void BindTextMark(sqlite3_stmt* statement, int32_t fileID, const CMKAnnTextBlockObject& object) {
    BindCommon(statement, fileID, object, AuthorOrDevice(object));
    BindOptionalText(statement, kParamColor, AnnotationParser::fromColor2NSString(object.color()));
    const CMKRefContentObject* reference = object.refObject().get();
    BindPosition(statement, kParamStartPos, reference ? reference->startPos().get() : nullptr);
    BindPosition(statement, kParamEndPos, reference ? reference->endPos().get() : nullptr);
}

void BindLineMark(sqlite3_stmt* statement, int32_t fileID, const CMKAnnLineMarkObject& object) {
    BindTextMark(statement, fileID, object);
    sqlite3_bind_double(statement, kParamWidth, object.width());
    sqlite3_bind_int(statement, kParamStyle, object.style());
}

std::string WithTable(const char* head) {
    return std::string(head) + kTable;
}

std::string IdText(uint32_t id) {
    // Written as a signed number, as the statement texts always have it.
    return std::to_string(static_cast<int32_t>(id));
}

std::unique_lock<std::mutex> Hold(std::mutex* lock) {
    return lock ? std::unique_lock<std::mutex>(*lock) : std::unique_lock<std::mutex>();
}

// A row turned into its object: text marks go to the front in reverse row
// order, the others after them in row order.
struct CRowReader {
    CMKAnnotationObjectArray marks;
    CMKAnnotationObjectArray others;

    void ReadMarkFields(sqlite3_stmt* statement, CMKAnnTextBlockObject& object) {
        ReadBase(statement, object);
        if (sqlite3_column_type(statement, kColColor) != SQLITE_NULL)
            object.setColor(AnnotationParser::fromNSString2Color(ColumnText(statement, kColColor)));
        auto reference = std::make_shared<CMKRefContentObject>();
        reference->setStartPos(ColumnPosition(statement, kColStartPos));
        reference->setEndPos(ColumnPosition(statement, kColEndPos));
        object.setRefObject(std::move(reference));
    }

    static void ReadBase(sqlite3_stmt* statement, CMKAnnotationObject& object) {
        object.setNID(ColumnUnsigned(statement, kColAnnID));
        object.setAuthor(ColumnText(statement, kColAuthor));
        object.setCreatedTime(ColumnText(statement, kColCreateTime));
    }

    static void ReadSimpleText(sqlite3_stmt* statement, CMKAnnSimpleTextObject& object) {
        ReadBase(statement, object);
        if (sqlite3_column_type(statement, kColContent) != SQLITE_NULL)
            object.setStrContent(ColumnText(statement, kColContent));
        object.setNPageNumber(sqlite3_column_int(statement, kColPageNum));
        object.setNParaIndex(ColumnUnsigned(statement, kColParaIndex));
        object.setNElemIndex(ColumnUnsigned(statement, kColElemIndex));
    }

    template <typename Line>
    void ReadLine(sqlite3_stmt* statement) {
        auto object = std::make_shared<Line>();
        ReadMarkFields(statement, *object);
        // Widths are stored as reals but read back whole.
        object->setWidth(static_cast<float>(sqlite3_column_int(statement, kColWidth)));
        object->setStyle(sqlite3_column_int(statement, kColStyle));
        marks.push_back(std::move(object));
    }

    void Read(sqlite3_stmt* statement) {
        switch (sqlite3_column_int(statement, kColType)) {
        case kMKAnnTypeNote: {
            auto note = std::make_shared<CMKAnnNoteObject>();
            ReadSimpleText(statement, *note);
            note->setPtPosition({static_cast<float>(sqlite3_column_double(statement, kColPositionX)),
                                 static_cast<float>(sqlite3_column_double(statement, kColPositionY))});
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
            pencil->setNPageNumber(sqlite3_column_int(statement, kColPageNum));
            pencil->setWidth(static_cast<float>(sqlite3_column_int(statement, kColWidth)));
            if (sqlite3_column_type(statement, kColColor) != SQLITE_NULL)
                pencil->setColor(AnnotationParser::fromNSString2Color(ColumnText(statement, kColColor)));
            if (sqlite3_column_type(statement, kColPoints) != SQLITE_NULL) {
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

    std::shared_ptr<CMKAnnotationObjects> Take() {
        auto list = std::make_shared<CMKAnnotationObjects>();
        CMKAnnotationObjectArray& out = *list->annObjects();
        out.reserve(marks.size() + others.size());
        out.insert(out.end(), std::make_move_iterator(marks.rbegin()), std::make_move_iterator(marks.rend()));
        out.insert(out.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
        return list;
    }
};

std::mutex g_sharedMutex;
std::shared_ptr<CMKDataBase> g_shared;

} // namespace

std::shared_ptr<CMKDataBase> CMKDataBase::createDatabase(sqlite3* database, std::mutex* lock) {
    auto made = std::make_shared<CMKDataBase>(database, lock);
    std::lock_guard<std::mutex> guard(g_sharedMutex);
    g_shared = made;
    return made;
}

std::shared_ptr<CMKDataBase> CMKDataBase::sharedDatabase() {
    std::lock_guard<std::mutex> guard(g_sharedMutex);
    if (!g_shared)
        g_shared = std::make_shared<CMKDataBase>(nullptr, nullptr);
    return g_shared;
}

std::optional<std::u16string> CMKDataBase::getPathRelative(const std::optional<std::u16string>& path) {
    if (!path)
        return std::nullopt;
    for (std::u16string_view folder : {std::u16string_view(u"/Documents/"), std::u16string_view(u"/Caches/")}) {
        const size_t at = path->rfind(folder);
        if (at == std::u16string::npos)
            continue;
        const size_t rest = at + folder.size();
        if (rest >= path->size())
            return path;
        return path->substr(rest);
    }
    return path;
}

bool CMKDataBase::RunStatement(const std::string& sql) {
    if (_database == nullptr)
        return false;
    auto held = Hold(databaseLock);
    CStatement statement(_database, sql);
    if (!statement)
        return false;
    const int step = sqlite3_step(statement.get());
    return step == SQLITE_DONE || step == SQLITE_ROW;
}

void CMKDataBase::setFileIDbyPath(const std::u16string& path) {
    m_nFileID = -1;
    if (_database == nullptr)
        return;
    const std::string sql =
        "SELECT FileID FROM FileInfo WHERE FilePath = '" + Quoted(getPathRelative(path).value_or(u"")) + "'";
    auto held = Hold(databaseLock);
    CStatement statement(_database, sql);
    if (!statement)
        return;
    while (sqlite3_step(statement.get()) == SQLITE_ROW)
        m_nFileID = sqlite3_column_int(statement.get(), 0);
}

bool CMKDataBase::isExistsTable(const std::u16string& name) {
    if (_database == nullptr)
        return false;
    const std::string sql = "select name from sqlite_master WHERE type = \"table\" AND name = '" + Quoted(name) + "'";
    auto held = Hold(databaseLock);
    CStatement statement(_database, sql);
    return statement && sqlite3_step(statement.get()) == SQLITE_ROW;
}

std::string CMKDataBase::CreateTableSQL() {
    std::string sql = std::string("Create TABLE MAIN.[") + kTable + "](";
    sql += std::string("[") + kColumns[0].name + "] integer PRIMARY KEY UNIQUE NOT NULL";
    for (int i = 1; i < kColumnCount; ++i)
        sql += std::string(",[") + kColumns[i].name + "] " + kColumns[i].type;
    sql += ");";
    return sql;
}

int CMKDataBase::deleteAnnotationTable() {
    RunStatement(WithTable("drop TABLE "));
    return 0;
}

int CMKDataBase::insertAnnotationsInfo() {
    deleteAnnotationTable();
    RunStatement(CreateTableSQL());
    return 0;
}

std::string CMKDataBase::getNewInsertSQLString() {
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

void CMKDataBase::setObjectTime(sqlite3_stmt* statement, const CMKAnnotationObject& object) {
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

int64_t CMKDataBase::LastInsertIDLocked() {
    CStatement statement(_database, WithTable("SELECT last_insert_rowid() FROM ") + " ");
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(statement.get(), 0);
}

int64_t CMKDataBase::getlastInsertAnnID() {
    if (_database == nullptr)
        return -1;
    auto held = Hold(databaseLock);
    return LastInsertIDLocked();
}

namespace {

void BindNote(sqlite3_stmt* statement, int32_t fileID, const CMKAnnNoteObject& note) {
    BindCommon(statement, fileID, note, AuthorOrDevice(note));
    BindText(statement, kParamLastModTime, MKDeviceDateFormatter(kMKStoredTimePattern).Format(pf::CDate::Now()));
    // Page and paragraph numbers go in as reals; the column stores them whole.
    sqlite3_bind_double(statement, kParamPageNum, note.nPageNumber());
    sqlite3_bind_double(statement, kParamPositionX, note.ptPosition().x);
    sqlite3_bind_double(statement, kParamPositionY, note.ptPosition().y);
    sqlite3_bind_double(statement, kParamParaIndex, note.nParaIndex());
    sqlite3_bind_double(statement, kParamElemIndex, note.nElemIndex());
    BindText(statement, kParamContent, note.strContent());
}

void BindBookmark(sqlite3_stmt* statement, int32_t fileID, const CMKAnnBookmarkObject& bookmark) {
    // A bookmark is always the device's own.
    BindCommon(statement, fileID, bookmark, DeviceName());
    sqlite3_bind_double(statement, kParamPageNum, bookmark.nPageNumber());
    sqlite3_bind_double(statement, kParamParaIndex, bookmark.nParaIndex());
    sqlite3_bind_double(statement, kParamElemIndex, bookmark.nElemIndex());
    BindText(statement, kParamContent, bookmark.strContent());
}

void BindPencil(sqlite3_stmt* statement, int32_t fileID, const CMKAnnPencilObject& pencil) {
    BindCommon(statement, fileID, pencil, AuthorOrDevice(pencil));
    BindOptionalText(statement, kParamColor, AnnotationParser::fromColor2NSString(pencil.color()));
    sqlite3_bind_double(statement, kParamWidth, pencil.width());
    BindOptionalText(statement, kParamPoints, AnnotationParser::fromPoints2NSString(pencil.arrayPoints()));
    sqlite3_bind_int(statement, kParamPageNum, pencil.nPageNumber());
}

// Binds the columns of the object's type; false for a type that has no row
// or an object that is not of its type's class.
bool BindByType(sqlite3_stmt* statement, int32_t fileID, const CMKAnnotationObject& object) {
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

bool HasRowType(int32_t type) {
    return type == kMKAnnTypeNote || (type >= kMKAnnTypeBookmark && type <= kMKAnnTypePencil);
}

} // namespace

// The insert and the row-id query run under one hold of the lock: the
// connection is the application's, and another insert between them would
// hand this object another row's id.
int CMKDataBase::InsertRow(const CMKAnnotationObject& object, int64_t* rowID) {
    if (_database == nullptr)
        return 0;
    auto held = Hold(databaseLock);
    CStatement statement(_database, getNewInsertSQLString());
    if (!statement || !BindByType(statement.get(), m_nFileID, object))
        return 0;
    // Any failure counts, a broken constraint or a full disk as much as a
    // generic error: the row is not there.
    if (sqlite3_step(statement.get()) != SQLITE_DONE)
        return 0;
    if (rowID != nullptr)
        *rowID = LastInsertIDLocked();
    return 1;
}

int CMKDataBase::insertNoteObject(const CMKAnnNoteObject& object) {
    return InsertRow(object, nullptr);
}

int CMKDataBase::insertBookmarkObject(const CMKAnnBookmarkObject& object) {
    return InsertRow(object, nullptr);
}

int CMKDataBase::insertHighlightObject(const CMKAnnHighlightObject& object) {
    return InsertRow(object, nullptr);
}

int CMKDataBase::insertUnderlineObject(const CMKAnnUnderlineObject& object) {
    return InsertRow(object, nullptr);
}

int CMKDataBase::insertDeletelineObject(const CMKAnnCrosslineObject& object) {
    return InsertRow(object, nullptr);
}

int CMKDataBase::insertPencilObject(const CMKAnnPencilObject& object) {
    return InsertRow(object, nullptr);
}

int CMKDataBase::insertAnnObject(CMKAnnotationObject* object) {
    if (object == nullptr)
        return 0;
    if (isAnnObjectExists(object->nID()))
        return updateAnnObject(object);
    if (!HasRowType(object->nType()))
        return 1;
    int64_t rowID = -1;
    if (InsertRow(*object, &rowID) == 0)
        return 0;
    object->setNID(static_cast<uint32_t>(rowID));
    return 1;
}

int CMKDataBase::saveAnnotations2Database(const CMKAnnotationObjects* objects) {
    if (objects == nullptr || !objects->annObjects())
        return 0;
    for (const auto& object : *objects->annObjects()) {
        if (object)
            insertAnnObject(object.get());
    }
    return 1;
}

int CMKDataBase::updateAnnObject(const CMKAnnotationObject* object) {
    if (object == nullptr || _database == nullptr)
        return 1;
    const std::string where = " WHERE AnnID = " + IdText(object->nID());
    const std::string table = WithTable("UPDATE ");
    std::string sql;
    switch (object->nType()) {
    case kMKAnnTypeNote:
    case kMKAnnTypeBookmark:
        sql = table + " SET LastModTime = ?, Content = ?" + where;
        break;
    case kMKAnnTypeHighlight:
        sql = table + " SET Color = ?" + where;
        break;
    case kMKAnnTypeUnderline:
        sql = table + " SET Color = ?, Width = ?, Style= ?" + where;
        break;
    case kMKAnnTypeCrossline:
        sql = table + " SET Color = ?, Width = ?, Style = ?" + where;
        break;
    case kMKAnnTypePencil:
        sql = table + " SET Color = ?,Width = ?, Points = ?" + where;
        break;
    default:
        return 1;
    }
    auto held = Hold(databaseLock);
    CStatement statement(_database, sql);
    if (!statement)
        return 1;
    sqlite3_stmt* s = statement.get();
    if (auto* text = dynamic_cast<const CMKAnnSimpleTextObject*>(object)) {
        BindText(s, 1, MKDeviceDateFormatter(kMKZonedTimePattern).Format(pf::CDate::Now()));
        BindText(s, 2, text->strContent());
    } else {
        BindOptionalText(s, 1, AnnotationParser::fromColor2NSString(object->color()));
        if (auto* line = dynamic_cast<const CMKAnnLineMarkObject*>(object)) {
            sqlite3_bind_double(s, 2, line->width());
            sqlite3_bind_int(s, 3, line->style());
        } else if (auto* pencil = dynamic_cast<const CMKAnnPencilObject*>(object)) {
            sqlite3_bind_double(s, 2, pencil->width());
            BindOptionalText(s, 3, AnnotationParser::fromPoints2NSString(pencil->arrayPoints()));
        }
    }
    sqlite3_step(s);
    return 1;
}

bool CMKDataBase::deleteAnnObject(uint32_t annID) {
    return RunStatement(WithTable("DELETE FROM ") + " WHERE AnnID = " + IdText(annID));
}

bool CMKDataBase::isAnnObjectExists(uint32_t annID) {
    if (_database == nullptr)
        return false;
    auto held = Hold(databaseLock);
    CStatement statement(_database, WithTable("SELECT AnnID FROM ") + " WHERE AnnID = " + IdText(annID));
    return statement && sqlite3_step(statement.get()) == SQLITE_ROW;
}

std::shared_ptr<CMKAnnotationObjects> CMKDataBase::getAnnotationsfromSQL(const std::string& sql) {
    if (_database == nullptr)
        return nullptr;
    CRowReader reader;
    bool any = false;
    {
        auto held = Hold(databaseLock);
        CStatement statement(_database, sql);
        if (!statement)
            return nullptr;
        while (sqlite3_step(statement.get()) == SQLITE_ROW) {
            any = true;
            reader.Read(statement.get());
        }
    }
    return any ? reader.Take() : nullptr;
}

namespace {

constexpr const char* kNotBookmark = "(Type != 3)";
constexpr const char* kNewestFirst = " ORDER BY CreateTime DESC";

} // namespace

std::string CMKDataBase::AllAnnotationsSQL() const {
    return WithTable("SELECT * FROM ") + " WHERE FileID = " + std::to_string(m_nFileID) + " ORDER BY EndPageNum ";
}

std::string CMKDataBase::PageNumberSQL(int32_t page) const {
    const std::string p = std::to_string(page);
    return WithTable("SELECT * FROM ") + " WHERE FileID = " + std::to_string(m_nFileID) + " AND ((StartPageNum = " + p +
           " OR EndPageNum = " + p + " OR PageNum = " + p + ") AND " + kNotBookmark + ")" + kNewestFirst;
}

std::string CMKDataBase::StartPageNumberSQL(int32_t page) const {
    const std::string p = std::to_string(page);
    return WithTable("SELECT * FROM ") + " WHERE FileID = " + std::to_string(m_nFileID) + " AND ((StartPageNum = " + p +
           " OR PageNum = " + p + ") AND " + kNotBookmark + ")" + kNewestFirst;
}

std::string CMKDataBase::BookmarksSQL() const {
    return WithTable("SELECT * FROM ") + " WHERE FileID = " + std::to_string(m_nFileID) + " AND (Type = 3)";
}

std::string CMKDataBase::RangeSQL(int32_t s, int32_t e) const {
    const std::string head =
        WithTable("SELECT * FROM ") + " WHERE FileID = " + std::to_string(m_nFileID) + " AND " + kNotBookmark + " AND ";
    const std::string ss = std::to_string(s), es = std::to_string(e);
    if (e >= s)
        return head + "((StartParaIndex <= " + es + " AND EndParaIndex >= " + ss + ") OR (ParaIndex >= " + ss +
               " AND ParaIndex <= " + es + "))" + kNewestFirst;
    if (e == -1)
        return head + "((StartParaIndex >= " + ss + ") OR (EndParaIndex >= " + ss + ") OR (ParaIndex >= " + ss + "))" +
               kNewestFirst;
    return head + "((EndParaIndex >= " + es + ") OR (ParaIndex >= " + es + "))" + kNewestFirst;
}

std::shared_ptr<CMKAnnotationObjects> CMKDataBase::getAllAnnotations() {
    return getAnnotationsfromSQL(AllAnnotationsSQL());
}

std::shared_ptr<CMKAnnotationObjects> CMKDataBase::getAnnotationsfromPageNumber(int32_t page) {
    return getAnnotationsfromSQL(PageNumberSQL(page));
}

std::shared_ptr<CMKAnnotationObjects> CMKDataBase::getAnnotationsfromStartPageNumber(int32_t page) {
    return getAnnotationsfromSQL(StartPageNumberSQL(page));
}

std::shared_ptr<CMKAnnotationObjects> CMKDataBase::getBookmarksAnnObject() {
    return getAnnotationsfromSQL(BookmarksSQL());
}

std::shared_ptr<CMKAnnotationObjects> CMKDataBase::getAnnotationsfromRange(int32_t startParaIndex, int32_t,
                                                                           int32_t endParaIndex, int32_t) {
    return getAnnotationsfromSQL(RangeSQL(startParaIndex, endParaIndex));
}
