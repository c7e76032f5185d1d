// What the search screen asks of the reading screen, and tells it.
//
// searchingFor runs on the search queue's thread, one step at a time; the
// rest on the main thread but for the notices the step chain sends
// (willSearch, searchloopDone), which may come from either.
#pragma once

#include "Platform/Foundation/Value.h"

class SearchTextDelegate {
public:
    virtual ~SearchTextDelegate() = default;
    // One step of the kit's search: returns when the step's hits are in
    // "searchResultsArray" and "isEnd" is set.
    virtual void searchingFor(const pf::CValue& params) = 0;
    // Moves the book to the hit and highlights it.
    virtual void didSelectResult(const pf::CValue& hit) = 0;
    virtual void stopSearch() = 0;
    virtual void beginSearch() {}
    virtual void willSearch() {}
    virtual void searchloopDone() {}
    virtual void rotateSearching(int /*orientation*/) {}
    virtual void searchDoneWithHeight(double /*height*/) {}
    virtual void clickCancelSearhingbutton() {}
};
