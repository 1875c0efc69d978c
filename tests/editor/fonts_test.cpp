/*
 * Builds the editor's fonts into a fresh ImGui atlas from lists of candidate paths, then checks
 * which file was taken and that every size in FONT_SIZES is usable. The tests that build pass
 * their scale factor on to one shared helper, which inspects the result.
 */
#include "ci_run.hpp"
#include "editor/fonts.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace hummerlin::editor {
namespace {

struct AtlasFixture : ::testing::Test {
    std::unique_ptr<ImFontAtlas> atlas = std::make_unique<ImFontAtlas>();
    FontSet fonts;
};

// Fonts are looked up by unscaled size but baked scaled: at 1.5 a size of 10 must report 15. The
// ASSERT leaves only this helper, not the calling test.
void expect_all_sizes_with_special_glyphs(const FontSet& fonts, float scale) {
    for (float size : FONT_SIZES) {
        ImFont* font = fonts.font(size);
        ASSERT_NE(font, nullptr) << size;
        EXPECT_FLOAT_EQ(font->FontSize, size * scale) << size;
        for (ImWchar c : {ImWchar(0xA2), ImWchar(0xB7), ImWchar(0xB1), ImWchar('A')}) {
            // The plain FindGlyph would return the fallback glyph and hide a missing character.
            EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << size << " U+" << std::hex << c;
        }
    }
}

TEST_F(AtlasFixture, MissingFilesFallBackToTheBuiltInFontAtEverySize) {
    const char* paths[] = {"/nonexistent/a.ttf", "/nonexistent/b.ttc"};
    fonts.build(*atlas, 1.0f, paths);
    EXPECT_TRUE(fonts.typeface_path().empty());
    EXPECT_TRUE(atlas->IsBuilt());
    expect_all_sizes_with_special_glyphs(fonts, 1.0f);
}

TEST_F(AtlasFixture, SizesAreBakedAtTheScaleFactor) {
    const char* paths[] = {"/nonexistent/a.ttf"};
    fonts.build(*atlas, 1.5f, paths);
    expect_all_sizes_with_special_glyphs(fonts, 1.5f);
}

TEST_F(AtlasFixture, FirstReadableFileWinsAndUnparsableFilesCountAsMissing) {
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(dejavu)) {
        // On a CI machine a missing font fails, so the test cannot drop out there unnoticed;
        // elsewhere it skips.
        ASSERT_FALSE(test_support::in_ci()) << dejavu
                                            << " is missing: scripts/install-deps.sh "
                                               "installs fonts-dejavu-core";
        GTEST_SKIP() << "no TrueType file on this machine to stand in for the typeface";
    }
    const std::string junk = ::testing::TempDir() + "hummerlin_not_a_font.ttf";
    if (std::FILE* f = std::fopen(junk.c_str(), "wb")) {
        std::fputs("this is not a font", f);
        std::fclose(f);
    }
    // The junk file comes first, so build must reject its contents and move on.
    const char* paths[] = {junk.c_str(), dejavu};
    fonts.build(*atlas, 1.0f, paths);
    EXPECT_EQ(fonts.typeface_path(), dejavu);
    expect_all_sizes_with_special_glyphs(fonts, 1.0f);
    std::remove(junk.c_str());
}

TEST(ReadTypeface, RejectsEmptyAndMissingFiles) {
    EXPECT_TRUE(read_typeface("/nonexistent/x.ttf").empty());
    // Opens but yields no bytes, unlike the missing path above.
    EXPECT_TRUE(read_typeface("/dev/null").empty());
}

} // namespace
} // namespace hummerlin::editor
