// Status codes shared by the whole engine. Every engine operation returns an
// int: 0 for success, one of the shared codes below, or a location code that
// names the place in the engine where a called operation failed.
#pragma once

#include <cstdint>

namespace EngineResult {

// The ranges of the status code families. Each family's header takes its
// base from its range and keeps its codes inside it, so that a code names one
// failure wherever it is met; kAll lists every range, and a test checks that
// no two overlap. A new family takes a free range here first.
namespace Range {
struct SRange {
    const char* family;
    int first;
    int last;
};
constexpr SRange kShared{"shared small codes (EngineResult)", 0, 99};
constexpr SRange kXEKLoadCheck{"VELM model checks after loading", 1000, 1299};
// The security handlers' own codes, with their own out-of-memory code
// (SecurityResult::kOutOfMemory), apart from the shared 8 their digests give.
constexpr SRange kSecurity{"document security handlers (SecurityResult)", 2000, 2199};
constexpr SRange kXEKContent{"VELM invalid content", 3000, 3999};
constexpr SRange kVPK{"VPK package container (VPKResult)", 5000, 5099};
constexpr SRange kStream{"stream library (EngineResult)", 6000, 6099};
constexpr SRange kFoundation{"platform foundation (pf)", 6300, 6399};
constexpr SRange kNet{"platform network services (pf)", 6400, 6499};
constexpr SRange kMKAnnotation{"kit annotation stores (kMK)", 6700, 6799};
constexpr SRange kStore{"application SQLite store (Classes/Store)", 6800, 6899};
constexpr SRange kZip{"ZIP archive (ZipResult)", 7000, 7099};
constexpr SRange kEPK{"EPUB engine (EPKResult)", 7200, 7699};
// Location codes: a file number (999 and up) times 10000 plus a place.
constexpr SRange kLocation{"location codes", 999 * 10000, 9999 * 10000 + 9999};

constexpr SRange kAll[] = {kShared, kXEKLoadCheck, kSecurity, kXEKContent, kVPK, kStream, kFoundation,
                           kNet, kMKAnnotation, kStore, kZip, kEPK, kLocation};

constexpr bool Contains(const SRange& range, int code) { return code >= range.first && code <= range.last; }
} // namespace Range

constexpr int kOk = 0;
constexpr int kFailed = 1; // a called operation failed; the caller turns it into its location code
constexpr int kNotSupported = 3;
constexpr int kEmptyHandle = 4;
constexpr int kInvalidArgument = 5;
constexpr int kUnsupportedAlgorithm = 7;
constexpr int kOutOfMemory = 8;
constexpr int kNotInitialised = 10;

// Stream library (6001-6009).
constexpr int kStreamBase = Range::kStream.first;
constexpr int kStreamNotOpen = kStreamBase + 1;
constexpr int kStreamNotReadable = kStreamBase + 2;
constexpr int kStreamNotWritable = kStreamBase + 3;
constexpr int kStreamCopyFailed = kStreamBase + 4;
constexpr int kStreamTypeNotSupported = kStreamBase + 5;
constexpr int kStreamOpenFailed = kStreamBase + 6;
constexpr int kStreamEncodeFailed = kStreamBase + 7;
constexpr int kStreamDecodeFailed = kStreamBase + 8;
constexpr int kStreamBadOpenMode = kStreamBase + 9;
static_assert(Range::Contains(Range::kShared, kNotInitialised));
static_assert(Range::Contains(Range::kStream, kStreamBadOpenMode));

// A location code: the source file's number times 10000 plus a location
// number unique within that file (12060242 is file 1206, location 242).
constexpr int Location(int file, int place) { return file * 10000 + place; }

// The source-file numbers of the location codes: every file that reports
// location codes takes its number from here (`constexpr int kFile =
// LocationFile::k...;`, then `Location(kFile, place)`), so no number is given
// twice by accident. A few numbers stand for several files, as the engine's
// codes have them: the shared functions, the "!IFC" block file with its block
// codec, and the reading of VPK parts with the normalisation of part paths.
// Files under one number keep their places apart; a test reads the sources
// and checks that no code is made twice.
namespace LocationFile {
constexpr int kShared = 999;           // ColorValue, the ZIP reader, the device factories, the XML writer
constexpr int kVPKPackage = 1001;      // the VPK package object: opening, queries, schema, folder tree
constexpr int kVPKIndexSection = 1002; // VPK index sections and blocks
constexpr int kVPKFilterChain = 1003;  // the filters of VPK parts
constexpr int kVPKPackageRead = 1004;  // reading VPK parts, and part path normalisation
constexpr int kVPKPackageWrite = 1005; // writing VPK parts
constexpr int kVPKPackageSave = 1006;  // saving VPK packages
constexpr int kEFCIndexFile = 1105;    // the "!EFC" index file
constexpr int kIFCBlockFile = 1106;    // the "!IFC" block file and ZlibBlockCodec
constexpr int kODMStream = 1201;       // the part cipher stream
constexpr int kDynamicMemoryStream = 1202;
constexpr int kFileStream = 1203;
constexpr int kMemoryStream = 1204;
constexpr int kReadOnlySubStream = 1205;
constexpr int kEosStream = 1206; // interface defaults and the free stream functions
constexpr int kStreamDecorator = 1207;
constexpr int kStreamFactory = 1208;
constexpr int kSXCStream = 1210;
constexpr int kDeflateStream = 1211;
constexpr int kXEKDocContext = 1301;       // the VELM document context and its part loader
constexpr int kXEKExpatParser = 1302;      // the Expat adapter of the VELM part loader
constexpr int kXEKSaxHandler = 1303;       // the VELM binding handler and its descriptors
constexpr int kXEKBinaryPartParser = 2005; // the part parser of binary XML parts
constexpr int kXEKPackageRoot = 2083;      // the package root part and its revision tracks
constexpr int kXEKPageModel = 2085;        // pages, page sets, outline and the other document model checks
constexpr int kXEKResourcePart = 2019;     // resource parts, their clusters and the unit-ID tables
constexpr int kXEKResourceWrite = 2020;    // writing ID objects and resource clusters
constexpr int kXEKPartRef = 2091;          // part references: copying a part into another package
constexpr int kXEKSharedFunctions = 2111;  // work folders and whole-file loading of the VELM model
constexpr int kXEKSecurityPart = 2112;     // the password security part
constexpr int kXEKSecuritySegments = 2113; // its security segments
constexpr int kXEKSignatureEntry = 2114;   // its signature list
constexpr int kXEKVELMFile = 2022;          // the VELM package file object
constexpr int kXEKPackageEditor = 2023;     // creating, saving and saving-as VELM packages
constexpr int kXEKDocInfo = 2040;           // document metadata and its editing
constexpr int kXEKDocInfoWrite = 2041;      // writing document metadata
constexpr int kXEKLocalSecurity = 2081;     // password security: key handlers, checks, new entries and keys
constexpr int kXEKPackageRootWrite = 2084;  // writing the package root part
constexpr int kXEKActions = 2011;           // actions, destinations and action regions
constexpr int kXEKActionsWrite = 2012;      // writing, editing and relocating actions
constexpr int kXEKDoc = 2042;               // the document object, its page cache and rendering
constexpr int kXEKDocWrite = 2043;          // writing the document root part
constexpr int kXEKDocUpdater = 2044;        // the document updater: extensions and saving in place
constexpr int kXEKSignatureData = 2021;     // signature data: signing, checking and writing
constexpr int kXEKOutline = 2093;           // the outline, its editing and writing
constexpr int kXEKPageMap = 2101;           // the page map and page sets
constexpr int kXEKPageSections = 2102;      // page sections
constexpr int kTxtRender = 2010;           // the VELM text renderer TXT pages are laid out and drawn through
constexpr int kXEKChapterSource = 2008;    // the HTML chapter source of the EPUB engine
constexpr int kXEKFontSubset = 2049;       // subset programs of embedded font clusters
constexpr int kXEKFontSubsetter = 2055;    // font subsetting during a save
constexpr int kXEKFontFile = 2050;         // embedded font clusters
constexpr int kXEKFontFileCodes = 2051;    // codes of embedded font clusters
constexpr int kXEKFont = 2054;             // font resources
constexpr int kXEKFontElement = 2056;      // the font companion: writing and editing fonts
constexpr int kXEKFontCache = 2057;        // the VELM document font cache and its glyphs
constexpr int kXEKWidthTable = 2058;       // font width tables
constexpr int kXEKCustomObject = 2038;     // custom objects of graphic units
constexpr int kXEKFormControlWrite = 2035;   // form controls: writing each kind's element
constexpr int kXEKControlRecordsWrite = 2037; // borders, fills and text styles of controls and styles: writing
constexpr int kXEKAnnot = 2017;            // annotations of graphic units: writing
constexpr int kXEKGraphicUnit = 2120;      // the graphic unit base and its companion
constexpr int kXEKPageObject = 2121;       // page objects, their companion and drawing
constexpr int kXEKResourceSet = 2122;      // resource sets and their companion
constexpr int kXEKResourcePartWrite = 2124; // adding resources to Res parts and writing them
constexpr int kXEKPageBlock = 2140;        // page blocks: editing and writing
constexpr int kXEKLayer = 2141;            // layers: resolving, editing and writing
constexpr int kXEKPageContent = 2142;      // page content: resolving, editing and writing its layers
constexpr int kXEKColorSpace = 2143;       // colour spaces: writing
constexpr int kXEKDrawParam = 2144;        // draw parameters: writing
constexpr int kXEKPathUnit = 2150;         // path units: preparing, editing, drawing
constexpr int kXEKPathData = 2151;         // the abbreviated path data text: reading
constexpr int kXEKPathUnitWrite = 2152;    // path units: writing the Path element
constexpr int kXEKPathOpWrite = 2153;      // path operations: writing their element form
constexpr int kXEKPathCursor = 2154;       // walking and exporting prepared path operations
constexpr int kXEKImageFileCluster = 2160; // image file clusters: loading, blocks, writing, copying
constexpr int kXEKImageUnit = 2161;        // image units: sources, load checks, image data
constexpr int kXEKImageBitmap = 2162;      // inline image blocks: bitmap headers and BMP files
constexpr int kXEKImageUnitElement = 2163; // the image unit companion: writing and editing
constexpr int kXEKImageDraw = 2164;        // image units drawn through the device
constexpr int kXEKShading = 2170;          // shadings: editing and writing
constexpr int kXEKPatternUnit = 2171;      // pattern units: writing
constexpr int kXEKTableUnit = 2172;        // table units: grids and writing
constexpr int kXEKExpression = 2173;       // the Function language: compiling, parsing, evaluation
constexpr int kXEKFunctionWrite = 2174;    // Function resources written back
constexpr int kXEKPage = 2130;              // the page object: levels, boxes, drawing, hit tests
constexpr int kXEKPageRecords = 2094;       // the page's record lists and enumerators
constexpr int kXEKPageDistiller = 2097;     // the page distiller: selection, positions, image and link queries
constexpr int kXEKPageAreaList = 2131;      // clip area lists and their companion
constexpr int kXEKPageElement = 2098;       // the page companion: page edits, writing and saving the page part
constexpr int kXEKPageObjectRender = 2125; // a page object drawn alone into a bitmap
constexpr int kXEKPieceStyle = 2126;      // piece styles: writing the PieceStyle element
constexpr int kXEKStyleTable = 2127;      // the style table: loading, CSS, writing its part
constexpr int kXEKStoryPiece = 2128;      // story references and pieces: editing and writing
constexpr int kXEKStoryTree = 2129;       // structure groups and story sections: editing and writing
constexpr int kXEKTextUnit = 2180;         // text units: runs, glyph transforms, queries and loading
constexpr int kXEKTextUnitElement = 2181;  // the text unit companion: editing and writing
constexpr int kXEKTextLayout = 2182;       // text layout and the glyph painters
constexpr int kXEKGlyphPainter = 2183;     // the glyph painters of text units (bitmaps and outlines)
constexpr int kXEKCompositeUnit = 2028;        // composite units: loading, resolving and drawing
constexpr int kXEKCompositeUnitElement = 2029; // the composite unit companion: editing and writing
constexpr int kXEKMediaUnit = 2190;       // audio and video units: loading, editing and writing
constexpr int kXEKMarker = 2191;          // story markers: writing
constexpr int kXEKTemplatePage = 2192;    // template page entries: loading their page
constexpr int kXEKPageAnimation = 2193;   // page animation state: timeline and writing
constexpr int kXEKAnimationWrite = 2014;  // animation sets and items: editing and writing
constexpr int kXEKStoryFragment = 2066;   // story fragments: editing and writing
constexpr int kXEKPageStoryLink = 2099;   // the story link table of a page
constexpr int kXEKStructItem = 2103;      // structure paragraph items
constexpr int kXEKStructureDoc = 2132;        // the structure document: loading, section tree, queries
constexpr int kXEKStoryLoader = 2133;         // the background loader of the story part
constexpr int kXEKStructureDocElement = 2134; // the structure document's companion: parts and section edits
constexpr int kXEKReflowPaginator = 2137;     // the background reflow paginator
constexpr int kXEKFormControl = 2032;        // form controls: the base model and its checks after loading
constexpr int kXEKFormControlElement = 2033; // the form-control companion base: editing and the bound value
constexpr int kXEKFormControlKinds = 2034;   // the form-control kinds: group checks and text measuring
constexpr int kXEKControlStyle = 2036;       // control styles: resolving their backgrounds
constexpr int kXEKFormData = 2061;           // form data holders: loading and saving data parts
constexpr int kXEKFormsLoad = 2062;          // the Forms part: loading, form names, field text
constexpr int kXEKFormsEdit = 2063;          // the Forms part: editing, writing, saving and merging
constexpr int kEpubPackage = 5101;         // the EPUB package object
constexpr int kEpubStyleSheets = 5102;     // the EPUB chapter reader and style sheet parser
constexpr int kEpubPackageFiles = 5103;    // the readers of container.xml, encryption.xml, the OPF and the NCX
constexpr int kEpubXmlReRead = 5113;       // an EPUB XML file read again in a code page
constexpr int kEpubBook = 5201;            // the EPUB book object and its layout settings
constexpr int kEpubChapter = 5203;         // the EPUB chapter object and its pages

constexpr int kAll[] = {
    kShared,         kVPKPackage,        kVPKIndexSection, kVPKFilterChain,   kVPKPackageRead,      kVPKPackageWrite,
    kVPKPackageSave, kEFCIndexFile,      kIFCBlockFile,    kODMStream,        kDynamicMemoryStream, kFileStream,
    kMemoryStream,   kReadOnlySubStream, kEosStream,       kStreamDecorator,  kStreamFactory,       kSXCStream,
    kDeflateStream,  kXEKDocContext,     kXEKExpatParser,  kXEKSaxHandler,    kXEKBinaryPartParser,
    kTxtRender,      kEpubPackage,       kEpubStyleSheets, kEpubPackageFiles, kEpubXmlReRead,       kXEKPackageRoot,
    kXEKPageModel,   kXEKResourcePart,   kEpubBook,        kEpubChapter,      kXEKPartRef,          kXEKSharedFunctions,
    kXEKSecurityPart, kXEKSecuritySegments, kXEKSignatureEntry, kXEKResourceWrite,
    kXEKFontSubset, kXEKFontSubsetter, kXEKFontFile, kXEKFontFileCodes, kXEKFont, kXEKFontElement, kXEKFontCache, kXEKWidthTable,
    kXEKVELMFile, kXEKDocInfo, kXEKDocInfoWrite, kXEKLocalSecurity, kXEKPackageRootWrite,
    kXEKPackageEditor,
    kXEKCustomObject, kXEKGraphicUnit, kXEKPageObject, kXEKResourceSet, kXEKResourcePartWrite, kXEKPage,
    kXEKPageAreaList, kXEKPageObjectRender, kXEKPageRecords, kXEKPageDistiller,
    kXEKPieceStyle, kXEKStyleTable,
    kXEKMediaUnit, kXEKMarker, kXEKTemplatePage, kXEKPageAnimation, kXEKAnimationWrite,
    kXEKActions, kXEKActionsWrite, kXEKDoc, kXEKDocWrite, kXEKDocUpdater, kXEKOutline, kXEKPageMap, kXEKPageSections,
    kXEKPageBlock, kXEKLayer, kXEKPageContent, kXEKColorSpace, kXEKDrawParam,
    kXEKPathUnit, kXEKPathData, kXEKPathUnitWrite, kXEKPathOpWrite, kXEKPathCursor,
    kXEKImageFileCluster, kXEKImageUnit, kXEKImageBitmap, kXEKImageUnitElement, kXEKImageDraw,
    kXEKShading, kXEKPatternUnit, kXEKTableUnit,
    kXEKExpression, kXEKFunctionWrite,
    kXEKTextUnit, kXEKTextUnitElement, kXEKTextLayout,
    kXEKAnnot,
    kXEKGlyphPainter,
    kXEKFormControlWrite, kXEKControlRecordsWrite,
    kXEKControlStyle, kXEKFormData, kXEKFormsLoad, kXEKFormsEdit,
    kXEKCompositeUnit, kXEKCompositeUnitElement,
    kXEKChapterSource,
    kXEKStoryPiece, kXEKStoryTree,
    kXEKSignatureData, kXEKPageElement,
    kXEKStoryFragment, kXEKPageStoryLink, kXEKStructItem,
    kXEKStructureDoc, kXEKStoryLoader, kXEKStructureDocElement,
    kXEKFormControl, kXEKFormControlElement, kXEKFormControlKinds,
    kXEKReflowPaginator};
} // namespace LocationFile

// When a called operation answers 1 the caller reports its own location;
// every other code passes through unchanged.
constexpr int Propagate(int result, int location) { return result == kFailed ? location : result; }

} // namespace EngineResult
