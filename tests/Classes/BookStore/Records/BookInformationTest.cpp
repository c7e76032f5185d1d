/*
 * Builds one of each bookstore record and checks the values it holds before anything fills it. The
 * main distinction is between texts that start empty and texts that start absent, since code
 * reading a record must test the latter before using them.
 */
#include "Classes/BookStore/Records/BookInformation.h"
#include "Classes/BookStore/Records/ClassInformation.h"
#include "Classes/BookStore/Records/CustomStoreItemInformation.h"
#include "Classes/BookStore/Records/SearchInfo.h"
#include "Classes/BookStore/Records/ShopInformation.h"
#include "Classes/BookStore/Records/SiteInformation.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

const std::u16string kEmpty;

TEST(BookInformationTest, NewRecordsHoldTheirDefaults)
{
    const CloudBookInformation cloud;
    const OrviaBookInformation orvia;
    // The casts give both pointers one type, which the braced list needs, and let the shared base
    // fields be checked within each derived record.
    for (const BookInformation* book :
         {static_cast<const BookInformation*>(&cloud), static_cast<const BookInformation*>(&orvia)}) {
        // Empty texts, not absent ones: shown and compared at once.
        for (const StoreText* text :
             {&book->strTitle, &book->strIdentifier, &book->strISBN, &book->strCreator, &book->strPublisher,
              &book->strPublishDate, &book->strAbstract, &book->strCoverUrl, &book->strBookPath})
            EXPECT_EQ(*text, kEmpty);
        EXPECT_EQ(book->imageCover, nullptr);
        EXPECT_EQ(book->progress, 0);
    }
    // These fields belong to one derived record each, so they are checked outside the loop over
    // the base.
    EXPECT_EQ(orvia.bookExpireDayStatus, OrviaBookInformation::kNotOnDevice);
    EXPECT_EQ(cloud.strBookId, kEmpty);
    EXPECT_FALSE(cloud.price);
    EXPECT_FALSE(cloud.hasPurchase);

    // Records without construction of their own: every text absent.
    const ClassInformation category;
    const ShopInformation shop;
    const SiteInformation site;
    for (const StoreText* text :
         {&category.strName, &category.strCode, &category.strCount, &shop.image, &shop.url, &shop.title,
          &shop.description, &shop.serverid, &site.siteid, &site.title, &site.type, &site.version, &site.url})
        EXPECT_FALSE(*text);
    // Absent is not the same as a type of value 0, so a reader must check for presence first.
    EXPECT_FALSE(shop.type);
    const SearchInfo search;
    // A new search already has a valid kind, while its text stays absent until one is set.
    EXPECT_EQ(search.searchType, kSearchTitle);
    EXPECT_FALSE(search.searchText);
    EXPECT_FALSE(search.searching);

    const CustomStoreItemInformation item;
    for (const StoreText* text : {&item.strTitle, &item.strUrl, &item.strContent, &item.strAuthor, &item.strImageUrl,
                                  &item.strCoverUrl, &item.strIdentifier})
        EXPECT_EQ(*text, kEmpty);
    // The exception in this record: the path starts absent although the item's other texts start
    // empty. In the book records above strBookPath starts empty, so the two cannot be tested for a
    // missing path in the same way.
    EXPECT_FALSE(item.strBookPath);
    EXPECT_EQ(item.itemtype, 0) << "no usable link keeps 0";
    EXPECT_TRUE(item.arrayLinks.empty());
    EXPECT_FALSE(item.bookExist);
    EXPECT_EQ(item.imageCover, nullptr);
    EXPECT_EQ(item.progress, 0);
    const CustomStoreLinkInformation link;
    EXPECT_EQ(link.strTitle, kEmpty);
    EXPECT_EQ(link.strUrl, kEmpty);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
