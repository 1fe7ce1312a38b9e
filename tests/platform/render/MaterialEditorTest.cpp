// The material editor's dialogs: the automatic rollouts of a map's block, a second
// map of the class shown in the same dialog (block, user procedure and secondary
// dialogs re-pointed), the deletion order, the editor's window and the map buttons'
// drag-and-drop manager.
#include "platform/render/MaterialEditor.h"

#include <gtest/gtest.h>

#include "platform/params/ClassDesc2.h"
#include "platform/render/AutoMParamDlg.h"
#include "platform/render/ISubMap.h"
#include "platform/render/ParamDlg.h"
#include "platform/render/TexDADMgr.h"
#include "platform/render/Texmap.h"
#include "platform/render/TextureOutput.h"
#include "platform/ui/CustButton.h"
#include "platform/ui/ParamMap2.h"
#include "platform/ui/RolloutPanel.h"
#include "platform/ui/Spinner.h"
#include "platform/win32/user/MessageQueue.h"
#include "platform/win32/user/Resources.h"
#include "platform/win32/user/Window.h"

namespace {

// The descriptor returns this value from HInstance and SetUp registers kTable under it. The two
// must agree, or the rollout's dialog template is not found.
HINSTANCE Module() {
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x7f0000006000));
}

// The ids tie three places together: the template's items, the p_ui entry of gBlock and the
// GetDlgItem calls in the tests. The two button ids belong to no block parameter; only the drop
// test uses them.
enum : int { kDlg = 101, kEdit = 295, kSpin = 302, kButton0 = 289, kButton1 = 293 };
constexpr DWORD kChildDialog = WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;
// clang-format off
const DialogItemResource kItems[] = {
    {u"CustEdit",       kEdit,    nullptr, 25, 7, 34, 10, WS_TABSTOP},
    {u"SpinnerControl", kSpin,    nullptr, 61, 7,  7, 10, 0},
    {u"CustButton",     kButton0, u"None", 46, 63, 152, 12, WS_TABSTOP},
    {u"CustButton",     kButton1, u"None", 46, 87, 152, 12, WS_TABSTOP},
};
// The closing 4 is the length of kItems and has to change with it.
const DialogResource kDialogs[] = {{kDlg, 219, 120, kChildDialog, u"MS Shell Dlg", 8, 400, 1, kItems, 4}};
// String 4 is the title gBlock names for its rollout, which the first test looks up as
// "Parameters".
const StringResource kStrings[] = {{4, u"Parameters"}};
// clang-format on
const ModuleResources kTable = {
    kModuleResourcesMagic, kModuleResourcesVersion, 1033, kStrings, 1, kDialogs, 1};

// gDesc is defined together with its class because gBlock takes its address and SlotMap's
// constructor calls it, so it has to stand before both.
class SlotMapDesc : public ClassDesc2 {
  public:
    // Only declared here: the body needs the complete SlotMap, and SlotMap itself needs gDesc.
    void* Create(BOOL) override;
    const MCHAR* ClassName() override { return u"SlotMap"; }
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x77, 0x88); }
    HINSTANCE HInstance() override { return Module(); }
} gDesc;

// Records what the material editor does to the rollout's user procedure.
struct Proc : ParamMap2UserDlgProc {
    // Logs WM_DESTROY alone, so the log holds just the closing sequence and not every message the
    // dialog gets.
    INT_PTR DlgProc(TimeValue, IParamMap2*, HWND, UINT msg, WPARAM, LPARAM) override {
        if (msg == WM_DESTROY) log.push_back("destroy");
        return 0;
    }
    // gProc is a static object, so this records the call and frees nothing; the same procedure
    // serves the next test.
    void DeleteThis() override { log.push_back("delete"); }
    void SetThing(ReferenceTarget* m) override { thing = m; }
    void Update(TimeValue t) override { time = t; }
    ReferenceTarget* thing = nullptr;
    // Starts at -1, a time no test sets. SetUp clears only the log, so thing and time carry over
    // from one test to the next.
    TimeValue time = -1;
    std::vector<std::string> log;
} gProc;

