/*
 * Fills book and shop records from single XML elements and supplies the texts, language choice and
 * address check that go with them. The functions keep no state between calls, and a repeated book
 * element overwrites its field, so the last one stays.
 */
#include "Classes/BookStore/Parsers/StoreAnswerFields.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/HttpHeaders.h"
#include "Platform/Views/Alert.h"

bool SetBookField(BookInformation& book, std::string_view element, const StoreText& text)
{
    StoreText* field = nullptr;
    if (element == "Identifier")
        field = &book.strIdentifier;
    else if (element == "ISBN")
        field = &book.strISBN;
    else if (element == "Title")
        field = &book.strTitle;
    else if (element == "Creator")
        field = &book.strCreator;
    else if (element == "Publisher")
        field = &book.strPublisher;
    else if (element == "PublishDate")
        field = &book.strPublishDate;
    else if (element == "Abstract")
        field = &book.strAbstract;
    else if (element == "CoverUrl")
        field = &book.strCoverUrl;
    // An unknown name leaves the book untouched; a known one is stored even when the text is none.
    if (!field)
        return false;
    *field = text;
    return true;
}

bool SetShopEntryField(ShopInformation& shop, std::string_view element, std::string_view text)
{
    // An ImgUrl that fails the address check falls to the last branch and still counts as handled:
    // the result is true and shop.image keeps its value.
    if (element == "Title")
        shop.title = pf::FromUTF8(text);
    else if (element == "Note")
        shop.description = pf::FromUTF8(text);
    else if (element == "ImgUrl" && IsKeepableAddress(text))
        shop.image = pf::FromUTF8(text);
    else
        return element == "ImgUrl";
    return true;
}

std::string ShopEntryLocalization()
{
    const std::vector<std::string> languages = pf::CurrentDevice().languages;
    if (languages.empty())
        return "CN";
    const std::string first = pf::LowerAscii(languages.front());
    // "en-US", lowered to "en-us", matches by its start "en-"; the separator keeps a longer code
    // such as "eng" from passing for "en".
    auto is = [&first](std::string_view code, std::string_view name) {
        return first == name || first == code || first.rfind(std::string(code) + "-", 0) == 0 ||
               first.rfind(std::string(code) + "_", 0) == 0;
    };
    if (is("en", "english"))
        return "US";
    if (is("ja", "japanese"))
        return "JAP";
    return "CN";
}

StoreText StoreString(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

StoreText StoreXmlError() { return StoreString(u"STRING_BOOKSTORE_XMLERROR"); }

bool IsKeepableAddress(std::string_view address)
{
    const size_t colon = address.find(':');
    const size_t slash = address.find_first_of("/?#");
    // A colon ends a scheme only before the first slash, question mark or hash: in
    // "covers/a:b.png" the slash at 6 precedes the colon at 8, so the address is relative.
    // "host:8080/x" is refused, because "host" reads as its scheme.
    if (colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon))
        return true;
    const std::string_view scheme = address.substr(0, colon);
    return pf::EqualsIgnoringAsciiCase(scheme, "http") || pf::EqualsIgnoringAsciiCase(scheme, "https");
}

void AlertStoreFailure(std::u16string_view titleKey, const StoreText& message)
{
    const pf::CBundle& bundle = pf::CBundle::Main();
    pf::CAlertView::Create(bundle.LocalizedString(titleKey), message.value_or(std::u16string()), {},
                           bundle.LocalizedString(u"BUTTON_OK"), {})
        ->Show();
}
