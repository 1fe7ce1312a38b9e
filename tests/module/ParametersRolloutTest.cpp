// The module's land object in the host's command panel: its "Parameters" rollout
// opens from the module's dialog template with the version line, its automatic
// spinner writes "Dummy_Size", "Generate Surface" builds, notifies and redraws, and
// closing the rollouts ends a pick mode the rollouts started. Also the module's
// window classes over an unload and a second load.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/LandParams.h"
#include "land/LandParamBlock.h"
#include "land/SplineObjectDlgProc.h"
#include "platform/base/CallLog.h"
#include "platform/core/Interface.h"
#include "platform/loader/PluginModule.h"
#include "platform/params/ClassDesc2.h"
#include "platform/scene/Object.h"
#include "platform/ui/AutoRollouts.h"
#include "platform/ui/Png.h"
#include "platform/ui/RolloutPanel.h"
#include "platform/ui/Spinner.h"
#include "platform/win32/user/Dialog.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/WindowClass.h"

namespace {

// Drives the module's land object through the host's interfaces and reads the effects back from
// its parameter block, the call log and the command panel. The fixture leaves a land object in the
// scene with a spline node set in its block, so the first test can open the rollouts and build at
// once. Its steps depend on their order, as the controls are reachable only between
// BeginEditParams and EndEditParams. The second test does without the fixture because it loads and
// unloads the module twice itself.
class ParametersRollout : public ::testing::Test {
  protected:
    void SetUp() override {
        ip = GetIObjParam();
        ip->Reset();
        std::string error;
        module = PluginModule::Load(KESTRUM_MODULE_FILE, error);
        ASSERT_NE(module, nullptr) << error;
        // The static_cast only sets the pointer's type; dynamic_cast does the checking, so a class
        // at index 1 that makes no Object stops at the assert.
        land = dynamic_cast<Object*>(static_cast<Animatable*>(module->ClassAt(1)->Create(FALSE)));
        ASSERT_NE(land, nullptr);
        INode* node = ip->GetScene().CreateObjectNode(land);
        ASSERT_NE(node, nullptr);
        pb = land->GetParamBlock(0);
        auto* shape = new SplineShape;
        PolyLine& low = shape->shape.NewLine();
        for (Point3 p :
             {Point3(0.0f, 0.0f, 0.0f), Point3(100.0f, 0.0f, 0.0f), Point3(100.0f, 10.0f, 2.0f)})
            low.Append(PolyPt(p));
        PolyLine& high = shape->shape.NewLine();
        for (Point3 p : {Point3(0.0f, 100.0f, 20.0f), Point3(100.0f, 100.0f, 25.0f)})
            high.Append(PolyPt(p));
        pb->SetValue(kSplineNode, 0, ip->GetScene().CreateObjectNode(shape, u"Lines"), 0);
        pb->SetValue(kInterations, 0, 5);
    }
    void TearDown() override {
        // The module's objects go before the module.
        ip->Reset();
        // GoogleTest calls TearDown even when an ASSERT in SetUp failed, so module may still be
        // null here.
        if (module) module->Unload();
    }
    // Searches again on each call, so the result follows the rollout: a map while it is open, null
    // after EndEditParams.
    IParamMap2* Parameters() { return FindOpenParamMap(pb->GetDesc(), kMapParameters); }

    IObjParam* ip = nullptr;
    std::unique_ptr<PluginModule> module;
    Object* land = nullptr;
    IParamBlock2* pb = nullptr;
};

// Picks nothing and only counts calls of ExitMode; the test sets it directly, without a button.
class CountingMode : public PickModeCallback {
  public:
    BOOL HitTest(IObjParam*, HWND, ViewExp*, IPoint2, int) override { return FALSE; }
    BOOL Pick(IObjParam*, ViewExp*) override { return FALSE; }
    void ExitMode(IObjParam*) override { ++exits; }
    int exits = 0;
};

TEST_F(ParametersRollout, OpensWithTheVersionLineAndBuildsFromItsButton) {
    land->BeginEditParams(ip, 0, nullptr);
    IParamMap2* map = Parameters();
    ASSERT_NE(map, nullptr);
    RolloutPanel* panel = GetCommandPanel();
    ASSERT_GE(panel->FindRollout(u"Parameters"), 0);
    MCHAR text[64];
    GetDlgItemTextW(map->GetHWnd(), kCtlVersionLine, text, 64);
    EXPECT_EQ(MSTR(text), u"Version: 1.37");
    const std::string png =
        (std::filesystem::temp_directory_path() / "kestrum-parameters-rollout.png").string();
    std::string error;
    EXPECT_TRUE(SaveWindowPng(panel->GetHWnd(), png, &error)) << error;

    // The automatic "Dummy Size:" spinner writes the block.
    UserDragSpinner(GetDlgItem(map->GetHWnd(), 1091), {4});
    // Any value but 100 passes, so this shows a write only as long as Dummy_Size starts at 100.
    EXPECT_NE(pb->GetFloat(kDummySize), 100.0f);

    // Drops what the spinner and earlier steps logged, so the single RedrawViews counted below
    // comes from the click or the PolygonCount call.
    CallLog::Clear();
    UserClickControl(GetDlgItem(map->GetHWnd(), kCtlGenerateSurface));
    int faces = 0, verts = 0;
    land->PolygonCount(0, faces, verts);
    EXPECT_GT(faces, 0);
    EXPECT_EQ(CallLog::Count("RedrawViews"), 1);
    bool changed = false;
    for (const LoggedCall& c : CallLog::Entries("NotifyDependents"))
        changed |= c.text == "msg=0x50 part=0x800037FF";
    EXPECT_TRUE(changed);

    // Lives on the test's stack, so the host must have let go of it before the test returns; the
    // null pick mode below confirms that.
    CountingMode mode;
    ip->SetPickMode(&mode);
    land->EndEditParams(ip, 0, nullptr);
    EXPECT_EQ(mode.exits, 1);
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    EXPECT_EQ(Parameters(), nullptr);
    EXPECT_EQ(panel->FindRollout(u"Parameters"), -1);
}

TEST(ModuleWindowClasses, AreRegisteredAgainAfterAnUnloadAndASecondLoad) {
    // The order matters: indexes 0 to 3 must be registered, while the last name is only compared
    // between the two rounds.
    const MCHAR* const names[] = {u"SplinesListBoxView", u"PlatformListBoxView",
                                  u"InsertListBoxView", u"UVWMapListBoxView", u"CustGradientRamp"};
    std::vector<bool> first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::string error;
        auto m = PluginModule::Load(KESTRUM_MODULE_FILE, error);
        ASSERT_NE(m, nullptr) << error;
        std::vector<bool> registered;
        for (const MCHAR* name : names) {
            WNDCLASSEXW wc{};
            registered.push_back(GetClassInfoExW(m->Handle(), name, &wc) != 0);
        }
        if (round == 0) first = registered;
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(registered[i]) << i; // the node lists
        // Whatever the module registers it registers again after its unload.
        EXPECT_EQ(registered, first);
        // Read before Unload because the lookups below still need it; a class left under this
        // handle would keep a window procedure in unloaded code.
        const HINSTANCE handle = m->Handle();
        m->Unload();
        for (const MCHAR* name : names) {
            WNDCLASSEXW wc{};
            EXPECT_FALSE(GetClassInfoExW(handle, name, &wc));
        }
    }
}

} // namespace
