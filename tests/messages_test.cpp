#include "messages.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zerrit {
namespace {

TEST(Messages, AMissingFontIsToldWhereTheGameLookedAndWhatServes) {
  const std::u8string started_in = std::filesystem::current_path().u8string();
  const std::string folder(started_in.begin(), started_in.end());
  EXPECT_EQ(no_font_file("SigmaFive.otf", where_looked_for("SigmaFive.otf")),
            "no font file SigmaFive.otf in " + folder +
                " (the folder the game was started in): any OpenType or TrueType font file put "
                "there under that name serves");
  const std::string named = where_looked_for("Spiele für Zoë/SigmaFive.otf");
  EXPECT_NE(named.find("Spiele für Zoë"), std::string::npos) << named;
  EXPECT_EQ(named.find("started in"), std::string::npos) << "a folder named by the path: " << named;
}

TEST(Messages, AMessageBoxSaysALineAsASentenceWithoutTheProgramsName) {
  const struct {
    const char* line;
    const char* box;
  } cases[] = {
      {"zerrit: no font file SigmaFive.otf in C:\\Games",
       "No font file SigmaFive.otf in C:\\Games."},
      {"zerrit: opening the window: No display.", "Opening the window: No display."},
      {"not the game's own line", "Not the game's own line."},
      {"zerrit: ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(as_message_box_text(c.line), c.box) << c.line;
}

}  // namespace
}  // namespace zerrit
