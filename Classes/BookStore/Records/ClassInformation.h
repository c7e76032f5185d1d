#pragma once

#include "Classes/BookStore/Records/StoreText.h"

// One category of a store's category list.
class ClassInformation {
public:
    StoreText strName;
    // Sent back by the category's requests.
    StoreText strCode;
    // The number of books in it, as the store writes it.
    StoreText strCount;
};
