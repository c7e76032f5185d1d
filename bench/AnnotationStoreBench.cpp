// AnnotTableQuery: a file database of 10,000 annotation rows (highlights,
// underlines, cross-lines, pencil drawings of 24 points, notes and bookmarks
// over 1,000 pages, inserted through insertAnnObject), then every page's
// annotations through getAnnotationsfromPageNumber, against the same SELECT
// texts run through the sqlite3 C API into plain structs.
//
// ReadingDataXml: the same 10,000 annotations written as reading data and
// read back (saveAnnotation, loadAnnotation), against pugixml building,
// saving, parsing and walking the same document directly.
#include <benchmark/benchmark.h>

#include "Classes/Annotation/AnnotationParser.h"
#include "Classes/Annotation/DataBase.h"
#include "Platform/Foundation/Text.h"
#include "bench/BenchRandom.h"

#include <pugixml.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// 1,000 pages with 10 annotations apiece give the 10,000 rows. The count checks below are computed
// from these two constants, but the mix of kinds made in Annotations() is written for exactly 10
// per page.
constexpr int kPages = 1000;
constexpr int kPerPage = 10;
constexpr int kPencilPoints = 24;

// Makes the text range of a mark. Both ends lie on the given page, and the end is one paragraph
// after the start, for example 4999 and 5000, so the range runs forward whatever the other random
// values are.
std::shared_ptr<CMKRefContentObject> MarkReference(BenchRandom& random, int page) {
    auto reference = std::make_shared<CMKRefContentObject>();
    const uint32_t para = random.Next() % 5000;
    reference->setStartPos(std::make_shared<CMKRefPosObject>(random.Next() % 900, page, random.Next() % 400, para,
                                                             random.Next() % 300));
    reference->setEndPos(std::make_shared<CMKRefPosObject>(random.Next() % 900, page, random.Next() % 400, para + 1,
                                                           random.Next() % 300));
    return reference;
}

// Per page: two highlights, two underlines, two cross-lines, two pencil
// drawings, a note and a bookmark.
const CMKAnnotationObjects& Annotations() {
    // Built once on first use and shared by the table and the XML benchmarks. The list is const
    // but its objects are reached through shared pointers and can still change, as TableFile does
    // when it resets their IDs.
    static const CMKAnnotationObjects list = [] {
        BenchRandom random{67};
        CMKAnnotationObjects out;
        auto& objects = *out.annObjects();
        char time[32];
        for (int page = 1; page <= kPages; ++page) {
            for (int k = 0; k < kPerPage; ++k) {
                std::shared_ptr<CMKAnnotationObject> object;
                // Maps k to a kind: 0 to 7 give 0, 0, 1, 1, 2, 2, 3, 3, then 8 gives 4 (the note)
                // and 9 gives 5 (the bookmark). With more than 10 per page, the extra ones would
                // become bookmarks and upset the expected counts.
                const int kind = k < 8 ? k / 2 : k - 4;
                if (kind == 0 || kind == 1 || kind == 2) {
                    std::shared_ptr<CMKAnnTextBlockObject> mark;
                    if (kind == 0)
                        mark = std::make_shared<CMKAnnHighlightObject>();
                    else if (kind == 1)
                        mark = std::make_shared<CMKAnnUnderlineObject>();
                    else
                        mark = std::make_shared<CMKAnnCrosslineObject>();
                    // Text marks get no page number of their own here; their page is carried by
                    // the two ends of the reference.
                    mark->setRefObject(MarkReference(random, page));
                    object = mark;
                } else if (kind == 3) {
                    auto pencil = std::make_shared<CMKAnnPencilObject>();
                    std::vector<pf::CPoint> points;
                    for (int i = 0; i < kPencilPoints; ++i)
                        points.push_back({static_cast<float>(random.Uniform(0, 600)),
                                          static_cast<float>(random.Uniform(0, 800))});
                    pencil->setArrayPoints(std::move(points));
                    pencil->setWidth(static_cast<float>(1 + random.Next() % 5));
                    pencil->setColor(pf::MakeColor((random.Next() % 256) / 255.0, 0.5, 0.25, 1));
                    pencil->setNPageNumber(page);
                    object = pencil;
                } else if (kind == 4) {
                    auto note = std::make_shared<CMKAnnNoteObject>();
                    note->setNPageNumber(page);
                    note->setPtPosition({static_cast<float>(random.Uniform(0, 600)), static_cast<float>(random.Uniform(0, 800))});
                    note->setNParaIndex(random.Next() % 5000);
                    // The text holds non-ASCII characters as well as & and angle brackets, so the
                    // XML side has to encode and escape rather than just copy.
                    note->setStrContent(u"A note on the page: \u7B14\u8BB0 with some words & <marks>");
                    object = note;
                } else {
                    auto bookmark = std::make_shared<CMKAnnBookmarkObject>();
                    bookmark->setNPageNumber(page);
                    bookmark->setStrContent(u"Chapter title \u4E66\u7B7E");
                    object = bookmark;
                }
                // Page 1 with k = 3 gives month 2, day 2 and 03:01:10. Days stop at 28, so they
                // are valid in any month. The hour is k, so times within a page are distinct and
                // ascending, which gives the query's descending sort a definite order.
                std::snprintf(time, sizeof time, "2024-%02d-%02d %02d:%02d:%02d", 1 + page % 12, 1 + page % 28, k,
                              page % 60, (page * 7 + k) % 60);
                object->setCreatedTime(pf::FromUTF8(time));
                object->setAuthor(u"Reader");
                objects.push_back(std::move(object));
            }
        }
        return out;
    }();
    return list;
}

