// The clip bank generated from the catalogue (resources/clip_bank.h): its count, blocks and
// captions against the catalogue read on its own, the store and the launcher's texts that follow
// it; and the generator run on catalogues of another size and on broken ones.
#include "resources/clip_bank.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "launcher/command_line.h"
#include "launcher/remote_request.h"
#include "resources/store.h"
#include "tests/clips/clip_catalogue.h"
#include "tests/support/shell.h"
#include "tests/support/temporary_directory.h"

namespace {

using namespace resources::clip_bank;

// The tests' own reader of the catalogue must agree with the generated arrays. Buttons are indexed
// from 1, so entry 0 of each array is not checked.
TEST(ClipBank, IsTheCatalogue) {
    const std::vector<clips_test::CatalogueRow> rows = clips_test::ReadCatalogue();
    ASSERT_EQ(kClipCount, int(rows.size()));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        EXPECT_EQ(kBlockOf[row.button], row.block);
        EXPECT_EQ(std::string(kCaptionOf[row.button]), row.caption);
    }
}

// Button 41 playing block 28 is the one shared block. Button 28's caption is left unchecked
// through the nullptr.
TEST(ClipBank, KnownRows) {
    EXPECT_EQ(kClipCount, 90);
    EXPECT_STREQ(kClipCountWords, "ninety");
    struct Row {
        int button, block;
        const char* caption;
    };
    for (const Row& row : {Row{1, 1, "段子笑声"}, Row{28, 28, nullptr}, Row{41, 28, "女孩哭声"},
                           Row{42, 42, "男孩哭声F8"}}) {
        SCOPED_TRACE(row.button);
        EXPECT_EQ(kBlockOf[row.button], row.block);
        if (row.caption) {
            EXPECT_STREQ(kCaptionOf[row.button], row.caption);
        }
    }
    // Every button except 41 plays its own block.
    for (int button = 1; button <= kClipCount; ++button)
        if (button != 41) {
            EXPECT_EQ(kBlockOf[button], button) << button;
        }
}

// Compares addresses, not contents: equal addresses mean the store hands back the very same block.
TEST(ClipBank, TheStorePlaysEachButtonsBlock) {
    for (int button = 1; button <= kClipCount; ++button)
        EXPECT_EQ(&resources::ClipBlock(button), &resources::ClipBlock(kBlockOf[button])) << button;
    // One block for both, and no other button shares one.
    EXPECT_EQ(&resources::ClipBlock(41), &resources::ClipBlock(28));
    EXPECT_NE(&resources::ClipBlock(40), &resources::ClipBlock(42));
}

