// The module as the host sees it: its exports and nothing else, what the exports
// answer before and after attach, thread notifications, the order in which its
// module-level objects are built and destroyed, and unloading and loading again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "land/LandObjectClassDesc.h"
#include "module/HostRelease.h"
#include "platform/base/CallLog.h"
#include "platform/loader/ModuleImage.h"
#include "platform/loader/PluginModule.h"
#include "platform/params/ClassDesc2.h"
#include "platform/scene/CreateMouseCallBack.h"
#include "platform/scene/Object.h"
#include "platform/win32/kernel/Thread.h"

namespace {

std::unique_ptr<PluginModule> LoadModule() {
    std::string error;
    auto m = PluginModule::Load(KESTRUM_MODULE_FILE, error);
    EXPECT_NE(m, nullptr) << error;
    return m;
}

std::vector<std::string> Lifetimes() {
    std::vector<std::string> out;
    for (const LoggedCall& c : CallLog::Entries("Lifetime"))
        out.push_back(c.text);
    return out;
}

// The five library functions and the lock classes (their constructors,
// destructors, virtual tables and type information, and lock / unlock / trylock of
// the two concrete ones), and nothing else.
TEST(Module, ExportsItsFiveFunctionsAndTheLockClassesOnly) {
    ModuleImage image;
    std::string error;
    ASSERT_TRUE(image.Read(KESTRUM_MODULE_FILE, error)) << error;
    std::vector<std::string> expected = {"DllMain", "LibClassDesc", "LibDescription",
                                         "LibNumberClasses", "LibVersion"};
    for (const char* cls : {"11CSuperMutex", "13CGenericMutex", "6CMutex", "16CCriticalSection"}) {
        for (const char* member : {"C1Ev", "C2Ev", "D0Ev", "D1Ev", "D2Ev"})
            expected.push_back(std::string("_ZN5OsMng") + cls + member);
        for (const char* table : {"_ZTVN5OsMng", "_ZTIN5OsMng", "_ZTSN5OsMng"})
            expected.push_back(std::string(table) + cls + "E");
    }
    for (const char* cls : {"6CMutex", "16CCriticalSection"})
        for (const char* member : {"4lockEv", "6unlockEv", "7trylockEv"})
            expected.push_back(std::string("_ZN5OsMng") + cls + member);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(image.ExportedSymbols(), expected);
}

TEST(Module, ClassRegistrationAndVersion) {
    auto m = LoadModule();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Description(), u"Kestrum");
    EXPECT_EQ(m->VersionWord(), VersionWord(KESTRUM_HOST_RELEASE));
    EXPECT_EQ(m->libNumberClasses(), 3);
    for (int i : {-1, 3, 1000})
        EXPECT_EQ(m->libClassDesc(i), nullptr) << i;

    // Both classes are "Orvelt", told apart by super class and class id; the
    // modifier's category is empty.
    struct Identity {
        int index;
        SClass_ID superClass;
        Class_ID classID;
        MSTR category;
    };
    const Identity classes[] = {
        {0, WSM_CLASS_ID, Class_ID(0x14292E5E, 0x16395A25), u""},
        {1, GEOMOBJECT_CLASS_ID, Class_ID(0x14EC440D, 0x700C139B), u"Orvelt"},
    };
    for (const Identity& c : classes) {
        SCOPED_TRACE(c.index);
        ClassDesc2* cd = m->libClassDesc(c.index);
        ASSERT_NE(cd, nullptr);
        EXPECT_EQ(cd->IsPublic(), 1);
        EXPECT_EQ(MSTR(cd->ClassName()), u"Orvelt");
        EXPECT_EQ(MSTR(cd->Category()), c.category);
        EXPECT_EQ(MSTR(cd->InternalName()), u"Orvelt");
        EXPECT_EQ(cd->SuperClassID(), c.superClass);
        EXPECT_EQ(cd->ClassID(), c.classID);
        EXPECT_EQ(cd->HInstance(), m->Handle());

        // An object made by the descriptor answers the same identity and holds its
        // block; the loading flag changes nothing.
        for (BOOL loading : {FALSE, TRUE}) {
            auto* obj = dynamic_cast<BaseObject*>(static_cast<Animatable*>(cd->Create(loading)));
            ASSERT_NE(obj, nullptr);
            EXPECT_EQ(obj->ClassID(), cd->ClassID());
            EXPECT_EQ(obj->SuperClassID(), cd->SuperClassID());
            ASSERT_NE(obj->GetParamBlock(0), nullptr);
            EXPECT_EQ(obj->GetParamBlock(0)->GetDesc(), cd->GetParamBlockDesc(0));
            obj->DeleteThis();
        }
    }

    ClassDesc2* map = m->libClassDesc(2);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->IsPublic(), 1);
    EXPECT_EQ(MSTR(map->ClassName()), u"OrveltBorder");
    EXPECT_EQ(MSTR(map->Category()), u"Standard Primitives");
    EXPECT_EQ(MSTR(map->InternalName()), u"OrveltBorder");
    EXPECT_EQ(map->SuperClassID(), TEXMAP_CLASS_ID);
    EXPECT_EQ(map->ClassID(), Class_ID(0x51DC051A, 0x866D966F));
    EXPECT_EQ(map->HInstance(), m->Handle());
    ASSERT_EQ(map->NumParamBlockDescs(), 1);
    EXPECT_EQ(map->GetParamBlockDesc(0)->int_name, u"Parameters");
}