// The database file, made once per process and removed at its end.
struct TableFile {
    // The process ID in the name keeps benchmarks running at the same time from sharing a file.
    // The members without an entry in the initializer list take their defaults before the body
    // runs, so lock is ready when its address is passed on.
    TableFile() : path("/tmp/orvia-annot-table-bench-" + std::to_string(getpid()) + ".db") {
        // Process IDs are reused, so a file from an earlier run may still be there; its rows would
        // add to the counts.
        std::remove(path.c_str());
        // Leaves ok false, which makes the table benchmarks skip. The destructor still closes the
        // handle, as SQLite asks even after a failed open.
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            return;
        CMKDataBase store(db, &lock);
        store.insertAnnotationsInfo();
        store.setNFileID(1);
        // One transaction for all the inserts; otherwise SQLite would commit them one by one,
        // which is far slower.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        int inserted = 0;
        for (const auto& object : *Annotations().annObjects()) {
            inserted += store.insertAnnObject(object.get()) == 1 ? 1 : 0;
            // The reading-data pair writes the same objects, as never stored.
            object->setNID(0);
        }
        // COMMIT runs before the count is compared, so the transaction is ended even when some
        // inserts failed. The table is usable when the commit succeeded and all 10,000 inserts
        // returned 1.
        ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && inserted == kPages * kPerPage;
    }
    // The connection is closed before its file is removed.
    ~TableFile() {
        sqlite3_close(db);
        std::remove(path.c_str());
    }
    std::string path;
    sqlite3* db = nullptr;
    std::mutex lock;
    bool ok = false;
};

// The table is made on the first call, which both table benchmarks make before their timed loops.
TableFile& Table() {
    static TableFile file;
    return file;
}

void AnnotTableQueryOurs(benchmark::State& state) {
    TableFile& table = Table();
    if (!table.ok) {
        state.SkipWithError("table not written");
        return;
    }
    // Works on the connection and the lock owned by the TableFile, the same ones the reference
    // uses.
    CMKDataBase store(table.db, &table.lock);
    store.setNFileID(1);
    for (auto _ : state) {
        size_t count = 0;
        for (int page = 1; page <= kPages; ++page) {
            const auto list = store.getAnnotationsfromPageNumber(page);
            count += list ? list->getAnnotationCount() : 0;
        }
        // Nine of the ten annotations per page are expected, 9,000 in total, because the page
        // query leaves the bookmark out, as the reference does with Type != 3.
        if (count != static_cast<size_t>(kPages * (kPerPage - 1))) {
            state.SkipWithError("wrong count");
            break;
        }
    }
}
BENCHMARK(AnnotTableQueryOurs)->Name("AnnotTableQuery/ours")->Unit(benchmark::kMillisecond);

// One decoded row. The strings are copies, so rows outlive the statement they were read from.
struct PlainRow {
    int64_t id = 0;
    std::string createTime, author, color, points, content;
    int type = 0, width = 0, style = 0, pageNum = 0, paraIndex = 0, elemIndex = 0;
    uint32_t start[5] = {}, end[5] = {};
    double positionX = 0, positionY = 0;
};

