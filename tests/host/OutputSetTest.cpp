// The output set: replaced as a whole, so that a stop at any step (a kill) leaves
// the previous complete set or the new one visible, and the next replacement
// clears whatever the stop left behind.
#include "host/OutputSet.h"

#include <gtest/gtest.h>

#include "host/TempFolder.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kNames = {"terrain.obj", "outline.obj", "stats.json"};
using Files = std::vector<std::pair<std::string, std::string>>;

using Folder = hosttest::TempFolder;

// What a reader of the folder sees under the set's names.
std::map<std::string, std::string> Visible(const fs::path& dir) {
    std::map<std::string, std::string> seen;
    for (const std::string& name : kNames) {
        std::ifstream in(dir / name, std::ios::binary);
        if (!in) continue;
        std::stringstream ss;
        ss << in.rdbuf();
        seen[name] = ss.str();
    }
    return seen;
}

std::map<std::string, std::string> AsMap(const Files& files) {
    return {files.begin(), files.end()};
}

// Everything in the folder but the given other files: the set's links and the
// one folder of the live set.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        all.push_back(fs::relative(e.path(), dir).string());
    std::sort(all.begin(), all.end());
    return all;
}

const Files kOld = {
    {"terrain.obj", "old terrain"}, {"outline.obj", "old outline"}, {"stats.json", "old stats"}};
const Files kNew = {
    {"terrain.obj", "new terrain"}, {"outline.obj", "new outline"}, {"stats.json", "new stats"}};
const Files kFailed = {{"stats.json", "stats of a build that answered false"}};

struct Stop {};

// A replacement stopped after each of its steps in turn: the visible files are the
// old set or the new set, whole; the next replacement leaves exactly its own set.
TEST(OutputSet, AStopAtAnyStepLeavesTheOldSetOrTheNewOne) {
    for (const Files* next : {&kNew, &kFailed}) {
        for (int stopAt = 1;; ++stopAt) {
            SCOPED_TRACE("stop after step " + std::to_string(stopAt));
            Folder dir;
            std::string error;
            ASSERT_TRUE(OutputSet(dir.path, kNames).Replace(kOld, error)) << error;
            OutputSet stopped(dir.path, kNames);
            stopped.afterStep = [&](int step) {
                if (step == stopAt) throw Stop();
            };
            bool finished = false;
            try {
                finished = stopped.Replace(*next, error);
            } catch (const Stop&) {
            }
            const auto seen = Visible(dir.path);
            EXPECT_TRUE(seen == AsMap(kOld) || seen == AsMap(*next));

            // A kill inside a step can leave a temporary link too.
            fs::create_symlink(".kestrum/current/terrain.obj", dir.path / ".terrain.obj.tmp-99999");
            const Files last = {{"stats.json", "last"}, {"terrain.obj", "last terrain"}};
            ASSERT_TRUE(OutputSet(dir.path, kNames).Replace(last, error)) << error;
            EXPECT_EQ(Visible(dir.path), AsMap(last));
            const std::vector<std::string> entries = Entries(dir.path);
            EXPECT_EQ(entries.size(),
                      7u); // two links, .kestrum, current, the set's folder and its two files
            for (const std::string& e : entries)
                EXPECT_EQ(e.find(".tmp-"), std::string::npos) << e;
            if (finished) break;
        }
    }
}

// Files written before this layout become the previous set, so replacing them is
// one step too; files of other names stay.
TEST(OutputSet, RegularFilesFromBeforeAreReplacedWhole) {
    Folder dir;
    for (const auto& [name, content] : kOld)
        std::ofstream(dir.path / name) << content;
    std::ofstream(dir.path / "scene.json") << "mine";
    for (int stopAt = 1; stopAt < 8; ++stopAt) {
        Folder d;
        fs::copy(dir.path, d.path, fs::copy_options::recursive);
        OutputSet stopped(d.path, kNames);
        stopped.afterStep = [&](int step) {
            if (step == stopAt) throw Stop();
        };
        std::string error;
        try {
            stopped.Replace(kNew, error);
        } catch (const Stop&) {
        }
        const auto seen = Visible(d.path);
        EXPECT_TRUE(seen == AsMap(kOld) || seen == AsMap(kNew)) << "stop after step " << stopAt;
    }
    std::string error;
    ASSERT_TRUE(OutputSet(dir.path, kNames).Replace(kNew, error)) << error;
    EXPECT_EQ(Visible(dir.path), AsMap(kNew));
    std::ifstream mine(dir.path / "scene.json");
    std::string content;
    mine >> content;
    EXPECT_EQ(content, "mine");
}

TEST(OutputSet, AFolderInTheWayIsAnError) {
    Folder dir;
    fs::create_directories(dir.path / "terrain.obj");
    std::string error;
    EXPECT_FALSE(OutputSet(dir.path, kNames).Replace(kNew, error));
    EXPECT_NE(error.find("terrain.obj is a folder"), std::string::npos) << error;
}

} // namespace
