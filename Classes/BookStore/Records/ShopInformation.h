#pragma once

#include "Classes/BookStore/Records/StoreText.h"

// A shop's description from its entry answer, shown and saved by the store list.
class ShopInformation {
public:
    StoreText image; // the logo's address
    StoreText url;   // the shop's base address
    StoreText title;
    StoreText description;
    StoreText serverid;
    // The store kind as the clients' getBookStoreType gives it.
    StoreNumber type;
};