// clang-format off
ParamBlockDesc2 gBlock(0, u"Parameters", 0, &gDesc, P_AUTO_CONSTRUCT | P_AUTO_UI | P_MULTIMAP, 0,
    1, 0, kDlg, 4, 0, 0, static_cast<ParamMap2UserDlgProc*>(&gProc),
    0, u"Distance", TYPE_FLOAT, 0, 0, p_default, 0.5f, p_range, 0.0f, 10.0f,
        p_ui, 0, TYPE_SPINNER, EDITTYPE_FLOAT, kEdit, kSpin, 0.1f, p_end,
    p_end);
// clang-format on

// A map with a block (reference 0), an output filter (reference 1) and two map
// slots (references 2 and 3), whose dialog carries the filter's sub-dialog.
class SlotMap : public Texmap, public ISubMap {
  public:
    // The tests read refs[0] and refs[1] without a null check, so both have to be filled before
    // the constructor returns. The two map slots stay null.
    SlotMap() {
        gDesc.MakeAutoParamBlocks(this);
        ReplaceReference(1, GetNewDefaultTextureOutput());
    }
    // The references are dropped in this destructor because DeleteAllRefs works through the
    // virtual reference methods, which no longer reach this class once a base destructor runs.
    ~SlotMap() override { DeleteAllRefs(); }
    Class_ID ClassID() override { return gDesc.ClassID(); }
    void GetClassName(MSTR& s) override { s = u"SlotMap"; }
    AColor EvalColor(ShadeContext&) override { return AColor(0.0f, 0.0f, 0.0f, 0.0f); }
    Point3 EvalNormalPerturb(ShadeContext&) override { return Point3(0, 0, 0); }
    int NumRefs() override { return 4; }
    RefTargetHandle GetReference(int i) override { return refs[i]; }
    // A bare store. Code that changes a reference goes through ReplaceReference, as SetSubTexmap
    // does, so that the reference system also learns of the change.
    void SetReference(int i, RefTargetHandle t) override { refs[i] = t; }
    // The id is ignored because the class has a single block.
    IParamBlock2* GetParamBlockByID(BlockID) override {
        return static_cast<IParamBlock2*>(refs[0]);
    }
    int NumSubTexmaps() override { return 2; }
    // Slot i lies at reference 2 + i, so i must be 0 or 1. An empty slot, or a reference that is
    // not a texture map, gives null.
    Texmap* GetSubTexmap(int i) override { return dynamic_cast<Texmap*>(refs[2 + i]); }
    void SetSubTexmap(int i, Texmap* m) override { ReplaceReference(2 + i, m); }
    ReferenceTarget* GetRefTarget() override { return this; }
    // Asked of the map that is now to be shown. It recognises the filter's dialog by its address
    // and points it at this map's own filter; FALSE tells the caller that the dialog is not one
    // this map handles.
    BOOL SetDlgThing(ParamDlg* dlg) override {
        if (dlg != outputDlg) return FALSE;
        dlg->SetThing(refs[1]);
        return TRUE;
    }
    // The block's rollouts are made first, and the filter's dialog is then added to them as
    // secondary dialog 0. The cast of refs[1] is unchecked and relies on the constructor having
    // put the filter there.
    ParamDlg* CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) override {
        IAutoMParamDlg* dlg = gDesc.CreateParamDlgs(hwMtlEdit, imp, this);
        outputDlg = static_cast<MtlBase*>(refs[1])->CreateParamDlg(hwMtlEdit, imp);
        dlg->AddDlg(outputDlg);
        return dlg;
    }
    // Shared by the class, not kept per map: when b is shown in the dialog that a created, b never
    // ran CreateParamDlg, yet its SetDlgThing has to recognise the filter's dialog.
    static inline ParamDlg* outputDlg = nullptr;
    RefTargetHandle refs[4] = {};
};

void* SlotMapDesc::Create(BOOL) {
    return new SlotMap;
}

