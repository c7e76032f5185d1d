// Generated Res parts of form controls: the resources their captions and
// backgrounds name (a font, a text unit, an image and a shading) and a
// Controls cluster holding every kind in turn, each with a caption, a border
// with sides, backgrounds, text styles and list items.
#pragma once

#include <string>

#include "tools/gen/books/VelmResPart.h"

// IDs of the resources the controls refer to.
constexpr int kVelmControlsText = 5;
// The XML below spells these numbers out as literals, so a change here has to be made there too.
constexpr int kVelmControlsImage = 8;
constexpr int kVelmControlsShading = 9;

// The resources refer to each other by ID: text 5 uses font 4, and shading 9 uses colour space 1.
// The image only names Res/i.png; its bytes are not part of this text and have to be put into the
// package separately.
inline std::string VelmControlsResources()
{
    return "<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='8'/></ColorSpaces>"
           "<Fonts><Font ID='4' FontName='Serif'/></Fonts>"
           "<Texts><Text ID='5' Font='4' Size='3'><TextCode x='0' y='2'>OK</TextCode></Text></Texts>"
           "<Images><Image ID='8' Width='4' Height='4'><Data><ImageFile>Res/i.png</ImageFile></Data></Image></Images>"
           "<Shadings><AxialShd ID='9' StartPoint='0 0' EndPoint='1 1'><ColorSpace>1</ColorSpace>"
           "<StartColor Value='[R 0 0 0]'/><EndColor Value='[R 255 255 255]'/></AxialShd></Shadings>";
}

// The body of a Controls cluster: count controls, the nine kinds in turn
// (a radio group holding two radios stands for kinds 4 and 5), IDs from
// firstId on, itemsPerList items in each list.
inline std::string VelmControlsCluster(int count, int firstId = 100, int itemsPerList = 20)
{
    const std::string border = "<Border Appearance='Sunken' LineWidth='1' Color='[R 10 20 30]' Type='Dash'>"
                               "<Top LineWidth='2' Color='[R 1 2 3]'/><Bottom LineWidth='2' Color='[R 1 2 3]' "
                               "Type='None'/><Left LineWidth='1' Color='[AR 128 0 0 0]'/>"
                               "<Right LineWidth='1' Color='[R 0 0 255]'/></Border>";
    const std::string background =
        "<Background><Color Value='[AR 200 250 250 250]'/><Image>8</Image><Shading>9</Shading></Background>";
    // Builds a border and a background whose tags begin with the given name: "UI" gives UIBorder
    // and UIBackground, "InputField" gives InputFieldBorder and InputFieldBackground.
    const auto ui = [](const char* name) {
        return std::string("<") + name + "Border Appearance='Flat' LineWidth='0.5' Color='[R 90 90 90]'/><" + name +
               "Background><Color Value='[R 255 255 240]'/><Image>8</Image></" + name + "Background>";
    };
    // The font is given here by its name, as declared for font 4, and not by its ID.
    const std::string style = "<TextStyle HAlign='Middle' VAlign='Top' Font='Serif' Size='9.5' Color='[R 0 0 128]'/>";
    std::string body = "<Controls>";
    int id = firstId;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // head has no space at either end while binding starts with one, so a tag is joined as
        // name, space, head, binding and then the attributes of its kind, which bring their own
        // leading space.
        const std::string head = "ID='" + std::to_string(id) + "' Name='c" + n +
                                 "' Width='120.5' Height='24' StyleName='plain' PromptText='Fill in " + n + "'";
        // The text object takes the ID right after its control's and refers to text resource 5.
        // The last CTM number runs through 0 to 6, so neighbouring captions sit at different
        // offsets.
        const std::string caption = "<Caption><TextObj ID='" + std::to_string(id + 1) + "' BaseRef='5' CTM='1 0 0 1 2 " +
                                    std::to_string(i % 7) + "'/></Caption>";
        const std::string binding = " Binding='form:/data/field" + n + "' UIBoundary='4 4 112 16'";
        // Each control reserves four IDs and uses the first two. From 100, the first four controls
        // get 100, 104, 108 and 112.
        id += 4;
        switch (i % 8) {
        case 0:
            body += "<Button " + head + " Highlighting='Push'>" + caption + border + background + "</Button>";
            break;
        case 1:
            body += "<ImageField " + head + binding + " ScaleToFit='true'>" + caption + border + background +
                    ui("UI") + "</ImageField>";
            break;
        case 2:
            body += "<CheckBox " + head + binding + " Shape='SunkenCircle' Mark='Cross' OnValue='Yes'>" + caption +
                    border + background + ui("UI") + "</CheckBox>";
            break;
        case 3: {
            // The group has a Binding of its own and no UIBoundary; the boundary is given on its
            // radios instead.
            body += "<RadioGroup " + head + " Binding='form:/data/choice" + n + "'>" + caption + border + background;
            // id is already past the group's four, so the radios of group 112 take 116 and 117,
            // and the next control starts at 118. A full turn of eight controls therefore uses 34
            // IDs, which matters when another cluster has to follow without a clash.
            for (int r = 0; r < 2; ++r) {
                body += "<Radio ID='" + std::to_string(id++) + "' Width='12' Height='12' UIBoundary='0 0 12 12' Pos='" +
                        std::to_string(r * 20) + " 0' Value='v" + std::to_string(r) + "' Mark='Check'><Caption/>" +
                        ui("UI") + "</Radio>";
            }
            body += "</RadioGroup>";
            break;
        }
        case 4:
            body += "<TextField " + head + binding + " MultipleLine='true' LineSpacing='1.25' MaxChars='200'>" +
                    caption + border + background + ui("UI") + style + "</TextField>";
            break;
        case 5:
            body += "<RichTextField " + head + binding + " ReadOnly='true'>" + caption + border + background + ui("UI") +
                    "</RichTextField>";
            break;
        default: {
            // Only remainders 6 and 7 arrive here: 6 is a dropdown, 7 a list box. They share
            // everything but the tag and one attribute.
            const bool dropdown = i % 8 == 6;
            const char* name = dropdown ? "DropdownList" : "ListBox";
            body += std::string("<") + name + " " + head + binding +
                    (dropdown ? " ReadOnly='false'>" : " MultipleSelection='true'>") + caption + border + background +
                    "<Items ItemHeight='14'>";
            // Item 3 reads "Choice 3" and has the value 30. With itemsPerList 0 the Items element
            // is still written, empty.
            for (int k = 0; k < itemsPerList; ++k)
                body += "<Item ItemText='Choice " + std::to_string(k) + "' ItemValue='" + std::to_string(k * 10) +
                        "'/>";
            body += "</Items>" + ui("InputField") + style + "</" + name + ">";
            break;
        }
        }
    }
    // A count of 0 gives an empty Controls element.
    return body + "</Controls>";
}
