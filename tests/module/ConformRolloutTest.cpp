// The module's conform modifier in the host's command panel: applied to a node,
// its "Param" rollout opens from dialog 124, its pick-node button picks the land
// object's node in the viewport and shows its name, the node is draped onto the
// built terrain, and closing the rollout ends a pick the button started.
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
#include "platform/scene/Modifier.h"
#include "platform/scene/Object.h"
#include "platform/ui/AutoRollouts.h"
#include "platform/ui/CustButton.h"
#include "platform/ui/Png.h"
#include "platform/ui/RolloutPanel.h"
#include "platform/viewport/Viewport.h"
#include "platform/win32/user/Dialog.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Window.h"

namespace {

constexpr int kPickButton = 1016;

class ConformRollout : public ::testing::Test {
  protected:
    void SetUp() override {
        ip = GetIObjParam();
        ip->Reset();
        std::string error;
        module = PluginModule::Load(KESTRUM_MODULE_FILE, error);
        ASSERT_NE(module, nullptr) << error;
        // A land object built from two sloped height lines, through its rollout.
        auto* land =
            dynamic_cast<Object*>(static_cast<Animatable*>(module->ClassAt(1)->Create(FALSE)));
        ASSERT_NE(land, nullptr);
        landNode = ip->GetScene().CreateObjectNode(land, u"Orvelt_01");
        auto* shape = new SplineShape;
        PolyLine& low = shape->shape.NewLine();
        for (Point3 p : {Point3(0.0f, 0.0f, 0.0f), Point3(100.0f, 0.0f, 10.0f)})
            low.Append(PolyPt(p));
        PolyLine& high = shape->shape.NewLine();
        for (Point3 p : {Point3(0.0f, 100.0f, 20.0f), Point3(100.0f, 100.0f, 30.0f)})
            high.Append(PolyPt(p));
        IParamBlock2* landBlock = land->GetParamBlock(0);
        landBlock->SetValue(kSplineNode, 0, ip->GetScene().CreateObjectNode(shape, u"Lines"), 0);
        landBlock->SetValue(kInterations, 0, 5);
        land->BeginEditParams(ip, 0, nullptr);
        UserClickControl(
            GetDlgItem(FindOpenParamMap(landBlock->GetDesc(), kMapParameters)->GetHWnd(),
                       kCtlGenerateSurface));
        land->EndEditParams(ip, 0, nullptr);

        // A small sheet over the terrain, with the modifier applied.
        TriObject* tri = CreateNewTriObject();
        Mesh& m = tri->GetMesh();
        m.setNumVerts(4);
        m.verts = {Point3(20, 20, 0), Point3(80, 20, 0), Point3(80, 80, 0), Point3(20, 80, 0)};
        m.setNumFaces(2);
        m.faces[0].setVerts(0, 1, 2);
        m.faces[1].setVerts(0, 2, 3);
        node = ip->GetScene().CreateObjectNode(tri, u"Sheet");
        mod = dynamic_cast<Modifier*>(static_cast<Animatable*>(module->ClassAt(0)->Create(FALSE)));
        ASSERT_NE(mod, nullptr);
        ASSERT_TRUE(ip->AddModifier(*node, *mod));
        pb = mod->GetParamBlock(0);
        ASSERT_NE(pb, nullptr);
    }
    void TearDown() override {
        ip->Reset();
        if (module) module->Unload();
    }
    HWND Rollout() {
        IParamMap2* map = FindOpenParamMap(pb->GetDesc(), 0);
        return map ? map->GetHWnd() : nullptr;
    }
    MSTR ButtonText() {
        MCHAR text[64] = {};
        GetDlgItemTextW(Rollout(), kPickButton, text, 64);
        return text;
    }
    float FirstHeight() {
        return static_cast<TriObject*>(node->EvalWorldState(0).obj)->GetMesh().verts[0].z;
    }

    IObjParam* ip = nullptr;
    std::unique_ptr<PluginModule> module;
    INode* landNode = nullptr;
    INode* node = nullptr;
    Modifier* mod = nullptr;
    IParamBlock2* pb = nullptr;
};

TEST_F(ConformRollout, PicksTheLandNodeInTheViewportAndDrapesTheNode) {
    EXPECT_EQ(FirstHeight(), 0.0f); // nothing picked yet
    mod->BeginEditParams(ip, 0, nullptr);
    RolloutPanel* panel = GetCommandPanel();
    ASSERT_GE(panel->FindRollout(u"Param"), 0);
    ASSERT_NE(Rollout(), nullptr);
    MCHAR label[32] = {};
    GetDlgItemTextW(Rollout(), -1, label, 32);
    EXPECT_EQ(MSTR(label), u"LandObject:");
    EXPECT_EQ(ButtonText(), u"OnRunDriving");
    const std::string png =
        (std::filesystem::temp_directory_path() / "kestrum-conform-rollout.png").string();
    std::string error;
    EXPECT_TRUE(SaveWindowPng(panel->GetHWnd(), png, &error)) << error;

    // The button starts a pick; a click on the land node's place in the viewport
    // writes it into the block and ends the pick.
    ICustButton* button = GetICustButton(GetDlgItem(Rollout(), kPickButton));
    UserClickControl(button->GetHwnd());
    EXPECT_NE(ip->GetCurPickMode(), nullptr);
    EXPECT_TRUE(button->IsChecked());
    UserClickNode(landNode);
    EXPECT_EQ(pb->GetINode(0), landNode);
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    EXPECT_FALSE(button->IsChecked());
    EXPECT_EQ(ButtonText(), u"Orvelt_01");
    ReleaseICustButton(button);

    // While the rollout is open the node evaluates anew on every request.
    const float draped = FirstHeight();
    EXPECT_NEAR(draped, 6.0f, 1.0f); // the height lines rise by about 0.1 x + 0.2 y
    CallLog::Clear();
    FirstHeight();
    EXPECT_EQ(CallLog::Count("UpdateValidity"), 2);

    // Closing the rollout ends a pick its button started.
    UserClickControl(GetDlgItem(Rollout(), kPickButton));
    EXPECT_NE(ip->GetCurPickMode(), nullptr);
    mod->EndEditParams(ip, 0, nullptr);
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    EXPECT_EQ(panel->FindRollout(u"Param"), -1);
    EXPECT_EQ(FirstHeight(), draped);
    CallLog::Clear();
    FirstHeight();
    EXPECT_EQ(CallLog::Count("UpdateValidity"), 0);

    // Opened again, the button shows the pick.
    mod->BeginEditParams(ip, 0, nullptr);
    EXPECT_EQ(ButtonText(), u"Orvelt_01");
    mod->EndEditParams(ip, 0, nullptr);
}

} // namespace