// The map buttons' slots, as a map's own dialog procedure would tell them.
struct ButtonSlots : ParamDlg {
    Class_ID ClassID() override { return gDesc.ClassID(); }
    void SetThing(ReferenceTarget* m) override { thing = m; }
    ReferenceTarget* GetThing() override { return thing; }
    void SetTime(TimeValue) override {}
    void ReloadDialog() override {}
    void DeleteThis() override {}
    void ActivateDlg(BOOL) override {}
    // The answer is the index for GetSubTexmap and SetSubTexmap; -1 marks a window that is no map
    // button.
    int FindSubTexFromHWND(HWND hwnd) override {
        return hwnd == button0 ? 0 : hwnd == button1 ? 1 : -1;
    }
    ReferenceTarget* thing = nullptr;
    HWND button0 = nullptr, button1 = nullptr;
};

struct Flat : Texmap {
    AColor EvalColor(ShadeContext&) override { return AColor(1.0f, 0.0f, 0.0f, 1.0f); }
    Point3 EvalNormalPerturb(ShadeContext&) override { return Point3(0, 0, 0); }
};

class MaterialEditorTest : public ::testing::Test {
  protected:
    // The keepers hold a reference to each map, so showing another map or closing the editor does
    // not leave a map without an owner. The log is cleared because gProc outlives the single test.
    void SetUp() override {
        RegisterModuleResources(Module(), &kTable);
        a = new SlotMap;
        b = new SlotMap;
        keepA.ReplaceReference(0, a);
        keepB.ReplaceReference(0, b);
        gProc.log.clear();
    }
    // The editor closes first, while the maps its dialogs show still exist; then the keepers let
    // go, and the templates go last. A test may have closed the editor or unregistered the module
    // already, so both calls are made a second time there.
    void TearDown() override {
        editor.Close();
        keepA.DeleteAllRefs();
        keepB.DeleteAllRefs();
        UnregisterModuleResources(Module());
    }
    struct Holder : ReferenceMaker {
        int NumRefs() override { return 1; }
        RefTargetHandle GetReference(int) override { return t; }
        void SetReference(int, RefTargetHandle r) override { t = r; }
        RefTargetHandle t = nullptr;
    } keepA, keepB;
    MaterialEditor editor;
    SlotMap* a = nullptr;
    SlotMap* b = nullptr;
};

TEST_F(MaterialEditorTest, OpensTheBlocksRolloutAndRepointsItForAnotherMapOfTheClass) {
    // 2.5 differs from the default 0.5 that a keeps, so the spinner's value tells whose block it
    // shows.
    static_cast<IParamBlock2*>(b->refs[0])->SetValue(0, 0, 2.5f);
    editor.ShowMaterial(a);
    auto* dlg = dynamic_cast<IAutoMParamDlg*>(editor.Dialog());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->ClassID(), gDesc.ClassID());
    EXPECT_EQ(dlg->GetThing(), a);
    ASSERT_EQ(AutoMParamDlgMapCount(dlg), 1);
    RolloutPanel* panel = editor.GetRolloutPanel();
    ASSERT_EQ(panel->FindRollout(u"Parameters"), 0);
    // The same spinner interface is read again after the switch to b, which also shows that the
    // control was kept and bound to the other block.
    ISpinnerControl* spin = GetISpinner(GetDlgItem(panel->GetRolloutWindow(0), kSpin));
    EXPECT_FLOAT_EQ(spin->GetFVal(), 0.5f);
    EXPECT_EQ(dlg->NumDlgs(), 1);
    EXPECT_EQ(dlg->GetDlg(0)->GetThing(), a->refs[1]);

    editor.ShowMaterial(b); // the same class: the dialog stays and shows b
    EXPECT_EQ(editor.Dialog(), dlg);
    EXPECT_EQ(dlg->GetThing(), b);
    EXPECT_FLOAT_EQ(spin->GetFVal(), 2.5f);
    EXPECT_EQ(gProc.thing, b);
    EXPECT_EQ(AutoMParamDlgMap(dlg, 0)->GetParamBlock(), b->refs[0]);
    // b took its own filter into the secondary dialog (SetDlgThing).
    EXPECT_EQ(dlg->GetDlg(0)->GetThing(), b->refs[1]);
    editor.SetTime(80);
    EXPECT_EQ(gProc.time, 80);
    // Released before Close, which destroys the spinner's window.
    ReleaseISpinner(spin);

    editor.Close();
    // The window goes first and the procedure last, so the procedure is still there to hear
    // WM_DESTROY.
    EXPECT_EQ(gProc.log, (std::vector<std::string>{"destroy", "delete"}));
    EXPECT_EQ(panel->NumRollouts(), 0);
}

