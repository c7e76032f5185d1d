#pragma once

#include "Classes/BookStore/Records/StoreText.h"

// Search types: the store clients' search argument and a cell's marking.
enum : int {
    kSearchTitle = 0,
    kSearchAuthor = 1,
    kSearchPublisher = 2,
    kSearchAbstract = 3,
    kSearchAll = 4,
};

// What a list cell needs to mark the words searched for.
class SearchInfo {
public:
    int searchType = kSearchTitle;
    StoreText searchText;
    // The list shows search results: a cell colours the first occurrence
    // of searchText in the field searchType names (all three for kSearchAll).
    bool searching = false;
};
