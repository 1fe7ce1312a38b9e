// Scripts of user actions: what a good script reads as, the place and reason of
// every malformed line, and the lines that cannot run.
#include <gtest/gtest.h>

#include <string>

#include "host/UiScript.h"
#include "platform/core/Interface.h"
#include "platform/ui/RolloutPanel.h"

namespace {

TEST(UiScript, ReadsEveryActionWithItsLine) {
    const std::string text = "# fill the Insert list\n"
                             "click Insert 1022\n"
                             "pick \"Line 01\"   # a name with a blank\n"
                             "\n"
                             "rightclick viewport\n"
                             "row Insert 2 shift ctrl\n"
                             "type Insert 1119 7\n"
                             "drag Platforms 1116 -3\n"
                             "rightclick UVWMap 1128\n"
                             "key Return\n";
    UiScript s;
    std::string error;
    ASSERT_TRUE(ParseUiScript("s.ui", text, s, error)) << error;
    // The checks below index up to actions[7], so a wrong count has to stop the test here.
    ASSERT_EQ(s.actions.size(), 8u);
    const UiAction& click = s.actions[0];
    EXPECT_EQ(click.kind, UiAction::Click);
    EXPECT_EQ(click.line, 2);
    EXPECT_EQ(click.rollout, "Insert");
    EXPECT_EQ(click.control, 1022);
    EXPECT_EQ(s.actions[1].kind, UiAction::Pick);
    EXPECT_EQ(s.actions[1].text, "Line 01");
    EXPECT_EQ(s.actions[2].kind, UiAction::RightClickViewport);
    EXPECT_EQ(s.actions[2].line, 5);
    const UiAction& row = s.actions[3];
    EXPECT_EQ(row.kind, UiAction::Row);
    EXPECT_EQ(row.number, 2);
    EXPECT_TRUE(row.shift && row.ctrl);
    // The 7 to be typed stays text, unlike the row number and the drag steps, which are read into
    // number.
    EXPECT_EQ(s.actions[4].text, "7");
    EXPECT_EQ(s.actions[5].number, -3);
    EXPECT_EQ(s.actions[6].kind, UiAction::RightClick);
    // A key name is stored as its virtual key code, and 0x0D is Return.
    EXPECT_EQ(s.actions[7].number, 0x0D);
}

// The error is given without its "fill.ui:2: " prefix, which the test adds.
struct BadCase {
    const char* line;
    const char* error;
};

struct BadLines : ::testing::TestWithParam<BadCase> {};

TEST_P(BadLines, NameTheirPlace) {
    UiScript s;
    std::string error;
    EXPECT_FALSE(
        ParseUiScript("fill.ui", std::string("click Splines 1022\n") + GetParam().line, s, error));
    EXPECT_EQ(error, std::string("fill.ui:2: ") + GetParam().error);
}

// The number cases cover trailing letters, values out of range and a digit string too long for a
// 64-bit integer, which must be refused rather than wrap round to some step count.
INSTANTIATE_TEST_SUITE_P(
    Script, BadLines,
    ::testing::Values(
        BadCase{"clack Splines 1022",
                "unknown action 'clack' (click, rightclick, pick, row, type, drag, key, press, "
                "move, release, color, drop, choose)"},
        BadCase{"click Splines", "click needs a rollout and a control id"},
        BadCase{"click Splines 10x", "'10x' is not a control id"},
        BadCase{"click Splines 70000", "'70000' is not a control id"},
        BadCase{"rightclick", "rightclick needs a rollout and a control id, or the word viewport"},
        BadCase{"pick", "pick needs one node name"},
        BadCase{"pick \"Line 01", "a quoted word does not end"},
        BadCase{"row Insert", "row needs a rollout and a row number"},
        BadCase{"row Insert -1", "'-1' is not a row number (0 to 199)"},
        BadCase{"row Insert 1 alt", "unexpected 'alt' after the row number (shift or ctrl)"},
        BadCase{"type Insert 1119", "type needs a rollout, an edit's control id and a text"},
        BadCase{"drag Insert 1120 0", "'0' is not a number of steps (-10000 to 10000, not 0)"},
        BadCase{"drag Insert 1120 99999999999999999999",
                "'99999999999999999999' is not a number of steps (-10000 to 10000, not 0)"},
        BadCase{"key F13", "unknown key 'F13' (Return, Escape, Tab, Back, Delete, A-Z, 0-9)"}));

// Scene and command panel are emptied first, because nodes or rollouts left by another test in the
// same process could make these lines succeed.
TEST(UiScript, ALineThatCannotRunNamesItsPlaceAfterTheLinesBefore) {
    GetCOREInterface()->Reset();
    GetCommandPanel()->DeleteAll();
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"rightclick viewport\nclick Splines 1022\n", "run.ui:2: no rollout \"Splines\" is open"},
        {"pick Nowhere\n", "run.ui:1: no node named \"Nowhere\" in the scene"},
    };
    for (const Case& c : cases) {
        UiScript s;
        std::string error;
        // These scripts are well formed; only running them can fail.
        ASSERT_TRUE(ParseUiScript("run.ui", c.text, s, error)) << error;
        UiRunRecord record;
        EXPECT_FALSE(RunUiScript(s, record, error));
        EXPECT_EQ(error, c.error);
    }
    UiScript s;
    std::string error;
    // A file that cannot be opened has no line to name, so its message comes without a place.
    EXPECT_FALSE(ReadUiScript("/nonexistent/fill.ui", s, error));
    EXPECT_EQ(error, "cannot read the script /nonexistent/fill.ui");
}

} // namespace
