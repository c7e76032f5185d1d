// The library store's resource libraries and the process's shared list of
// them, filled by its answer and read by the category screens. Main thread
// only: the list has no lock.
#pragma once

#include "Classes/BookStore/Records/StoreText.h"

#include <memory>
#include <vector>

// One resource library (a group of the library store's holdings), and the
// process's shared list of them.
class OrviaSourceLibrary {
public:
    OrviaSourceLibrary() = default;
    OrviaSourceLibrary(StoreText digitResGroupID, StoreText resGroupName, StoreText notes);

    // Sent as "&digitresgroupid=" by the category and search requests.
    StoreText digitResGroupID;
    StoreText resGroupName;
    StoreText notes;

    using List = std::vector<std::shared_ptr<OrviaSourceLibrary>>;
    // The list when it holds a record; an empty list is dropped and gives none.
    static List* getOrviaSrcLibList();
    static bool isNeedLoadSrcLibList();
    // YES drops the list first.
    static void setNeedLoadSrcLibList(bool need);
    // A null record is ignored; the list is made when absent.
    static void addToOrviaSrcLibList(std::shared_ptr<OrviaSourceLibrary> record);
    // An absent identifier is ignored.
    static void addToOrviaSrcLibList(const StoreText& digitResGroupID, const StoreText& resGroupName,
                                     const StoreText& notes);
    static void destroyOrviaSrcLibList();
};
