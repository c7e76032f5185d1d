// Test doubles of the group table's library side: a library screen that
// keeps its groups in memory as the database would (ids, order, names,
// passcodes) and logs what it is asked, and the library's book counts.
#pragma once

#include "Classes/BookManager/BookMgrGroupTableViewController.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Stands in for the library screen and the library around a group table, with the stored groups in
// a plain vector. The table gets its list from getGroupArrayFromDatabase, which builds fresh
// objects from the rows, so edits to those objects reach the rows only through updateGroup or
// editDone. Calls that change or choose something append a line to a log in the order they arrive,
// while plain lookups leave no trace. The second double answers book counts from a map the test
// fills and logs the screen effects it is asked for.
class CGroupLibraryDouble : public BookMgrGroupTableViewDelegate {
public:
    struct Row {
        int32_t id;
        std::u16string name;
        std::u16string passcode;
    };
    // The stored groups in their order; the recent-books group is not stored.
    std::vector<Row> rows{{1, u"Local", u""}, {2, u"Downloads", u""}};
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<BookGroupInfo>> chosen;
    // Makes addGroup and updateGroup return false with the rows untouched; the call is still
    // logged. Removal and editDone ignore it.
    bool refuseWrites = false;
    // Starts above the ids of the initial rows, so added groups do not collide with them.
    int32_t nextID = 10;

    // Test setup: adds a row without a log line and regardless of refuseWrites.
    void addCustom(std::u16string name, std::u16string passcode = {})
    {
        rows.push_back({nextID++, std::move(name), std::move(passcode)});
    }

    BookGroupList getGroupArrayFromDatabase() override
    {
        BookGroupList groups;
        auto recent = std::make_shared<BookGroupInfo>();
        recent->setGroupID(kRecentGroupID);
        recent->setGroupName(u"Recent");
        groups.push_back(recent);
        for (const Row& row : rows) {
            auto group = std::make_shared<BookGroupInfo>();
            group->setGroupID(row.id);
            group->setGroupName(row.name);
            // An empty passcode is left unset on the object; value_or turns unset back into empty
            // when the row is written.
            if (!row.passcode.empty())
                group->set_groupPassword(row.passcode);
            groups.push_back(group);
        }
        return groups;
    }
    void didSelectGroupTableViewController(const std::shared_ptr<BookGroupInfo>& group) override
    {
        chosen.push_back(group);
        calls.push_back("select " + std::to_string(group->groupID()));
    }
    bool addGroup(const BookGroupInfo& group, int order) override
    {
        calls.push_back("add " + Utf8(group.groupName().value_or(u"")) + " " + std::to_string(order));
        if (refuseWrites)
            return false;
        rows.push_back({nextID++, group.groupName().value_or(u""), u""});
        return true;
    }
    bool updateGroup(const BookGroupInfo& group, int order) override
    {
        // The order is only logged; the row keeps its place. An id with no row still returns true.
        calls.push_back("update " + std::to_string(group.groupID()) + " " + std::to_string(order));
        if (refuseWrites)
            return false;
        for (Row& row : rows)
            if (row.id == group.groupID()) {
                row.name = group.groupName().value_or(u"");
                row.passcode = group._groupPassword().value_or(u"");
            }
        return true;
    }
    bool isExistGroupByName(const std::u16string& name) override
    {
        for (const Row& row : rows)
            if (row.name == name)
                return true;
        return false;
    }
    void removeGroupByID(int32_t id) override
    {
        calls.push_back("remove " + std::to_string(id));
        std::erase_if(rows, [id](const Row& row) { return row.id == id; });
    }
    // Entry i with order i, as the library screen writes them.
    void editDone(BookMgrGroupTableViewController& table) override
    {
        std::string line = "editDone";
        std::vector<Row> written;
        // The index counts the recent group too, though it gets no row: with it first and groups 1
        // and 2 after, the log ends in "1@1 2@2".
        for (size_t i = 0; i < table.arrGroup.size(); ++i) {
            const BookGroupInfo& group = *table.arrGroup[i];
            line += " " + std::to_string(group.groupID()) + "@" + std::to_string(i);
            if (group.groupID() == kRecentGroupID)
                continue;
            written.push_back({group.groupID(), group.groupName().value_or(u""), group._groupPassword().value_or(u"")});
        }
        calls.push_back(line);
        // Replaces the whole store, so a group absent from arrGroup is gone.
        rows = written;
    }
    void resetPopoverRect() override { calls.push_back("resetPopoverRect"); }
    void resetCustomGroupView() override { calls.push_back("resetCustomGroupView"); }

    // The pointer goes into rows, so an add, removal or editDone can invalidate it.
    const Row* find(int32_t id) const
    {
        for (const Row& row : rows)
            if (row.id == id)
                return &row;
        return nullptr;
    }
    static std::string Utf8(const std::u16string& s)
    {
        std::string out;
        // Each non-ASCII code unit becomes one '?', so a surrogate pair gives two.
        for (char16_t c : s)
            out += c < 0x80 ? char(c) : '?';
        return out;
    }
};

class CGroupCountsDouble : public BookMgrGroupTableLibrary {
public:
    std::map<int32_t, int> counts;
    std::vector<std::string> calls;
    int getNumberOfBooksFromDatabaseWithGroupID(int32_t id) override
    {
        // Uses find rather than operator[], so asking about an unknown group adds no entry.
        const auto it = counts.find(id);
        return it == counts.end() ? 0 : it->second;
    }
    void clearSearchBar() override { calls.push_back("clearSearchBar"); }
    void setEditButtonEnabled(bool on) override { calls.push_back(on ? "edit on" : "edit off"); }
    void dismissPopover() override { calls.push_back("dismissPopover"); }
};
