// Generated Res parts: the XML of a part around a body of clusters, a body
// with one of every cluster, resource and graphic unit, and large parts of
// many text and path units for the binding bench.
#pragma once

#include <string>

// Puts body and baseLoc into the text unchanged. Both must already be valid XML, and baseLoc must
// not contain a single quote, since that ends the attribute.
inline std::string VelmResPartXml(const std::string& body, const std::string& baseLoc = "Res")
{
    return "<?xml version='1.0' encoding='UTF-8'?><Res BaseLoc='" + baseLoc + "'>" + body + "</Res>";
}

// Every cluster in document order (a 1.2 part); IDs 1 to 17, 30, 40, 41.
inline std::string VelmResPartEveryResource()
{
    // One long literal whose units refer to each other by ID, so renumbering one means changing
    // its users as well. Colour space 1 serves the draw parameter, the image data and the three
    // shadings; font 4 takes its file from cluster 3, and image 8 from cluster 7. The pattern's
    // cell draws path 6, and the video's poster and the composite unit's mask both use image 8.
    // Function 30 is named by shading 11 and unit 17 before it is defined, so a reader cannot
    // resolve every reference in one forward pass. Blocks and objects inside units have IDs 20 to
    // 22.
    return "<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='8' Profile='Res/icc.bin'>"
           "<Palette Count='2'><CV>R 1 2 3</CV><CV>R 4 5 6</CV></Palette></ColorSpace></ColorSpaces>"
           "<DrawParams><DrawParam ID='2' Relative='9'><ColorSpace>1</ColorSpace>"
           "<FillColor Value='R 10 11 12'/><StrokeColor Index='3'/><Width>0.5</Width><Join>Round</Join>"
           "<Dash>[0 [2 1]]</Dash><Cap>Square</Cap><MiterLimit>4</MiterLimit></DrawParam></DrawParams>"
           "<Fonts><EmbeddedFontCluster ID='3' BaseLoc='Fonts'/>"
           "<Font ID='4' FontName='Serif' FamilyName='Book' Italic='0' Weight='700' UnicodeText='true' "
           "Encoding='UCS-2'><EmbeddedFont><Base FontName='Serif' Weight='700'/><FontFileEx BaseRef='3' Index='1'/>"
           "</EmbeddedFont><WidthTable DefaultWidth='1000' DefaultVMetrics='[-880 1000]'><Widths>500 600</Widths>"
           "<VMetrics>1000</VMetrics></WidthTable><FontDescriptor FixedPitch='false' Serif='true' Italic='true'/>"
           "</Font></Fonts>"
           "<Texts><Text ID='5' Name='Caption' Font='4' Size='3.5' Stroke='false' Fill='true' HScale='0.8' "
           "ReadDirection='90' CharDirection='0'><CGTransform CodePosition='0' CodeCount='2' GlyphCount='1'>"
           "<Glyphs>[12]</Glyphs><AdvancedPosition>[1 2]</AdvancedPosition><AdvancedPosition>[3]</AdvancedPosition>"
           "</CGTransform><TextCode x='1' y='2' CharDistance='1.25' CharSpace='0.5' WordSpace='1' UnderLine='true'>"
           "A<Kerning>-30</Kerning>B</TextCode><TextCode x='3'>C</TextCode></Text></Texts>"
           "<Paths><Path ID='6' Stroke='true' Fill='true' Rule='Even-Odd'><Start>0 0</Start><Current>1 0</Current>"
           "<Line>2 2</Line><QuadraticBezier Point1='1 1' Point2='3 3'/>"
           "<CubicBezier Point1='1 1' Point2='2 2' Point3='3 3'/>"
           "<Arc EndPoint='4 4' EllipseSize='[2 1]' RotationAngle='30' LargeArc='true' SweepDirection='false'/>"
           "<Close>true</Close><Rect>0 0 5 5</Rect><Ellipse Center='2 2' Radius='1' Eccentricity='0.5' Angle='10'/>"
           "</Path></Paths>"
           "<Images><ImageFileCluster ID='7' BaseLoc='Images'/><Image ID='8' Width='64' Height='32' UnitWidth='40' "
           "UnitHeight='20'><Actions><Action Event='Click'><URI URI='http://example.org/'/></Action></Actions>"
           "<Annot Type='Highlight' Creator='me' Flag='0' LastModDate='2024-01-01'/>"
           "<Substitution>Res/sub.png</Substitution><Data><ImageFileEx BaseRef='7' Index='0' ColorSpace='1'/>"
           "</Data></Image></Images>"
           "<Shadings><AxialShd ID='9' MapType='Reflect' MapUnit='2' Extend='1' StartPoint='0 0' EndPoint='10 0'>"
           "<ColorSpace>1</ColorSpace><StartColor Value='R 0 0 0'/><EndColor Value='R 255 255 255'/></AxialShd>"
           "<RadialShd ID='10' Eccentricity='0.5' Angle='45'><ColorSpace>1</ColorSpace>"
           "<Ellipse Center='0 0' Radius='1'><Color Value='R 1 1 1'/></Ellipse>"
           "<Ellipse Center='0 0' Radius='5' Extend='true'><Color Index='2'/></Ellipse></RadialShd>"
           "<TriShd ID='11'><ColorSpace>1</ColorSpace><Function>30</Function>"
           "<Point Pos='0 0'><Color Value='R 1 0 0'/></Point><Point Pos='1 0'><Color Value='R 0 1 0'/></Point>"
           "<Point Pos='0 1'><Color Value='R 0 0 1'/></Point></TriShd></Shadings>"
           "<Patterns><Pattern ID='13' Width='10' Height='10' ViewportOrg='1 1' XStep='5' "
           "ReflectMethod='RowAndColumn'><CellContent CellWidth='5' CellHeight='5'><CustomTag ID='1'/>"
           "<Layer><PageBlock ID='20'><PageObject ID='21' BaseRef='6' Boundary='0 0 5 5'/></PageBlock></Layer>"
           "</CellContent></Pattern></Patterns>"
           "<Media><Audio ID='14' Type='MP3' IconType='Song' Title='Bell' CustomFace='Res/face.png' UnitWidth='2' "
           "UnitHeight='2'><File>Res/a.mp3</File></Audio>"
           "<Video ID='15' Type='MP4' Title='Clip' Width='320' Height='240' UnitWidth='32' UnitHeight='24' "
           "Rotate='90'><File>Res/v.mp4</File><Poster><Image>8</Image><Local>false</Local></Poster>"
           "<Border><BS>[1 2 3]</BS><BCS>1</BCS><BC Value='R 9 9 9'/></Border></Video></Media>"
           "<Tables><Table ID='16' Width='100' Height='50' GridV='2' GridH='1' GridVGroup='[50 50]' "
           "GridHGroup='[50]'><Title>Prices</Title><Description>Two cells</Description>"
           "<TableInfo><Header Width='2' Height='1' X='0' Y='4'/></TableInfo><Content/>"
           "<Row RowNum='0' MaxHeight='1' StartGridH='0'><Cell Class='head' StartGridV='0'>"
           "<Spans><Span Width='2' Height='1'/><SpanEx Width='1' Height='1' X='0' Y='0'/>"
           "<SpanEx Width='1' Height='1' X='1' Y='0'/></Spans><Content><Layer/></Content></Cell></Row></Table>"
           "</Tables>"
           "<CompositeGraphicUnits><CompositeGraphicUnit ID='17' Width='20' Height='20'><Res>Res/inner.xml</Res>"
           "<Thumbnail>Res/thumb.png</Thumbnail><Substitution>Res/sub.png</Substitution><Function>30</Function>"
           "<Mask><Image>8</Image><AlphaArray Width='4' Height='4' BitsPerChannel='8' Data='Res/alpha.bin'/></Mask>"
           "<Content><Layer><PageBlock ID='22'/></Layer></Content></CompositeGraphicUnit></CompositeGraphicUnits>"
           "<Functions><Function ID='30' Name='ramp'><InOutArgs>[x y]</InOutArgs><LocalVars>[t]</LocalVars>"
           "<Expression>[set t x]</Expression><Expression>[set y t]</Expression></Function></Functions>"
           "<Scripts><Script ID='40' LanguageType='JavaScript'><Code>var a;</Code></Script>"
           "<Script ID='41' LanguageType='JavaScript'><Include RefID='40'/><Code>go();</Code></Script></Scripts>";
}