// The hard-coded strings below hold only while the catalogue has ninety clips; the other checks
// follow kClipCount.
TEST(ClipBank, TheLaunchersTextsFollowTheCount) {
    EXPECT_EQ(launcher::kRemoteButtonCount, kClipCount);
    const std::string help = launcher::helpText(launcher::portableFileLocations("/run"));
    const std::string range = "(1-" + std::to_string(kClipCount) + ")";
    EXPECT_NE(help.find("      --play N         the running copy plays clip button N " + range +
                        ", as a click on it\n"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find(std::string("hosts: ") + kClipCountWords + " sound effects in one window"),
              std::string::npos)
        << help;
    // Today's texts, byte for byte, for the catalogue of ninety clips.
    EXPECT_NE(help.find("\n      --play N         the running copy plays clip button N (1-90), as "
                        "a click on it\n"),
              std::string::npos);
    EXPECT_NE(help.find("\nA soundboard for live-stream hosts: ninety sound effects in one "
                        "window, F1 to F12 as\nglobal hotkeys,"),
              std::string::npos);

    // argv ends with kClipCount + 1, such as "91", which must be refused. over must outlive the
    // parse, since justOver points into it.
    const char* justOver[] = {"soundboard", "--play", nullptr};
    const std::string over = std::to_string(kClipCount + 1);
    justOver[2] = over.c_str();
    const launcher::RemoteRequest refused =
        launcher::remoteRequestOf(launcher::parseCommandLine(3, justOver));
    EXPECT_EQ(refused.error, "--play takes a number from 1 to " + std::to_string(kClipCount) +
                                 ", not '" + over + "'");
    // The highest button is accepted and becomes the line "play 90" for ninety clips.
    const char* last[] = {"soundboard", "--play", nullptr};
    const std::string lastButton = std::to_string(kClipCount);
    last[2] = lastButton.c_str();
    EXPECT_EQ(launcher::remoteRequestOf(launcher::parseCommandLine(3, last)).line,
              "play " + lastButton);
}

// The generator (resources/clip_bank.cmake) as a script, on a catalogue written here.
struct Generated {
    bool ok = false;
    std::string header;
    std::string output;  // what cmake printed
};

// Writes the catalogue into a temporary directory and runs the generator script with cmake -P.
// SB_CMAKE chooses the binary, and "cmake" is used when it is unset. The echo runs only if cmake
// succeeded, so a trailing "generated " marks success, and only then is the header read.
Generated generate(const std::string& catalogue) {
    testsupport::TemporaryDirectory dir;
    testsupport::writeFile(dir.file("catalogue.tsv"), catalogue);
    const char* cmake = std::getenv("SB_CMAKE");
    const std::string command = std::string("'") + (cmake ? cmake : "cmake") + "' -DCATALOGUE='" +
                                dir.file("catalogue.tsv") + "' -DOUTPUT='" + dir.file("bank.h") +
                                "' -P '" + std::getenv("SB_SOURCE_DIR") +
                                "/resources/clip_bank.cmake' 2>&1 && echo generated";
    Generated result;
    // cmake wraps its messages: every run of white space becomes one space.
    result.output = testsupport::shellOutput("{ " + command + "; } | tr -s ' \\n' '  '");
    // The size check keeps compare from reading before the start of a short output.
    result.ok = result.output.size() >= 10 &&
                result.output.compare(result.output.size() - 10, 10, "generated ") == 0;
    if (result.ok) result.header = testsupport::readFile(dir.file("bank.h"));
    return result;
}

// The bytes column is optional: the single-row case below has three columns and still passes.
const std::string kHeader = "button\tblock\tcaption\tbytes\n";

TEST(ClipBankGenerator, FollowsTheCatalogue) {
    struct Case {
        std::string rows;
        std::vector<std::string> wanted;
    };
    // Captions with quotes come out escaped. kBlockOf starts with a 0 placeholder so that buttons
    // index from 1, as in {0, 1, 2, 1,} for three buttons where button 3 plays block 1.
    const Case cases[] = {
        {"1\t1\tA\t10\n2\t2\tB\t20\n3\t1\tC \"quoted\"\t0\n",
         {"kClipCount = 3;", "kClipCountWords[] = \"three\";",
          "kBlockOf[kClipCount + 1] = {0, 1, 2, 1,};",
          "    \"A\",\n    \"B\",\n    \"C \\\"quoted\\\"\",\n"}},
        {[] {
             // 95 rows in which button 95 plays block 7, so the array ends " 94, 7,};" and the
             // count is spelled "ninety-five".
             std::string rows;
             for (int b = 1; b <= 95; ++b)
                 rows += std::to_string(b) + "\t" + std::to_string(b == 95 ? 7 : b) + "\tx\n";
             return rows;
         }(),
         {"kClipCount = 95;", "\"ninety-five\"", " 94, 7,};"}},
        {"1\t1\tonly\n", {"kClipCount = 1;", "\"one\"", "= {0, 1,};"}},
    };
    for (const Case& c : cases) {
        const Generated g = generate(kHeader + c.rows);
        ASSERT_TRUE(g.ok) << g.output;
        for (const std::string& text : c.wanted)
            EXPECT_NE(g.header.find(text), std::string::npos) << text << "\n" << g.header;
    }
}

TEST(ClipBankGenerator, RefusesABrokenCatalogue) {
    struct Case {
        std::string catalogue;
        std::string fault;
    };
    // A gap in button numbers is refused. A button may not play a later block, so button 1 cannot
    // play block 2. Button 3 may not play block 2 when button 2 plays block 1 and so never made
    // block 2 its own.
    const Case cases[] = {
        {kHeader + "1\t1\tA\n3\t3\tC\n", "button '3' where 2 was due"},
        {kHeader + "1\t2\tA\n2\t2\tB\n", "button 1 plays block '2'"},
        {kHeader + "1\t1\tA\n2\t1\tB\n3\t2\tC\n", "button 3 plays block '2'"},
        {kHeader, "no clips"},
        {"block\tbutton\tcaption\n1\t1\tA\n", "not button, block, caption"},
        {kHeader + "1\t1\n", "fewer than three columns"},
    };
    // Each broken catalogue must fail and must also name its fault in cmake's output.
    for (const Case& c : cases) {
        const Generated g = generate(c.catalogue);
        EXPECT_FALSE(g.ok) << c.fault;
        EXPECT_NE(g.output.find(c.fault), std::string::npos) << g.output;
    }
}

}  // namespace
