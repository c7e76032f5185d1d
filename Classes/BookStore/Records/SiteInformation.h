#pragma once

#include "Classes/BookStore/Records/StoreText.h"

// One Cloud site of the site list.
class SiteInformation {
public:
    StoreText siteid;
    StoreText title;
    StoreText type;
    StoreText version;
    StoreText url; // the site's web API address
};
