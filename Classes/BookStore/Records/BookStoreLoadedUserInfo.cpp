#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"

BookStoreLoadedUserInfo& BookStoreLoadedUserInfo::getCurrentLoadUserInfo()
{
    // Never destroyed: a store request finishing during exit may still read it.
    static BookStoreLoadedUserInfo* const shared = new BookStoreLoadedUserInfo();
    return *shared;
}
