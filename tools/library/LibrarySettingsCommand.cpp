/*
 * Shows, changes and resets the reading settings of a container and describes what a reading theme
 * looks like. RunLibrarySettings parses the arguments, opens the container, sets the container
 * home and the device, runs the settings upgrade and then carries out one verb. That order has to
 * stay, since the settings path and the device defaults are asked for only once home and device
 * are set. Results go to out and messages to err, and the exit status tells a wrong argument from
 * a file that could not be written.
 */
#include "tools/library/LibrarySettingsCommand.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/ReadingEnvironment.h"
#include "Classes/Settings/SettingDataUpgrade.h"
#include "Classes/Settings/SettingFileFields.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "tools/common/ExitStatus.h"
#include "tools/library/LibrarySettingRoad.h"

#include <charconv>

namespace {

// After a successful Parse operands holds the verb and exactly the number of operands it takes, so
// RunLibrarySettings indexes it without checking. An empty home means that none was given.
struct SettingsArgs {
    std::string home;
    pf::EDeviceProfile device = pf::EDeviceProfile::kPhone;
    std::vector<std::string> operands; // after "settings"
};

int Fail(std::FILE* err, const std::string& message)
{
    std::fprintf(err, "orvia library settings: %s\n", message.c_str());
    return kExitFailed;
}

// Serves values refused later on as well, such as a theme number that does not parse or a setting
// value its field cannot take.
int Usage(std::FILE* err, const std::string& message)
{
    std::fprintf(err,
                 "orvia library settings: %s\nusage: orvia library [--home DIR] [--device PROFILE] settings "
                 "[show | set NAME VALUE | reset | theme N]\n",
                 message.c_str());
    return kExitUsage;
}

bool Parse(const std::vector<std::string>& args, SettingsArgs& o, std::string& why)
{
    bool sawVerb = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!sawVerb && (a == "--home" || a == "--device")) {
            if (i + 1 >= args.size()) {
                why = a + " needs a value";
                return false;
            }
            const std::string& value = args[++i];
            if (a == "--home") {
                o.home = value;
                continue;
            }
            const struct {
                const char* name;
                pf::EDeviceProfile profile;
            } kinds[] = {{"phone", pf::EDeviceProfile::kPhone},
                         {"phone-tall", pf::EDeviceProfile::kPhoneTall},
                         {"tablet", pf::EDeviceProfile::kTablet},
                         {"tablet-retina", pf::EDeviceProfile::kTabletRetina}};
            bool found = false;
            for (const auto& k : kinds) {
                if (value == k.name) {
                    o.device = k.profile;
                    found = true;
                }
            }
            if (!found) {
                why = "--device takes phone, phone-tall, tablet or tablet-retina";
                return false;
            }
        } else if (!sawVerb && a.rfind("--home=", 0) == 0) {
            // 7 is the length of "--home=". Nothing after the sign leaves home empty, the same as
            // leaving the option out.
            o.home = a.substr(7);
        } else if (!sawVerb) {
            if (a != "settings") {
                why = "unknown option " + a;
                return false;
            }
            sawVerb = true;
        } else {
            // After the verb everything is an operand: a value may begin with
            // a dash (a negative number).
            o.operands.push_back(a);
        }
    }
    if (o.operands.empty())
        o.operands.push_back("show");
    const std::string& sub = o.operands[0];
    // The verb itself is not counted: "set NAME VALUE" has three operands and a count of 2.
    const size_t count = o.operands.size() - 1;
    if ((sub == "show" || sub == "reset") && count == 0)
        return true;
    if (sub == "set" && count == 2)
        return true;
    if (sub == "theme" && count == 1)
        return true;
    why = sub == "set"     ? "set takes NAME VALUE"
          : sub == "theme" ? "theme takes N"
                           : "unknown settings verb '" + sub + "'";
    return false;
}

// The slash belongs to the compared prefix. With the home "/a/b" the path "/a/b/c" becomes "c",
// while "/a/bc" stays whole because it only starts with the same letters.
std::string ContainerRelative(const std::string& path)
{
    const std::string home = ORGloble::containerHome() + "/";
    return path.rfind(home, 0) == 0 ? path.substr(home.size()) : path;
}

void PrintField(std::FILE* out, const SettingFileField& field, const BookSettingData& data)
{
    std::string value = SettingFieldText(field, data);
    // An empty password is printed empty, so the listing still tells whether one is set.
    if (field.key == u"Password" && !value.empty())
        value = "***";
    // A text holding a line break or a TAB would break the line a program
    // reads.
    std::string shown;
    // The backslash is escaped too, so that a program can undo the escapes: a stored backslash
    // followed by n comes out as two backslashes and n, a line break as one backslash and n.
    for (const char c : value) {
        if (c == '\t')
            shown += "\\t";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c == '\\')
            shown += "\\\\";
        else
            shown.push_back(c);
    }
    std::fprintf(out, "%s.%s\t%s\n", SettingElementName(field.element), pf::ToUTF8(std::u16string(field.key)).c_str(),
                 shown.c_str());
}

int Show(std::FILE* out, SettingOptionsDataOperation& operation)
{
    const BookSettingData& data = *operation.loadSettings();
    const std::optional<std::string> version = operation.readVersion();
    std::fprintf(out, "File: %s\nVersion: %s\n", ContainerRelative(ORGloble::getSettingPlistFilePath()).c_str(),
                 version.value_or("none").c_str());
    for (const SettingFileField& field : SettingFileFields())
        PrintField(out, field, data);
    return kExitDone;
}

