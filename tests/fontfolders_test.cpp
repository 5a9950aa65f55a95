// Where the installed fonts are looked for, and what a name finds there.
#include "fontfolders.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using lokvar::FontFolders;
using lokvar::FontSearch;
using lokvar::test::TempFolder;

// The install's own folder, seen from a program in `bindir`.
std::string Beside(const std::string& bindir) {
    return (std::filesystem::path(bindir) / LOKVAR_FONTS_FROM_PROGRAM).lexically_normal().native();
}

TEST(FontFolders, TheInstallsOwnThenTheUsersThenTheSystems) {
    struct Case {
        FontSearch search;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        // Unset variables stand for their defaults.
        {{"/opt/lv/bin/lokvar-render", "/home/u", "", ""},
         {Beside("/opt/lv/bin"), "/home/u/.local/share/lokvar/fonts", "/usr/local/share/lokvar/fonts",
          "/usr/share/lokvar/fonts"}},
        {{"/opt/lv/bin/lokvar-render", "/home/u", "/data", "/a:/b/"},
         {Beside("/opt/lv/bin"), "/data/lokvar/fonts", "/a/lokvar/fonts", "/b/lokvar/fonts"}},
        // Relative folders and empty entries count for nothing, and a
        // folder comes once.
        {{"/opt/x/bin/lokvar-font", "/h", "data", "rel::/usr/share:/usr/share/:"},
         {Beside("/opt/x/bin"), "/h/.local/share/lokvar/fonts", "/usr/share/lokvar/fonts"}},
        // A program that cannot tell where it is, without a home.
        {{"", "", "", "/a"}, {"/a/lokvar/fonts"}},
        {{"lokvar-render", "relative", "", ":"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.executable + " " + c.search.dataHome + " " + c.search.dataDirs);
        EXPECT_EQ(FontFolders(c.search), c.folders);
    }
}

TEST(FontFolders, ThisProcessIsFoundFromItsProgram) {
    const std::vector<std::string> folders = FontFolders(lokvar::ThisProcessFontSearch());
    ASSERT_FALSE(folders.empty());
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").native();
    EXPECT_EQ(folders.front(), Beside(std::filesystem::path(program).parent_path()));
}

class InstalledFonts : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"first", "second", "third"}) std::filesystem::create_directory(dir_.path(folder));
        dir_.write("first/lokvar-gothic.txt", "*a font\r\n0041 !\xA5_\r\n");
        // Licence texts beside a font: no line is a record, or the lines
        // run together with LF line ends.
        dir_.write("first/LICENSE.txt", "Permission is hereby granted\r\nABCD is no code here\n");
        dir_.write("first/NOTICE.txt", "2024 the developers\nmore\n");
        dir_.write("first/readme", "0041 !\r\n");  // no ".txt"
        std::filesystem::create_directory(dir_.path("first/folder.txt"));
        dir_.write("second/lokvar-gothic.txt", "0041 !\xA5_\r\n0042 !\xA5_\r\n");
        dir_.write("second/mine.txt", "0030 !\xA5_\r\n");
        dir_.write("third/.txt", "0041 !\r\n");
        folders_ = {dir_.path("first"), dir_.path("missing"), dir_.path("second"), dir_.path("third")};
    }
    TempFolder dir_;
    std::vector<std::string> folders_;
};

TEST_F(InstalledFonts, EachNameOnceFromTheFirstFolderThatHasIt) {
    const std::vector<lokvar::InstalledFont> fonts = lokvar::InstalledFonts(folders_);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].name, "lokvar-gothic");
    EXPECT_EQ(fonts[0].path, dir_.path("first/lokvar-gothic.txt"));
    EXPECT_EQ(fonts[1].name, "mine");
    EXPECT_EQ(fonts[1].path, dir_.path("second/mine.txt"));
}

TEST_F(InstalledFonts, ANameFindsItsFileAndAFileStaysItself) {
    const std::string cwdFile = dir_.write("mine", "0041 !\r\n");
    struct Case {
        std::string value;
        std::string path;  // what FontPathFor opens
    };
    const Case cases[] = {
        {"lokvar-gothic", dir_.path("first/lokvar-gothic.txt")},
        {"lokvar-gothic.txt", dir_.path("first/lokvar-gothic.txt")},
        {"mine", dir_.path("second/mine.txt")},
        // A file of that name is what is meant, wherever it is.
        {cwdFile, cwdFile},
        {dir_.path("second/lokvar-gothic.txt"), dir_.path("second/lokvar-gothic.txt")},
        // Neither: the value itself, for its error to name.
        {"none", "none"},
        {"fonts/lokvar-gothic.txt", "fonts/lokvar-gothic.txt"},
        {"", ""},
        {"-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(lokvar::FontPathFor(c.value, folders_), c.path);
    }
    EXPECT_EQ(lokvar::FindFont(folders_, "folder"), std::nullopt) << "a folder is no font";
    EXPECT_EQ(lokvar::FindFont(folders_, ".txt"), std::nullopt);
    EXPECT_EQ(lokvar::FindFont(folders_, "second/mine"), std::nullopt) << "a name holds no folder";
    EXPECT_EQ(lokvar::FindFont({}, "lokvar-gothic"), std::nullopt);
}

}  // namespace