TEST_F(MaterialEditorTest, WithoutTheTemplateTheDialogHasNoRollout) {
    // The table has to go before ShowMaterial, which is when the dialog is built. The dialog
    // object still comes into being, only with no parameter map in it.
    UnregisterModuleResources(Module());
    editor.ShowMaterial(a);
    auto* dlg = dynamic_cast<IAutoMParamDlg*>(editor.Dialog());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(AutoMParamDlgMapCount(dlg), 0);
    EXPECT_EQ(editor.GetRolloutPanel()->NumRollouts(), 0);
}

TEST_F(MaterialEditorTest, TheWindowKeepsPostedRequestsAndChangesAreCounted) {
    PostMessageW(editor.GetHWnd(), 0x4402, 5, 1234);
    // Posting only queues the message; the window receives it when PumpMessages runs.
    EXPECT_TRUE(editor.Received().empty());
    PumpMessages();
    ASSERT_EQ(editor.Received().size(), 1u);
    EXPECT_EQ(editor.Received()[0].msg, 0x4402u);
    EXPECT_EQ(editor.Received()[0].wParam, 5u);
    EXPECT_EQ(editor.Received()[0].lParam, 1234);
    editor.MtlChanged();
    EXPECT_EQ(editor.ChangeCount(), 1);
}

TEST_F(MaterialEditorTest, AMapDroppedOnAButtonGoesIntoItsSlot) {
    editor.ShowMaterial(a);
    HWND rollout = editor.GetRolloutPanel()->GetRolloutWindow(0);
    ButtonSlots slots;
    slots.thing = a;
    slots.button0 = GetDlgItem(rollout, kButton0);
    slots.button1 = GetDlgItem(rollout, kButton1);
    TexDADMgr dad(&slots);
    for (HWND w : {slots.button0, slots.button1}) {
        ICustButton* button = GetICustButton(w);
        // The drop helper is given just a window, so each button must carry the manager. The
        // manager in turn asks slots which sub-map the window stands for.
        button->SetDADMgr(&dad);
        ReleaseICustButton(button);
    }
    Flat* map = new Flat;
    EXPECT_EQ(dad.GetDragType(slots.button1, POINT{}), TEXMAP_CLASS_ID);
    // The rollout itself is no button: FindSubTexFromHWND gives -1, and the drag type is 0.
    EXPECT_EQ(dad.GetDragType(rollout, POINT{}), 0u);
    StdTexoutGen notAMap;
    // The type passed in says texture map but the object is an output filter, so the object itself
    // must be checked too. The next line is the reverse case, a real map offered under another
    // type.
    EXPECT_FALSE(UserDropOnWindow(slots.button1, &notAMap, TEXMAP_CLASS_ID)) << "only texture maps";
    EXPECT_FALSE(UserDropOnWindow(slots.button1, map, GEOMOBJECT_CLASS_ID));
    EXPECT_TRUE(UserDropOnWindow(slots.button1, map, TEXMAP_CLASS_ID));
    // Button 1 leads to slot 1, which is reference 3; slot 0 must stay empty. From here on a holds
    // the map.
    EXPECT_EQ(a->GetSubTexmap(1), map);
    EXPECT_EQ(a->GetSubTexmap(0), nullptr);
    EXPECT_EQ(dad.GetInstance(slots.button1, POINT{}, TEXMAP_CLASS_ID), map);
}

} // namespace