// A large part as the bench binds it: text units with glyph transforms and
// codesPerText text codes, path units, fonts, colour spaces, images and
// shadings, in rounds of 50 texts and 10 paths.
inline std::string VelmResPartLarge(int texts, int paths, int codesPerText)
{
    // These shared resources are written once and hold IDs 1 to 4. The rounds below refer to font
    // 3 from each text and to colour space 1 from each shading; the other two are there to be
    // bound, without a user in this part.
    std::string body =
        "<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='8'/><ColorSpace ID='2' "
        "Type='CMYK'/></ColorSpaces>"
        "<Fonts><Font ID='3' FontName='Serif'/><Font ID='4' FontName='Sans'><WidthTable DefaultWidth='1000'>"
        "<Widths>500 600 700</Widths></WidthTable></Font></Fonts>";
    // The text codes are the same for every text unit, so they are built once and copied in. The
    // size of the part grows with texts times codesPerText, which makes codesPerText the strongest
    // lever on its length.
    std::string codes;
    for (int c = 0; c < codesPerText; ++c) {
        // The position is a whole number with ".5" added as text, which gives x = 10.5, 22.5, 34.5
        // and so on without formatting a floating-point value.
        codes += "<TextCode x='" + std::to_string(10 + c * 12) +
                 ".5' y='20.25' CharSpace='0.1'>Hello, world of text units and runs</TextCode>";
    }
    // One counter numbers texts, paths, images and shadings alike, starting well above the shared
    // resources. A full first round uses 100 to 149 for texts, 150 to 159 for paths, 160 for the
    // image and 161 for the shading; the next round starts at 162.
    int id = 100;
    // Rounds go on until both counts are reached. For 120 texts and 15 paths that takes three: 50
    // and 10, then 50 and 5, then 20 and 0. If both counts are zero or less there is no round, and
    // the part holds just the shared resources.
    for (int madeTexts = 0, madePaths = 0; madeTexts < texts || madePaths < paths;) {
        body += "<Texts>";
        // Two limits apply: i caps the round at 50, and madeTexts caps the whole part. Only
        // madeTexts lives on between rounds.
        for (int i = 0; i < 50 && madeTexts < texts; ++i, ++madeTexts) {
            body += "<Text ID='" + std::to_string(id++) +
                    "' Font='3' Size='3.5'><CGTransform CodePosition='0' CodeCount='2' GlyphCount='2'>"
                    "<Glyphs>[12 13]</Glyphs></CGTransform>" +
                    codes + "</Text>";
        }
        // A kind that is used up early still gets its cluster in later rounds, then with nothing
        // in it. A reader of this part therefore meets repeated clusters of one kind, and possibly
        // empty ones.
        body += "</Texts><Paths>";
        for (int i = 0; i < 10 && madePaths < paths; ++i, ++madePaths) {
            body += "<Path ID='" + std::to_string(id++) +
                    "' Fill='true'><Start>0 0</Start><Line>10 0</Line><CubicBezier Point1='10 5' Point2='5 10' "
                    "Point3='0 10'/><Close>true</Close></Path>";
        }
        // Each round adds one image and one shading whatever the counts are, so their number
        // follows the number of rounds. The IDs are taken in statements of their own, which fixes
        // their order before the text is put together.
        const int image = id++;
        const int shading = id++;
        body += "</Paths><Images><Image ID='" + std::to_string(image) +
                "' Width='64' Height='64'><Data><ImageFile>Res/i.png</ImageFile></Data></Image></Images>"
                "<Shadings><AxialShd ID='" +
                std::to_string(shading) +
                "' StartPoint='0 0' EndPoint='1 1'><ColorSpace>1</ColorSpace><StartColor Value='R 0 0 0'/>"
                "<EndColor Value='R 255 255 255'/></AxialShd></Shadings>";
    }
    return VelmResPartXml(body);
}
