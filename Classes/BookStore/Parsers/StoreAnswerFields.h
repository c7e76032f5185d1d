// What the library store's and the Cloud store's readers share: the book
// fields of a "Record", the localisation whose shop description a shop
// entry takes, the texts of the string tables the failures carry, and the
// guard that keeps an address elsewhere than the web out of a record.
#pragma once

#include "Classes/BookStore/Records/BookInformation.h"
#include "Classes/BookStore/Records/ShopInformation.h"
#include "Classes/BookStore/Records/StoreText.h"

#include <string>
#include <string_view>

// Sets the field of the book that the element names ("Identifier", "ISBN",
// "Title", "Creator", "Publisher", "PublishDate", "Abstract", "CoverUrl");
// false for another element.
bool SetBookField(BookInformation& book, std::string_view element, const StoreText& text);

// Sets the field of a shop entry's description that the element names
// ("Title", "Note", "ImgUrl"; a logo elsewhere than the web is left out);
// false for another element.
bool SetShopEntryField(ShopInformation& shop, std::string_view element, std::string_view text);

// "CN", or "US" / "JAP" when the first preferred language is English or
// Japanese: the "Name" of the "Language" a shop entry's description is
// taken from.
std::string ShopEntryLocalization();

// The text of a string-table key.
StoreText StoreString(std::u16string_view key);
// The failure text of an answer that does not parse.
StoreText StoreXmlError();

// An address a record may keep: one without a scheme (relative), or an http
// or https one; "file:", "javascript:" and the like are not.
bool IsKeepableAddress(std::string_view address);

// The alert of a store failure: the key's text as title, the message, one
// "BUTTON_OK".
void AlertStoreFailure(std::u16string_view titleKey, const StoreText& message);
