/*
 * Loads the shared add-shop form, then sets its kind to Cloud store.
 */
#include "Classes/BookStore/Screens/BookStoreAddSiteController.h"

#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"

void BookStoreAddSiteController::LoadView()
{
    BookStoreAddShopViewController::LoadView();
    setType(kStoreKindCloud);
}