// Copies a text column, giving an empty string for NULL. The text is fetched before its length, so
// that the byte count is that of the UTF-8 form, and it is copied because SQLite's pointer does
// not survive the next step or the finalize.
std::string Text(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

void AnnotTableQueryRef(benchmark::State& state) {
    TableFile& table = Table();
    if (!table.ok) {
        state.SkipWithError("table not written");
        return;
    }
    char sql[512];
    for (auto _ : state) {
        size_t count = 0;
        for (int page = 1; page <= kPages; ++page) {
            // For page 7 the condition reads FileID = 1 AND ((StartPageNum = 7 OR EndPageNum = 7
            // OR PageNum = 7) AND (Type != 3)). A mark whose two ends are on the same page matches
            // twice but is still returned once. The text is formatted and prepared again for every
            // page, so that cost is part of the measurement.
            std::snprintf(sql, sizeof sql,
                          "SELECT * FROM %s WHERE FileID = %d AND ((%s = %d OR %s = %d OR PageNum = %d) AND (%s != %d)) "
                          "ORDER BY %s DESC",
                          "FileAnnotationsInfo", 1, "StartPageNum", page, "EndPageNum", page, page, "Type", 3,
                          "CreateTime");
            // Taken for one page at a time and released at the end of the page's pass.
            std::lock_guard<std::mutex> guard(table.lock);
            sqlite3_stmt* statement = nullptr;
            // A failed prepare sets the statement to null, so nothing needs finalizing. The break
            // ends the page loop early, and the count check below then reports the failure.
            if (sqlite3_prepare_v2(table.db, sql, -1, &statement, nullptr) != SQLITE_OK)
                break;
            std::vector<PlainRow> rows;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                PlainRow row;
                // SELECT * returns columns in table order, so these indexes depend on the layout
                // of FileAnnotationsInfo; a column inserted in the middle would shift them.
                // Columns 1, 4, 6, 22 and 23 are not read.
                row.id = sqlite3_column_int64(statement, 0);
                row.createTime = Text(statement, 2);
                row.author = Text(statement, 3);
                row.type = sqlite3_column_int(statement, 5);
                row.color = Text(statement, 7);
                row.width = sqlite3_column_int(statement, 8);
                row.style = sqlite3_column_int(statement, 9);
                // The start's five values are in columns 10 to 14 and the end's in 15 to 19. They
                // are read as 64-bit integers and then narrowed, so an unsigned value above the
                // signed 32-bit range comes through intact.
                for (int i = 0; i < 5; ++i) {
                    row.start[i] = static_cast<uint32_t>(sqlite3_column_int64(statement, 10 + i));
                    row.end[i] = static_cast<uint32_t>(sqlite3_column_int64(statement, 15 + i));
                }
                row.points = Text(statement, 20);
                row.pageNum = sqlite3_column_int(statement, 21);
                row.positionX = sqlite3_column_double(statement, 24);
                row.positionY = sqlite3_column_double(statement, 25);
                row.paraIndex = sqlite3_column_int(statement, 26);
                row.elemIndex = sqlite3_column_int(statement, 27);
                row.content = Text(statement, 28);
                rows.push_back(std::move(row));
            }
            // Must follow the last column read, and an unfinalized statement would keep the
            // connection from closing.
            sqlite3_finalize(statement);
            count += rows.size();
            benchmark::DoNotOptimize(rows.data());
        }
        if (count != static_cast<size_t>(kPages * (kPerPage - 1))) {
            state.SkipWithError("wrong count");
            break;
        }
    }
}
BENCHMARK(AnnotTableQueryRef)->Name("AnnotTableQuery/ref")->Unit(benchmark::kMillisecond);

