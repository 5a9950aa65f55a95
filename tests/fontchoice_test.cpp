// The fonts lokvar-render and lokvar-font open without a file named: the
// bundled font by default, installed fonts by name, and --fonts. The
// programs are copied into a prefix of their own, so that they find the
// fonts an install would hold and no others.
#include "processutil.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace lokvar::test;

// Fonts that draw A differently, so that a picture tells which was opened.
const std::string kAcross = "0041 !\xB0_\r\n";
const std::string kDiagonal = "0041 !\xA1_\xBF\r\n";
const std::string kVertical = "0041 /\xA1\xBFO\r\n";

class FontChoice : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"prefix/bin", "prefix/share/lokvar/fonts", "data/lokvar/fonts",
                                   "home/.local/share/lokvar/fonts", "work", "bare/bin"}) {
            fs::create_directories(dir_.path(folder));
        }
        for (const char* program : {LOKVAR_RENDER, LOKVAR_FONT_TOOL}) {
            for (const char* bin : {"prefix/bin", "bare/bin"}) {
                fs::copy_file(program, fs::path(dir_.path(bin)) / fs::path(program).filename());
            }
        }
        bundled_ = dir_.write("prefix/share/lokvar/fonts/lokvar-gothic.txt", "*the bundled font\r\n" + kAcross);
        dir_.write("prefix/share/lokvar/fonts/LICENSE-MIT.txt", "Permission is hereby granted\n");
        dir_.write("data/lokvar/fonts/lokvar-gothic.txt", kDiagonal);  // behind the install's own
        extra_ = dir_.write("data/lokvar/fonts/extra.txt", kDiagonal);
        mine_ = dir_.write("home/.local/share/lokvar/fonts/mine.txt", kVertical);
    }

    // Runs a copied program in the folder "work", with only the test's
    // folders to find fonts in.
    Result Run(const std::string& bin, const std::string& program, const std::vector<std::string>& args) const {
        std::vector<std::string> all{"-u", "XDG_DATA_HOME", "-C", dir_.path("work"), "HOME=" + dir_.path("home"),
                                     "XDG_DATA_DIRS=" + dir_.path("data"), dir_.path(bin + "/" + program)};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram("env", all);
    }
    Result Render(const std::vector<std::string>& args, const std::string& bin = "prefix/bin") const {
        return Run(bin, "lokvar-render", args);
    }
    Result Tool(const std::vector<std::string>& args, const std::string& bin = "prefix/bin") const {
        return Run(bin, "lokvar-font", args);
    }

    TempFolder dir_;
    std::string bundled_, extra_, mine_;
};

TEST_F(FontChoice, ANameOrNothingOpensTheInstalledFont) {
    // What a file named in full draws, font by font.
    const auto drawn = [&](const std::vector<std::string>& font) {
        const std::string out = dir_.path("work/out.svg");
        fs::remove(out);
        const Result r = Render(Args(font, {"--text", "A", "-o", out}));
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFile(out);
    };
    const std::string across = drawn({"--font", bundled_}), diagonal = drawn({"--font", extra_}),
                      vertical = drawn({"--font", mine_});
    ASSERT_NE(across, diagonal);
    ASSERT_NE(across, vertical);
    dir_.write("work/extra", kVertical);
    struct Case {
        std::vector<std::string> font;
        const std::string& picture;
    };
    const Case cases[] = {
        {{}, across},
        {{"--font", "lokvar-gothic"}, across},
        {{"--font", "lokvar-gothic.txt"}, across},
        {{"--font", "mine"}, vertical},
        {{"--font=extra.txt"}, diagonal},
        // A file in the working folder is what the name means.
        {{"--font", "extra"}, vertical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.empty() ? "no --font" : c.font.back());
        EXPECT_EQ(drawn(c.font), c.picture);
    }

    // lokvar-font's export, by default and by name, exports those fonts.
    const auto exported = [&](const std::vector<std::string>& font) {
        const std::string out = dir_.path("work/font.svg");
        fs::remove(out);
        const Result r = Tool(Args(Args({"export"}, font), {"-o", out}));
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFile(out);
    };
    const std::string exportedBundled = exported({bundled_});
    ASSERT_NE(exportedBundled, exported({mine_}));
    EXPECT_EQ(exported({}), exportedBundled);
    EXPECT_EQ(exported({"lokvar-gothic"}), exportedBundled);
    EXPECT_EQ(exported({"mine"}), exported({mine_}));
}

TEST_F(FontChoice, FontsListsEachInstalledFontOnce) {
    const std::string listed = "extra          " + extra_ + "\n" +
                               "lokvar-gothic  " + bundled_ + "\n" +
                               "mine           " + mine_ + "\n";
    for (const Result& r : {Render({"--fonts"}), Tool({"--fonts"})}) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, listed);
        EXPECT_EQ(r.err, "");
    }
    // Nothing installed: the folders looked in are named.
    fs::remove_all(dir_.path("data/lokvar"));
    fs::remove_all(dir_.path("home/.local"));
    const Result none = Render({"--fonts"}, "bare/bin");
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("lokvar-render: no installed fonts in '"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("'" + dir_.path("data/lokvar/fonts") + "'"), std::string::npos) << none.err;
}

TEST_F(FontChoice, WithoutTheBundledFontAFontMustBeGiven) {
    fs::remove(dir_.path("data/lokvar/fonts/lokvar-gothic.txt"));
    const std::string out = dir_.path("work/out.png");
    struct Case {
        Result result;
        std::string message;
    };
    const Case cases[] = {
        {Render({"--text", "A", "-o", out}, "bare/bin"),
         "lokvar-render: no font: give --font FILE; the bundled font lokvar-gothic is in none of '"},
        {Tool({"export", "-o", out}, "bare/bin"),
         "lokvar-font: no font: give export FONT; the bundled font lokvar-gothic is in none of '"},
        // A name that finds nothing is a file that is not there.
        {Render({"--font", "nonesuch", "--text", "A", "-o", out}),
         "lokvar-render: cannot read the font 'nonesuch': No such file or directory\n"},
        {Tool({"export", "nonesuch", "-o", out}), "lokvar-font: cannot read 'nonesuch': No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.result.status, c.message.find("no font") != std::string::npos ? 2 : 1);
        EXPECT_TRUE(c.result.err.starts_with(c.message)) << c.result.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