TEST(Module, NothingNeedsTheHandleBeforeAttachAndThreadsStopAtAttach) {
    std::string error;
    auto m = PluginModule::Open(KESTRUM_MODULE_FILE, error);
    ASSERT_NE(m, nullptr) << error;
    // Static initialisation is done; the module handle is not known yet.
    EXPECT_EQ(m->libDescription(), nullptr);
    ClassDesc2* land = m->libClassDesc(1);
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(land->HInstance(), nullptr);
    // Before DisableThreadLibraryCalls a host thread reaches the entry point.
    HostThread([] {}).Join();
    EXPECT_EQ(m->EntryCalls(DLL_THREAD_ATTACH), 1);
    EXPECT_EQ(m->EntryCalls(DLL_THREAD_DETACH), 1);

    ASSERT_TRUE(m->Attach(error)) << error;
    ASSERT_TRUE(m->Query(error)) << error;
    EXPECT_EQ(MSTR(m->libDescription()), u"Kestrum");
    EXPECT_EQ(land->HInstance(), m->Handle());
    // Attach turned the notifications off: no thread reaches it any more.
    HostThread([] {}).Join();
    HostThread([] {}).Join();
    EXPECT_EQ(m->EntryCalls(DLL_THREAD_ATTACH), 1);
    EXPECT_EQ(m->EntryCalls(DLL_THREAD_DETACH), 1);
    EXPECT_EQ(m->EntryCalls(DLL_PROCESS_ATTACH), 1);
}

TEST(Module, ObjectsAreBuiltInOrderAndDestroyedInReverseAtUnload) {
    CallLog::Clear();
    auto m = LoadModule();
    ASSERT_NE(m, nullptr);
    const std::vector<std::string> loaded = Lifetimes();
    ClassDesc2* conform = m->ClassAt(0);
    ParamBlockDesc2* conformBlock = conform->GetParamBlockDesc(0);
    ClassDesc2* land = m->ClassAt(1);
    ParamBlockDesc2* block = land->GetParamBlockDesc(0);
    auto* obj = dynamic_cast<Object*>(static_cast<Animatable*>(land->Create(FALSE)));
    ASSERT_NE(obj, nullptr);
    CreateMouseCallBack* creation = obj->GetCreateMouseCallBack();
    ASSERT_NE(creation, nullptr);
    obj->DeleteThis();
    // The texture map's descriptor and block description; the Insert list's pick
    // mode; the conform modifier's descriptor and its block description; the land
    // object's descriptor, its five dialog procedures in the order of the rollouts
    // they serve (map ids 0, 1, 2, 4, 3), its block description and its creation
    // callback; the Platforms and Splines lists' pick modes; last the UVWMap list's
    // pick mode.
    ClassDesc2* map = m->ClassAt(2);
    ParamBlockDesc2* mapBlock = map->GetParamBlockDesc(0);
    std::vector<std::string> expected = {"+ClassDesc2 " + CallLog::AddressText(map),
                                         "+ParamBlockDesc2 " + CallLog::AddressText(mapBlock),
                                         "+PickModeCallback",
                                         "+ClassDesc2 " + CallLog::AddressText(conform),
                                         "+ParamBlockDesc2 " + CallLog::AddressText(conformBlock),
                                         "+ClassDesc2 " + CallLog::AddressText(land)};
    for (MapID mapId : {0, 1, 2, 4, 3}) {
        ASSERT_NE(block->GetUserDlgProc(mapId), nullptr) << mapId;
        expected.push_back("+ParamMap2UserDlgProc " +
                           CallLog::AddressText(block->GetUserDlgProc(mapId)));
    }
    expected.push_back("+ParamBlockDesc2 " + CallLog::AddressText(block));
    expected.push_back("+CreateMouseCallBack " + CallLog::AddressText(creation));
    for (int i = 0; i < 3; ++i)
        expected.push_back("+PickModeCallback");
    // Host libraries that only the module pulls in (the texture-map framework,
    // which registers its standard classes) make their objects before the module's
    // and destroy them after.
    const auto first = std::find(loaded.begin(), loaded.end(), expected.front());
    const std::vector<std::string> built(first, loaded.end());
    ASSERT_EQ(built.size(), expected.size());
    for (size_t i = 0; i < built.size(); ++i) {
        SCOPED_TRACE(i);
        // Pick modes are known by their base only; the others by their address too.
        EXPECT_EQ(built[i].substr(0, expected[i].size()), expected[i]);
    }

    CallLog::Clear();
    m->Unload();
    std::vector<std::string> destroyed;
    for (auto b = built.rbegin(); b != built.rend(); ++b) {
        destroyed.push_back(*b);
        destroyed.back()[0] = '-';
    }
    std::vector<std::string> unloaded = Lifetimes();
    unloaded.resize(std::min(unloaded.size(), destroyed.size()));
    EXPECT_EQ(unloaded, destroyed);
}

TEST(Module, UnloadsAndLoadsAgain) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto m = LoadModule();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(MSTR(m->libDescription()), u"Kestrum");
        m->Unload();
        EXPECT_EQ(m->EntryCalls(DLL_PROCESS_DETACH), 1);
    }
}

TEST(HostRelease, VersionWordsOfTheFiveReleases) {
    EXPECT_EQ(VersionWord(11000), 0x2AF81900u);
    EXPECT_EQ(VersionWord(12000), 0x2EE02100u);
    EXPECT_EQ(VersionWord(13000), 0x32C82300u);
    EXPECT_EQ(VersionWord(14000), 0x36B02600u);
    EXPECT_EQ(VersionWord(15000), 0x3A982800u);
    EXPECT_EQ(PluginInterfaceVersion(16000), 0u);
    for (ULONG release : {11000u, 12000u, 13000u, 14000u, 15000u})
        EXPECT_NE(std::find(AcceptedVersionWords().begin(), AcceptedVersionWords().end(),
                            VersionWord(release)),
                  AcceptedVersionWords().end());
}

} // namespace