void ReadingDataXmlOurs(benchmark::State& state) {
    const CMKAnnotationObjects& list = Annotations();
    for (auto _ : state) {
        // Writing and reading back are timed together. The check compares the number of
        // annotations, not their contents.
        const std::vector<uint8_t> data = AnnotationParser::saveAnnotation(list);
        const auto back = AnnotationParser::loadAnnotation(data.data(), data.size());
        if (!back || back->getAnnotationCount() != list.getAnnotationCount()) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
}
BENCHMARK(ReadingDataXmlOurs)->Name("ReadingDataXml/ours")->Unit(benchmark::kMillisecond);

// The reference builds the same elements and attributes with pugixml and
// the C library's number formats, then reads them back into plain records.
struct PlainAnnotation {
    std::string name, createTime, author, color, style, text;
    int pageNum = 0, paraIndex = 0, elemIndex = 0;
    float width = 0, x = 0, y = 0;
    uint32_t ends[10] = {};
    int rgb[3] = {};
    std::vector<float> points;
};

// Collects the saved document in memory. The library may call write several times with successive
// pieces, so it appends.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// Writes RefContent, then SegmentReference, then a Start and an End element with five attributes
// apiece. WalkReference depends on this nesting and on Start coming first.
void AppendRef(pugi::xml_node element, const CMKRefContentObject& reference) {
    pugi::xml_node segment = element.append_child("RefContent").append_child("SegmentReference");
    for (const auto* pos : {reference.startPos().get(), reference.endPos().get()}) {
        // The name is chosen by comparing pointers, so the two ends must be separate objects, as
        // MarkReference makes them; one shared object would be written as Start twice.
        pugi::xml_node end = segment.append_child(pos == reference.startPos().get() ? "Start" : "End");
        end.append_attribute("ObjID").set_value(static_cast<int>(pos->nRefID()));
        end.append_attribute("PageNum").set_value(static_cast<int>(pos->nPageNumber()));
        end.append_attribute("ObjElemIndex").set_value(static_cast<int>(pos->nObjectElemIndex()));
        end.append_attribute("ParaIndex").set_value(static_cast<int>(pos->nParaIndex()));
        end.append_attribute("ElemIndex").set_value(static_cast<int>(pos->nParaElemIndex()));
    }
}

// Scales the channels from 0..1 to 0..255 and cuts off the fraction: 0.5 gives 127 and 0.25 gives
// 63. An object without a colour is written with the values of a default CColor.
std::string ColorText(const CMKAnnotationObject& object) {
    char text[48];
    const pf::CColor c = object.color().value_or(pf::CColor{});
    std::snprintf(text, sizeof text, "%d %d %d", static_cast<int>(c.red * 255), static_cast<int>(c.green * 255),
                  static_cast<int>(c.blue * 255));
    return text;
}

std::string BuildReference(const CMKAnnotationObjects& list) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("ReadingData");
    root.append_attribute("Version") = "1";
    // Indexed by nType(), so the order is tied to the annotation type values. No range check
    // follows: a type above 7 would read past the table, and a new type needs its name added here.
    static const char* const kNames[] = {"", "Note", "", "Bookmark", "Highlight", "UnderLine", "DeleteLine", "Freehand"};
    char number[64];
    for (const auto& object : *list.annObjects()) {
        pugi::xml_node element = root.append_child(kNames[object->nType()]);
        element.append_attribute("CreateTime") = pf::ToUTF8(object->createdTime()).c_str();
        element.append_attribute("Author") = pf::ToUTF8(object->author()).c_str();
        // The cast picks the group of attributes: simple texts, pencils or text marks. Within a
        // group further casts add what a subclass has, such as a note's Position or a line mark's
        // Style and Width.
        if (auto* simple = dynamic_cast<const CMKAnnSimpleTextObject*>(object.get())) {
            element.append_attribute("PageNum") = simple->nPageNumber();
            if (auto* note = dynamic_cast<const CMKAnnNoteObject*>(simple)) {
                std::snprintf(number, sizeof number, "%0.2f %0.2f", note->ptPosition().x, note->ptPosition().y);
                element.append_attribute("Position") = number;
            }
            element.append_attribute("ParaIndex") = static_cast<int>(simple->nParaIndex());
            element.append_attribute("ElemIndex") = static_cast<int>(simple->nElemIndex());
            if (object->nType() == kMKAnnTypeNote)
                element.append_attribute("LastModeTime") = "";
            // The string made by ToUTF8 lives until the end of this statement, which is long
            // enough because pugixml copies it. Escaping is done when the document is saved.
            element.append_child("Content").append_child(pugi::node_pcdata).set_value(pf::ToUTF8(simple->strContent()).c_str());
        } else if (auto* pencil = dynamic_cast<const CMKAnnPencilObject*>(object.get())) {
            element.append_attribute("PageNum") = pencil->nPageNumber();
            element.append_attribute("Color") = ColorText(*pencil).c_str();
            element.append_attribute("Width") = static_cast<int>(pencil->width());
            // Points are joined as "x y x y" with two decimals; the format gains a leading space
            // once the string is no longer empty, so the list neither starts nor ends with one.
            std::string points;
            for (const pf::CPoint& p : pencil->arrayPoints()) {
                std::snprintf(number, sizeof number, points.empty() ? "%0.2f %0.2f" : " %0.2f %0.2f", p.x, p.y);
                points += number;
            }
            element.append_child("Points").append_child(pugi::node_pcdata).set_value(points.c_str());
        } else if (auto* mark = dynamic_cast<const CMKAnnTextBlockObject*>(object.get())) {
            element.append_attribute("Color") = ColorText(*mark).c_str();
            if (auto* line = dynamic_cast<const CMKAnnLineMarkObject*>(mark)) {
                element.append_attribute("Style") = "Solid";
                std::snprintf(number, sizeof number, "%f", line->width());
                element.append_attribute("Width") = number;
            }
            // Needs a reference to be set; Annotations() gives one to each text mark.
            AppendRef(element, *mark->refObject());
        }
    }
    StringWriter writer;
    // Raw format writes no indentation or line breaks between elements.
    document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    // Moved explicitly, since returning a member of a local object would otherwise copy the whole
    // document.
    return std::move(writer.out);
}

