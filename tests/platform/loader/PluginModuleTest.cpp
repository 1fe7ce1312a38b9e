// The module loader against fixture modules: the steps of a load, the handle and
// the resources, the entry point's calls, and bad module files, which get a clear
// message and leave nothing loaded.
#include "platform/loader/PluginModule.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/loader/ModuleImage.h"
#include "platform/win32/kernel/Thread.h"
#include "platform/win32/user/Resources.h"

namespace fs = std::filesystem;

namespace {

// Fixture("good") becomes fixture_good.so in the folder set by the build. BadModules also uses the
// "fixture_" part to recognise these files.
std::string Fixture(const char* name) {
    return std::string(KESTRUM_FIXTURE_DIR) + "/fixture_" + name + ".so";
}

// RTLD_NOLOAD gives a handle only if the module is already in the process and never loads it. A
// handle obtained this way still adds a reference, so without the dlclose the check itself would
// keep the module mapped.
bool StillMapped(const std::string& path) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

struct TempFile {
    fs::path path;
    explicit TempFile(const std::string& name, const std::string& bytes) {
        path = fs::temp_directory_path() /
               ("kestrum-loader-" + std::to_string(::getpid()) + "-" + name);
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // anyone opens it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~TempFile() {
        std::error_code ec;
        fs::remove(path, ec);
    }
};

// Returns at most n bytes. A shorter file gives a shorter string, because the buffer is cut to
// what was really read; a file that cannot be opened gives an empty one.
std::string ReadBytes(const std::string& path, size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
}

TEST(PluginModule, LoadsInStepsWithHandleResourcesAndEntryCalls) {
    std::string error;
    // Open maps the module without calling its entry point, which is why the attach count below is
    // still 0. Attach and then Query complete the load.
    auto m = PluginModule::Open(Fixture("good"), error);
    ASSERT_NE(m, nullptr) << error;
    // The handle is the address the image is loaded at; the resources are there
    // before the entry point runs.
    Dl_info info{};
    // dladdr answers 0 on failure. It is asked about a function inside the module, so dli_fbase is
    // the address this module was loaded at.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(m->libVersion), &info), 0);
    EXPECT_EQ(static_cast<void*>(m->Handle()), info.dli_fbase);
    MCHAR buf[32];
    // The length of "Fixture" without its terminator.
    EXPECT_EQ(LoadStringW(m->Handle(), 1, buf, 32), 7);
    EXPECT_EQ(MSTR(buf), u"Fixture");
    EXPECT_EQ(m->EntryCalls(DLL_PROCESS_ATTACH), 0);

    ASSERT_TRUE(m->Attach(error)) << error;
    ASSERT_TRUE(m->Query(error)) << error;
    EXPECT_EQ(m->EntryCalls(DLL_PROCESS_ATTACH), 1);
    EXPECT_EQ(m->VersionWord(), 0x32C82300u);
    EXPECT_EQ(m->Description(), u"Fixture");
    EXPECT_EQ(m->ClassCount(), 2);
    EXPECT_EQ(m->ClassAt(0), nullptr);
    // Past the class count of 2: answered with null.
    EXPECT_EQ(m->ClassAt(7), nullptr);

    // This module leaves thread notifications on.
    HostThread([] {}).Join();
    EXPECT_EQ(m->EntryCalls(DLL_THREAD_ATTACH), 1);
    EXPECT_EQ(m->EntryCalls(DLL_THREAD_DETACH), 1);

    // Kept from before the unload, to prove that the resources can no longer be found under the
    // old handle.
    const HINSTANCE handle = m->Handle();
    m->Unload();
    EXPECT_EQ(m->EntryCalls(DLL_PROCESS_DETACH), 1);
    EXPECT_FALSE(m->Loaded());
    EXPECT_EQ(FindStringResource(handle, 1), nullptr);
    EXPECT_FALSE(StillMapped(Fixture("good")));
    // Threads started after the unload must not reach the module, whose code is no longer mapped.
    // The count therefore stays at 1.
    HostThread([] {}).Join();
    EXPECT_EQ(m->EntryCalls(DLL_THREAD_ATTACH), 1);
    m->Unload(); // a second unload does nothing
    EXPECT_EQ(m->EntryCalls(DLL_PROCESS_DETACH), 1);
}

TEST(PluginModule, ALoadedModuleIsNotLoadedTwice) {
    std::string error;
    auto first = PluginModule::Load(Fixture("good"), error);
    ASSERT_NE(first, nullptr) << error;
    // Refused while `first` is alive. The checks after it make sure that the refusal did not
    // unload or unregister the module already there.
    EXPECT_EQ(PluginModule::Load(Fixture("good"), error), nullptr);
    EXPECT_NE(error.find("already loaded"), std::string::npos) << error;
    // The first stays whole.
    EXPECT_EQ(MSTR(first->libDescription()), u"Fixture");
    EXPECT_NE(FindStringResource(first->Handle(), 1), nullptr);
}

TEST(PluginModule, AcceptsTheFiveReleaseWords) {
    EXPECT_EQ(AcceptedVersionWords(),
              (std::vector<ULONG>{0x2AF81900, 0x2EE02100, 0x32C82300, 0x36B02600, 0x3A982800}));
}

struct BadModule {
    const char* name;
    std::string path;
    const char* message;
};

// Found by GoogleTest through the argument's type; it makes a failing case print its name instead
// of the raw bytes of the struct.
void PrintTo(const BadModule& c, std::ostream* os) {
    *os << c.name;
}

class BadModules : public ::testing::TestWithParam<BadModule> {};

TEST_P(BadModules, AreRefusedWithAMessageAndLeaveNothingLoaded) {
    const BadModule& c = GetParam();
    std::string error;
    EXPECT_EQ(PluginModule::Load(c.path, error), nullptr);
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // Limits the check to the fixture modules that exist as files; missing paths, folders and the
    // temporary files are left out.
    if (fs::is_regular_file(c.path) && c.path.find("fixture_") != std::string::npos) {
        EXPECT_FALSE(StillMapped(c.path));
    }
}

// Global objects, so both files exist before the first test runs and are removed when the process
// ends.
const TempFile kText("text.so", "not a module\n");
// The first 200 bytes of a real module: enough to be recognised as one, so the expected answer is
// "damaged" and not "not a module".
const TempFile kTruncated("truncated.so", ReadBytes(Fixture("good"), 200));

// The first field becomes part of the test's name, so it has to be unique and free of spaces and
// punctuation. The last is the piece of the message that must appear.
INSTANTIATE_TEST_SUITE_P(
    Loader, BadModules,
    ::testing::Values(
        BadModule{"Missing", "/nonexistent/Kestrum.so", "no such module file"},
        BadModule{"Folder", fs::temp_directory_path().string(), "not a module file"},
        BadModule{"Text", kText.path.string(), "not a module"},
        BadModule{"Truncated", kTruncated.path.string(), "damaged module file"},
        BadModule{"NoExports", KESTRUM_NO_EXPORTS_LIBRARY, "does not export DllMain"},
        BadModule{"WrongVersionWord", Fixture("bad_version"), "version word 0x12345678"},
        BadModule{"DamagedResources", Fixture("bad_resources"), "damaged module resources"},
        BadModule{"RefusesAttach", Fixture("refuses_attach"), "refused to attach"}),
    [](const ::testing::TestParamInfo<BadModule>& i) { return std::string(i.param.name); });

TEST(ModuleImage, FindsTheResourceSectionAndTheExports) {
    ModuleImage image;
    std::string error;
    ASSERT_TRUE(image.Read(Fixture("good"), error)) << error;
    const ImageSection* s = image.FindSection(KESTRUM_RESOURCE_SECTION);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->loaded);
    EXPECT_GE(s->size, sizeof(ModuleResources));
    EXPECT_TRUE(image.InLoadedSegment(s->address, s->size));
    // Start plus size wraps around: 2^64 - 5 + 8 gives 3. A plain comparison of that end with the
    // segment's end would accept the range.
    EXPECT_FALSE(image.InLoadedSegment(~0ull - 4, 8));
    for (const char* name :
         {"DllMain", "LibDescription", "LibNumberClasses", "LibClassDesc", "LibVersion"})
        EXPECT_TRUE(std::binary_search(image.ExportedSymbols().begin(),
                                       image.ExportedSymbols().end(), name))
            << name;
    EXPECT_EQ(image.FindSection(".no_such_section"), nullptr);
}

} // namespace
