/*
 * Builds a one-page document with a form: controls in the page's resource part, page objects that
 * place them, and the form part with its initial and current data as files. VelmFormsDoc puts the
 * pieces together and passes the IDs that link them. The texts depend on one another by name: the
 * bindings start with f, the form's Name in VelmFormsPartXml, and their paths and values match
 * VelmFormsData. The result is only a description, which still has to be written as a book.
 */
#include "tools/gen/books/VelmFormsBook.h"

namespace {

std::string Id(int value) { return std::to_string(value); }

std::string Caption(int id, int text)
{
    return "<Caption><TextObj ID='" + Id(id) + "' BaseRef='" + Id(text) + "' Boundary='0 0 5 5'/></Caption>";
}

const char kBevel[] = "<UIBorder LineWidth='0.25' Color='[R 60 60 60]' Appearance='Sunken'/>"
                      "<UIBackground><Color Value='[R 255 255 255]'/></UIBackground>";
const char kInputField[] = "<InputFieldBorder LineWidth='0.5' Color='[R 60 60 60]' Appearance='Flat'/>"
                           "<InputFieldBackground><Color Value='[R 255 255 255]'/></InputFieldBackground>";
const char kItems[] = "<Items ItemHeight='5'><Item ItemText='Red' ItemValue='r'/><Item ItemText='Green' "
                      "ItemValue='g'/><Item ItemText='Blue' ItemValue='b'/></Items>";
const char kTextStyle[] = "<TextStyle Font='Arial' Size='10' Color='[R 0 0 160]'/>";

} // namespace

// Uses 18 IDs from firstID on, two for each of nine controls counting the three Radio elements, so
// 100 ends at 117. captionText is the ID of the text that the caption objects refer to.
std::string VelmEveryControlXml(int firstID, int captionText)
{
    // Each control takes two IDs, its own and its caption object's.
    int id = firstID;
    // Leaves the element open: the code below adds the body and the closing tag. The counter moves
    // on with each call, so the order of the calls decides the IDs.
    auto open = [&](const std::string& kind, const std::string& attributes) {
        const int own = id;
        id += 2;
        return "<" + kind + " ID='" + Id(own) + "' " + attributes + ">" + Caption(own + 1, captionText);
    };
    std::string xml;
    xml += open("Button", "Width='30' Height='10'") +
           "<Border LineWidth='0.5' Color='[R 90 90 90]'/><Background><Color Value='[R 200 200 230]'/></Background>"
           "</Button>";
    xml += open("CheckBox", "Width='10' Height='10' Binding='f:/data/agree' UIBoundary='1 1 9 9' "
                            "Shape='SunkenSquare' Mark='Check' OnValue='yes'") +
           kBevel + "</CheckBox>";
    // The group stays open while the loop puts the Radio elements in it. Their values run s, t, u
    // and their x positions 0, 13, 26, so the last one ends at 36 of the group's 40.
    xml += open("RadioGroup", "Width='40' Height='12' Binding='f:/data/size'");
    for (int r = 0; r < 3; ++r) {
        xml += open("Radio", "Width='10' Height='10' UIBoundary='1 1 9 9' Pos='" + Id(r * 13) + " 1' Value='" +
                                 std::string(1, static_cast<char>('s' + r)) + "' Shape='SolidCircle'") +
               kBevel + "</Radio>";
    }
    xml += "</RadioGroup>";
    xml += open("TextField", "Width='60' Height='12' Binding='f:/data/name' UIBoundary='0 0 60 12'") + kBevel +
           kTextStyle + "</TextField>";
    xml += open("DropdownList", "Width='50' Height='10' Binding='f:/data/colour' UIBoundary='0 0 50 10'") + kItems +
           kInputField + kTextStyle + "</DropdownList>";
    xml += open("ListBox", "Width='50' Height='24' Binding='f:/data/colour' UIBoundary='0 0 50 24'") + kItems +
           kInputField + kTextStyle + "</ListBox>";
    return xml;
}

std::string VelmFormsData()
{
    // Here yes is the CheckBox's OnValue, t the second Radio's value and g the ItemValue of Green.
    return "<?xml version='1.0' encoding='UTF-8'?><data><agree>yes</agree><size>t</size><name>Ann Example</name>"
           "<colour>g</colour></data>";
}

std::string VelmFormsPartXml(int formID)
{
    const std::string style = "<Border LineWidth='1'/><Background><Color Value='[R 250 250 250]'/></Background>"
                              "<UIBorder/><UIBackground/><TextStyle Font='Arial' Size='9'/>";
    return "<?xml version='1.0' encoding='UTF-8'?><Forms><Form ID='" + Id(formID) +
           "' Name='f'><DefaultFormData>f_DefaultData.xml</DefaultFormData><FormData>f_Data.xml</FormData></Form>"
           "<ControlStyle Name='plain'>" +
           style + "</ControlStyle><ControlStyle Name='framed'>" + style + "</ControlStyle></Forms>";
}

VelmBookDoc VelmFormsDoc()
{
    VelmBookDoc doc;
    VelmBookContent& content = doc.content;
    VelmBookPage page;
    page.res = "<Fonts><Font ID='1' FontName='Arial'/></Fonts><Texts><Text ID='2' Font='1' Size='3'>"
               "<TextCode x='0' y='3'>*</TextCode></Text></Texts><Controls>" +
               VelmEveryControlXml(100, 2) + "</Controls>";
    // Each control's page object places it in a row of its own.
    const int controls[] = {100, 102, 104, 112, 114, 116};
    // The list above holds the IDs that VelmEveryControlXml(100, 2) gives its outer controls; 106,
    // 108 and 110 are the Radio elements, which lie inside the group and get no object. Rows start
    // 30 apart, from 10 to 160, and the tallest control takes 24.
    for (int i = 0; i < 6; ++i) {
        page.content += "<PageObject ID='" + Id(200 + i) + "' BaseRef='" + Id(controls[i]) + "' CTM='1 0 0 1 10 " +
                        Id(10 + i * 30) + "'/>";
    }
    // The objects are wrapped once the loop has gathered them. With 205 as the highest ID in the
    // page's parts, the page itself gets 206.
    page.content = "<Layer><PageBlock ID='199'>" + page.content + "</PageBlock></Layer>";
    content.pages.push_back(page);
    content.afterPages = "<Forms>Forms.xml</Forms>";
    const std::string forms = VelmFormsPartXml(300);
    const std::string initial = "<?xml version='1.0' encoding='UTF-8'?><data><agree>no</agree></data>";
    const std::string current = VelmFormsData();
    // The three paths must match the names used in afterPages and in the form part.
    content.files.push_back({L"Forms.xml", std::vector<uint8_t>(forms.begin(), forms.end())});
    content.files.push_back({L"f_DefaultData.xml", std::vector<uint8_t>(initial.begin(), initial.end())});
    content.files.push_back({L"f_Data.xml", std::vector<uint8_t>(current.begin(), current.end())});
    return doc;
}