std::string ColorText(const pf::CColor& color)
{
    const pf::CColor255 bytes = pf::ToBytes(color);
    return std::to_string(bytes.red) + " " + std::to_string(bytes.green) + " " + std::to_string(bytes.blue);
}

std::string PictureText(const EnvironmentDefault& theme)
{
    // Kept as a std::string so that the comparisons below compare characters and not pointers.
    const std::string name = theme.className();
    std::string source = "none";
    if (name == EnvironmentGreen::kClassName)
        source = kGreenBackgroundPicture;
    else if (name == EnvironmentParchment::kClassName)
        source = kParchmentPicture;
    else if (name == EnvironmentCustom::kClassName)
        source = std::string("Documents/") + kCustomBackgroundPath;
    // Leaves before the image is asked for, so a theme without a picture is not reported as having
    // an unreadable one.
    if (source == "none")
        return source;
    const pf::CImage& image = theme.backgroundImage();
    if (!image)
        return source + " (not readable)";
    return source + " (" + std::to_string(image.PixelWidth()) + " x " + std::to_string(image.PixelHeight()) + ")";
}

int Theme(std::FILE* out, std::FILE* err, const std::string& operand, const BookSettingData& data)
{
    int32_t type = 0;
    // The number must use up the whole operand. "12" passes, "3x" stops at the x and is refused,
    // "+3" is refused because from_chars takes no plus sign, and a number beyond 32 bits comes
    // back as an error.
    const auto end = std::from_chars(operand.data(), operand.data() + operand.size(), type);
    if (operand.empty() || end.ec != std::errc() || end.ptr != operand.data() + operand.size())
        return Usage(err, "theme takes a whole number");
    // theme refers to an object reached through environment, which therefore stays alive for the
    // whole function.
    const ReadingEnvironment environment(type);
    const EnvironmentDefault& theme = *environment.environment();
    std::fprintf(out,
                 "Theme: %d\nClass: %s\nText colour: %s\nBackground colour: %s\nPicture: %s\nBackground type: %d\n",
                 environment.type(), theme.className(), ColorText(theme.textColor()).c_str(),
                 ColorText(theme.backgroundColor()).c_str(), PictureText(theme).c_str(), theme.backgroundtype());
    const ReadingBackground shown = ReadingBackgroundOfTheme(type, *data.customReadingColor);
    std::string background;
    // A picture wins over a colour when both are present; the last branch is left for a theme that
    // yields neither.
    if (shown.backgroundImage)
        background = std::string("picture of ") + shown.source + (shown.stretch ? ", stretched" : "");
    else if (shown.backgroundColor)
        background = "colour " + ColorText(*shown.backgroundColor) + " (" + shown.source + ")";
    else
        background = std::string("none (") + shown.source + " has no readable picture)";
    std::fprintf(out, "Reading background: %s\nReading text colour: %s\nNight mode: %s\n", background.c_str(),
                 shown.textColor ? ColorText(*shown.textColor).c_str() : "the kit's own",
                 shown.nightMode ? "on" : "off");
    return kExitDone;
}

} // namespace

// Looks for the first word that is neither an option nor an option's value and reports whether it
// is "settings". It judges no mistakes; those are left to Parse.
bool IsLibrarySettingsVerb(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--home" || args[i] == "--device") {
            // Steps over the option's value, so that "--home settings" is not taken for the verb.
            // If the option comes last, the index passes the end and the answer is false.
            ++i;
            continue;
        }
        if (args[i].rfind("-", 0) == 0)
            continue;
        return args[i] == "settings";
    }
    return false;
}

int RunLibrarySettings(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    SettingsArgs o;
    std::string why;
    if (!Parse(args, o, why))
        return Usage(err, why);
    pf::CAppContainer container;
    if (container.Open(o.home, &why) != 0)
        return Fail(err, "the container " + pf::CAppContainer::ResolveHome(o.home) + " cannot be made: " + why);
    // Has to come before the upgrade and the first use of a settings path, which are looked up
    // under this home.
    ORGloble::setContainerHome(container.Home());
    pf::SetCurrentDevice(pf::DeviceProfile(o.device));
    // The launch's step: an older, damaged or missing file becomes current.
    const bool current = SettingDataUpgrade().upgrade();
    const std::string file = ContainerRelative(ORGloble::getSettingPlistFilePath());
    SettingOptionsDataOperation operation;
    const std::string& sub = o.operands[0];
    // Only show looks at the upgrade's result. The verbs set and reset write the file themselves
    // and report their own failure, and theme needs no more than the loaded model.
    if (sub == "show")
        return current ? Show(out, operation) : Fail(err, file + ": cannot be written");
    if (sub == "theme")
        return Theme(out, err, o.operands[1], *operation.loadSettings());
    if (sub == "reset") {
        if (operation.resetSettings() != 0)
            return Fail(err, file + ": cannot be written");
        std::fprintf(out, "Reset: the %s defaults\n", pf::CurrentDevice().IsTablet() ? "tablet" : "phone");
        return kExitDone;
    }
    // The reader's road without a book: the library's settings root.
    auto root = std::make_shared<SettingViewController>();
    if (!ApplySettingThroughRoot(*root, o.operands[1], o.operands[2], why))
        return Usage(err, why);
    // The root does not report a failed write: asked once more here.
    if (root->operation().saveSettings() != 0)
        return Fail(err, file + ": cannot be written");
    // The lookup cannot give null here, as ApplySettingThroughRoot has already found the same
    // name. The line shows the value as the model now holds it, which may be spelt differently
    // from the operand.
    PrintField(out, *FindSettingFileField(o.operands[1]), *root->settingData());
    return kExitDone;
}
