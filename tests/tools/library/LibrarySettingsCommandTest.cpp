/*
 * Runs the built front end as a child process over a scratch container, then judges it by its exit
 * status, its printed lines and the settings file it leaves. Only the container carries over from
 * one run to the next, so a set made in one process is proved by a show in another. googletest
 * builds a new fixture for each test, which therefore starts without a settings file. Status 2
 * stands for a wrong command line, 1 for a file that cannot be used.
 */
#include "tools/library/LibrarySettingsCommand.h"

#include "Platform/Foundation/PlistCodec.h"
#include "tests/support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>

namespace ORVIA_UNITY_ID {

namespace {

struct SettingsRun {
    int status = -1;
    std::string out;
};

// `orvia library settings` as a user runs it, over a scratch container.
class LibrarySettingsCommandTest : public ::testing::Test {
protected:
    // The arguments reach the shell as they are, so the caller must quote values with special
    // bytes. Standard error is dropped, and a pipe that does not open leaves -1, which no exit
    // status equals.
    SettingsRun Run(const std::string& arguments)
    {
        SettingsRun result;
        const std::string command = std::string(ORVIA_FRONT_END) + " library --home '" + folder.Join("home") + "' " +
                                    arguments + " 2>/dev/null";
        std::FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        size_t n = 0;
        while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.out.append(buffer, n);
        const int status = pipe != nullptr ? pclose(pipe) : -1;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
    std::string SettingsFile() const { return folder.Join("home/Library/UserData/Setting/setting.plist"); }
    // The newline pins the end of the line but not its start. A name with nothing after its tab
    // thus matches only an empty value: "account.Password\t" no longer matches once the listing
    // shows ***.
    static bool Has(const SettingsRun& run, const std::string& line)
    {
        return run.out.find(line + "\n") != std::string::npos;
    }

    ScratchFolder folder;
};

} // namespace

// The first run makes the file with the device's defaults, as a first start
// does; a set field is saved and listed; a reset writes the defaults again.
TEST_F(LibrarySettingsCommandTest, ShowSetAndResetOnBothProfiles)
{
    const struct {
        const char* device;
        const char* lineSpacing;
    } profiles[] = {{"phone", "1"}, {"tablet", "1.5"}};
    for (const auto& p : profiles) {
        // Both rounds share one container, so the phone's file must go before the tablet's first
        // run can write its own defaults.
        std::remove(SettingsFile().c_str());
        const SettingsRun shown = Run(std::string("--device ") + p.device + " settings");
        ASSERT_EQ(shown.status, 0) << p.device;
        EXPECT_EQ(shown.out.rfind("File: Library/UserData/Setting/setting.plist\nVersion: 11\n", 0), 0u) << shown.out;
        EXPECT_TRUE(Has(shown, std::string("TXT.LineSpacing\t") + p.lineSpacing)) << p.device;
        EXPECT_TRUE(Has(shown, std::string("general.ColumnMode\t") + (p.device[0] == 't' ? "1" : "0")));
        EXPECT_TRUE(Has(shown, "general.LockScreen\tfalse"));
        EXPECT_TRUE(Has(shown, "account.Password\t"));
        EXPECT_TRUE(Has(shown, "colours.BgColorBrightness\t0.6"));

        // 2 is neither profile's default (phone 1, tablet 0), so both the set and the later reset
        // show as a change.
        const SettingsRun set = Run(std::string("--device ") + p.device + " settings set general.PageAnimation 2");
        EXPECT_EQ(set.status, 0);
        EXPECT_EQ(set.out, "general.PageAnimation\t2\n");
        EXPECT_EQ(Run("settings set account.Password 'p\xC3\xA4ss'").out, "account.Password\t***\n");
        // An absolute path inside the container is printed from the container's root, without the
        // part that leads to home.
        EXPECT_EQ(Run("settings set VELM.DefaultFontPath_CN '" + folder.Join("home/Documents/Resources/Fonts/k.ttf") +
                      "'")
                      .out,
                  "VELM.DefaultFontPath_CN\t/Documents/Resources/Fonts/k.ttf\n");
        const SettingsRun after = Run("settings show");
        EXPECT_TRUE(Has(after, "general.PageAnimation\t2"));
        EXPECT_TRUE(Has(after, "account.Password\t***"));
        // The output masks the password, so the file itself is read: the bytes C3 A4 from the
        // command line must come back as the one character U+00E4.
        EXPECT_EQ(pf::ReadPlistFile(SettingsFile()).At(6).Get(u"Password"), pf::CValue::Text(u"p\u00E4ss"));
        struct stat st {};
        ASSERT_EQ(::stat(SettingsFile().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        const SettingsRun reset = Run(std::string("--device ") + p.device + " settings reset");
        EXPECT_EQ(reset.status, 0);
        EXPECT_EQ(reset.out, std::string("Reset: the ") + p.device + " defaults\n");
        const SettingsRun defaults = Run(std::string("--device ") + p.device + " settings");
        // The whole listing is compared, so the password and the font path set above must be gone
        // too.
        EXPECT_EQ(defaults.out, shown.out) << p.device;
        EXPECT_TRUE(Has(defaults, std::string("general.PageAnimation\t") + (p.device[0] == 't' ? "0" : "1")));
    }
}

// Names and values the file does not take exit 2 and change nothing; a file
// that cannot be written exits 1.
TEST_F(LibrarySettingsCommandTest, MistakesAndFailures)
{
    ASSERT_EQ(Run("settings").status, 0);
    const std::string before = ScratchFolder::ReadFile(SettingsFile());
    for (const char* wrong :
         {"settings set general.NoSuchKey 1", "settings set PageAnimation 1", "settings set general.PageAnimation x",
          "settings set general.PageAnimation 99999999999", "settings set general.LightDegree nan",
          "settings set general.LockScreen maybe", "settings set general.PageAnimation", "settings theme x",
          "settings frobnicate", "--device watch settings"})
        EXPECT_EQ(Run(wrong).status, 2) << wrong;
    EXPECT_EQ(ScratchFolder::ReadFile(SettingsFile()), before);
    // A leading minus must be read as part of the value here, not as the start of an option.
    EXPECT_EQ(Run("settings set general.PageAnimation -1").status, 0);

    std::remove(SettingsFile().c_str());
    // A folder in the file's place stops a write even for root, whom file modes would not stop.
    // The file is removed first because mkdir fails on a name in use.
    ASSERT_EQ(::mkdir(SettingsFile().c_str(), 0700), 0);
    EXPECT_EQ(Run("settings").status, 1);
    EXPECT_EQ(Run("settings set general.PageAnimation 1").status, 1);
    EXPECT_EQ(Run("settings reset").status, 1);
}

// A theme's class, colours, picture and type, and what the reading screen
// shows for its number.
TEST_F(LibrarySettingsCommandTest, Themes)
{
    const SettingsRun night = Run("settings theme 8");
    EXPECT_EQ(night.status, 0);
    EXPECT_EQ(night.out, "Theme: 8\nClass: EnvironmentNight\nText colour: 102 103 104\nBackground colour: 29 28 26\n"
                         "Picture: none\nBackground type: 0\nReading background: colour 29 28 26 (EnvironmentNight)\n"
                         "Reading text colour: 102 103 104\nNight mode: on\n");
    // A theme's class and its reading background can differ: theme 1 is EnvironmentGentle but
    // reads over the picture of EnvironmentParchment.
    const SettingsRun gentle = Run("settings theme 1");
    EXPECT_TRUE(Has(gentle, "Class: EnvironmentGentle"));
    EXPECT_TRUE(Has(gentle, "Background colour: 231 222 204"));
    EXPECT_TRUE(Has(gentle, "Reading background: picture of EnvironmentParchment"));
    EXPECT_NE(Run("settings theme 2").out.find("Picture: BookView_GreenBackground.png ("), std::string::npos);
    // Theme 9 names a picture inside the container, and this scratch one holds none, so the path
    // is still printed but marked.
    EXPECT_TRUE(Has(Run("settings theme 9"), "Picture: Documents/Resources/Background/Custom_Background.jpg (not readable)"));
    const SettingsRun custom = Run("settings theme 10");
    EXPECT_TRUE(Has(custom, "Class: EnvironmentDefault"));
    EXPECT_TRUE(Has(custom, "Reading background: colour 153 116 86 (custom colours)")) << custom.out;
    EXPECT_TRUE(Has(custom, "Reading text colour: 255 255 255"));
    EXPECT_TRUE(Has(Run("--device tablet settings theme -4"), "Reading background: picture of EnvironmentParchment"));
}

}  // namespace ORVIA_UNITY_ID
