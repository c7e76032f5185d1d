// The constant names of the EPUB engine that its code compares with or writes
// directly: the package files and their element and attribute names, the
// namespaces, the fixed part names, the link syntax, the layout's word
// separators and the built-in default style sheet. The names that are looked
// up by text (tags, attributes, CSS properties, keyword values, colours) live
// in the lookup maps of the vocabulary (Vocabulary.h), built from their own
// tables.
#pragma once

namespace EPKKeywords {

// Character set of a chapter re-read after conversion.
inline constexpr wchar_t kUtf8[] = L"utf-8";

// OCF container.
inline constexpr wchar_t kXmlns[] = L"xmlns";
inline constexpr wchar_t kContainer[] = L"container";
inline constexpr wchar_t kRootfiles[] = L"rootfiles";
inline constexpr wchar_t kRootfile[] = L"rootfile";
inline constexpr wchar_t kFullPath[] = L"full-path";

// Package document.
inline constexpr wchar_t kPackage[] = L"package";
inline constexpr wchar_t kManifest[] = L"manifest";
inline constexpr wchar_t kMetadata[] = L"metadata";
inline constexpr wchar_t kDcMetadata[] = L"dc-metadata";
inline constexpr wchar_t kSpine[] = L"spine";
inline constexpr wchar_t kGuide[] = L"guide";
inline constexpr wchar_t kTour[] = L"tour";
inline constexpr wchar_t kItem[] = L"item";
inline constexpr wchar_t kItemref[] = L"itemref";
inline constexpr wchar_t kReference[] = L"reference";
inline constexpr wchar_t kSite[] = L"site";
inline constexpr wchar_t kToc[] = L"toc";
inline constexpr wchar_t kId[] = L"id";
inline constexpr wchar_t kUniqueIdentifier[] = L"unique-identifier";
inline constexpr wchar_t kHref[] = L"href";
inline constexpr wchar_t kIdref[] = L"idref";
inline constexpr wchar_t kTitle[] = L"title";
inline constexpr wchar_t kType[] = L"type";
inline constexpr wchar_t kMediaType[] = L"media-type";
inline constexpr wchar_t kFallback[] = L"fallback";
inline constexpr wchar_t kTextCss[] = L"text/css";
inline constexpr wchar_t kXhtmlMediaType[] = L"application/xhtml+xml";
inline constexpr wchar_t kImageMediaPrefix[] = L"image/";
// Manifest ids that name a cover; an id is only compared when its first two
// characters are kCoverIdLower or kCoverIdUpper.
inline constexpr wchar_t kCoverIdLower[] = L"co";
inline constexpr wchar_t kCoverIdUpper[] = L"CO";
inline constexpr wchar_t kCoverPageIds[][11] = {L"coverpage", L"cover-page"};
inline constexpr wchar_t kCoverImageIds[][12] = {L"coverimage", L"cover-image", L"cover"};
// Guide reference types.
inline constexpr wchar_t kGuideCover[] = L"cover";
inline constexpr wchar_t kGuideText[] = L"text";
inline constexpr wchar_t kGuideCoverImage[] = L"other.ms-coverimage-standard";

// Metadata.
inline constexpr wchar_t kMeta[] = L"meta";
inline constexpr wchar_t kName[] = L"name";
inline constexpr wchar_t kContent[] = L"content";
inline constexpr wchar_t kCover[] = L"cover";
inline constexpr wchar_t kRole[] = L"role";
inline constexpr wchar_t kAuthorRole[] = L"aut";
// Fixed layout: the package's layout property and its value, and the
// spine item's properties that set it for one item.
inline constexpr wchar_t kProperty[] = L"property";
inline constexpr wchar_t kProperties[] = L"properties";
inline constexpr wchar_t kRenditionLayout[] = L"rendition:layout";
inline constexpr wchar_t kPrePaginated[] = L"pre-paginated";
inline constexpr wchar_t kItemPrePaginated[] = L"rendition:layout-pre-paginated";
inline constexpr wchar_t kItemReflowable[] = L"rendition:layout-reflowable";
// Local names of the Dublin Core elements in the order of the metadata
// indexes 1 to 20; the empty names stand for the two reserved indexes 8 and 9,
// and "creator" (4) counts as the author (5) when its role is kAuthorRole.
inline constexpr const wchar_t* kMetadataNames[] = {
    L"title",  L"language",    L"subject",  L"creator",        L"",     L"publisher", L"identifier",  L"",
    L"",       L"description", L"coverage", L"source",         L"date", L"rights",    L"contributor", L"type",
    L"format", L"relation",    L"builder",  L"builder_version"};

// Namespaces.
inline constexpr wchar_t kOpfNamespace[] = L"http://www.idpf.org/2007/opf";
inline constexpr wchar_t kDublinCoreNamespace[] = L"http://purl.org/dc/elements/1.1/";
inline constexpr wchar_t kNcxNamespace[] = L"http://www.daisy.org/z3986/2005/ncx/";
inline constexpr wchar_t kWebScheme[] = L"http://";

// Encryption file.
inline constexpr wchar_t kDsPrefix[] = L"ds";
inline constexpr wchar_t kEncPrefix[] = L"enc";
inline constexpr wchar_t kEncryption[] = L"encryption";
inline constexpr wchar_t kEncryptedData[] = L"EncryptedData";
inline constexpr wchar_t kEncryptedKey[] = L"EncryptedKey";
inline constexpr wchar_t kEncryptionMethod[] = L"EncryptionMethod";
inline constexpr wchar_t kKeyInfo[] = L"KeyInfo";
inline constexpr wchar_t kKeyName[] = L"KeyName";
inline constexpr wchar_t kRetrievalMethod[] = L"RetrievalMethod";
inline constexpr wchar_t kCipherData[] = L"CipherData";
inline constexpr wchar_t kCipherValue[] = L"CipherValue";
inline constexpr wchar_t kCipherReference[] = L"CipherReference";
inline constexpr wchar_t kIdAttribute[] = L"Id";
inline constexpr wchar_t kAlgorithm[] = L"Algorithm";
inline constexpr wchar_t kUri[] = L"URI";
inline constexpr wchar_t kTypeAttribute[] = L"Type";

// NCX.
inline constexpr wchar_t kNcx[] = L"ncx";
inline constexpr wchar_t kNavMap[] = L"navMap";
inline constexpr wchar_t kNavPoint[] = L"navPoint";
inline constexpr wchar_t kPlayOrder[] = L"playOrder";
inline constexpr wchar_t kNavLabel[] = L"navLabel";
inline constexpr wchar_t kNcxContent[] = L"content";
inline constexpr wchar_t kText[] = L"text";
inline constexpr wchar_t kSrc[] = L"src";

// Character sets that the XML reader re-reads in a code page.
inline constexpr const wchar_t* kGbkCharsets[] = {L"gb2312", L"gb-2312", L"gb18030", L"gb-18030", L"gbk"};
inline constexpr wchar_t kBig5Charset[] = L"big5";

// Separators of the CSS text the engine writes for itself.
inline constexpr wchar_t kCssIdSign[] = L"#";
inline constexpr wchar_t kCssClassSign[] = L".";
inline constexpr wchar_t kInlineSheetName[] = L"@CSSIN%ld_%ld";
inline constexpr wchar_t kCssColon[] = L":";
inline constexpr wchar_t kCssSemicolon[] = L";";
inline constexpr wchar_t kCssOpenBrace[] = L"{";
inline constexpr wchar_t kCssCloseBrace[] = L"}";

// Fixed part names.
inline constexpr wchar_t kContainerFile[] = L"META-INF/container.xml";
inline constexpr wchar_t kEncryptionFile[] = L"META-INF/encryption.xml";
inline constexpr wchar_t kDefaultSheetName[] = L"@DefaultCSS";

// Link and path syntax.
inline constexpr wchar_t kSchemeSeparator[] = L"://";
inline constexpr wchar_t kMailto[] = L"mailto:";
inline constexpr wchar_t kParentSegment[] = L"..";
inline constexpr wchar_t kCurrentSegment[] = L".";
inline constexpr wchar_t kPathSeparator[] = L"/";

// Characters at which the layout breaks words.
inline constexpr wchar_t kWordSeparators[] = L" \t\n\r\f~!@#$%^&*()_ |`1234567890-=\\{}[]:\";'<>?,./'";
inline constexpr wchar_t kLineEnd[] = L"\r\n";
inline constexpr wchar_t kIndent[] = L"     ";

// Internal links: the scheme, then the 1-based chapter number, optionally
// "#" and an anchor.
inline constexpr wchar_t kInternalLinkScheme[] = L"ePub2VELM://";
inline constexpr wchar_t kChapterNumberFormat[] = L"%ld";
inline constexpr wchar_t kAnchorSign[] = L"#";
inline constexpr wchar_t kMinusSign[] = L"-";

} // namespace EPKKeywords

// The built-in default style sheet (UTF-8), parsed into every package under
// the sheet name kDefaultSheetName.
extern const char EPKDefaultStyleSheet[];