// Parses the bytes and adds one record per annotation element. If parsing fails, out is left as it
// was, which the caller notices by its size.
void WalkReference(const std::string& bytes, std::vector<PlainAnnotation>& out) {
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size()))
        return;
    for (pugi::xml_node element : document.child("ReadingData").children()) {
        PlainAnnotation a;
        // The same attributes are asked of every element whatever its kind. pugixml answers for a
        // missing one with an empty string or 0, so no test by kind is needed here.
        a.name = element.name();
        a.createTime = element.attribute("CreateTime").value();
        a.author = element.attribute("Author").value();
        a.color = element.attribute("Color").value();
        a.style = element.attribute("Style").value();
        a.width = element.attribute("Width").as_float();
        a.pageNum = element.attribute("PageNum").as_int();
        a.paraIndex = element.attribute("ParaIndex").as_int();
        a.elemIndex = element.attribute("ElemIndex").as_int();
        if (const char* position = element.attribute("Position").value(); *position)
            std::sscanf(position, "%f %f", &a.x, &a.y);
        if (const char* color = element.attribute("Color").value(); *color)
            std::sscanf(color, "%d %d %d", &a.rgb[0], &a.rgb[1], &a.rgb[2]);
        // The first child tells the kinds apart: Points for pencils, RefContent for text marks,
        // and otherwise the Content text of notes and bookmarks.
        pugi::xml_node child = element.first_child();
        if (std::strcmp(child.name(), "Points") == 0) {
            const char* text = child.text().get();
            char* next = nullptr;
            // strtof skips the space before a number and moves next past it; when no number is
            // left, next equals text and the loop ends. A drawing of 24 points gives 48 values, x
            // and y in turn.
            for (float v = std::strtof(text, &next); next != text; v = std::strtof(text, &next)) {
                a.points.push_back(v);
                text = next;
            }
        } else if (std::strcmp(child.name(), "RefContent") == 0) {
            int i = 0;
            // The first child is SegmentReference, and its children are Start and End. Their
            // attributes fill ends[0] to ends[4] and ends[5] to ends[9]; the test on i keeps
            // further children from writing past the array.
            for (pugi::xml_node end : child.first_child().children()) {
                for (const char* name : {"ObjID", "PageNum", "ObjElemIndex", "ParaIndex", "ElemIndex"})
                    if (i < 10)
                        a.ends[i++] = end.attribute(name).as_uint();
            }
        } else {
            a.text = child.text().get();
        }
        out.push_back(std::move(a));
    }
}

void ReadingDataXmlRef(benchmark::State& state) {
    const CMKAnnotationObjects& list = Annotations();
    for (auto _ : state) {
        // Building and saving, then parsing and walking, all fall inside the timed pass, matching
        // the save and load of the other side.
        const std::string bytes = BuildReference(list);
        std::vector<PlainAnnotation> back;
        WalkReference(bytes, back);
        // One record per element is expected, so a failed parse or a lost element shows up as a
        // different size.
        if (back.size() != list.getAnnotationCount()) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
}
BENCHMARK(ReadingDataXmlRef)->Name("ReadingDataXml/ref")->Unit(benchmark::kMillisecond);

} // namespace

}  // namespace ORVIA_UNITY_ID
