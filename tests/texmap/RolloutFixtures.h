// The edge-gradient map's rollout open in the material editor: the module's own
// resource script (dialog 101 and the string table) under a module handle of the
// tests, the ramp control's class registered under it, a map made through the
// class descriptor and shown in a MaterialEditor.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>

#include "GradientEdgeFixtures.h"
#include "platform/base/CallLog.h"
#include "platform/render/MaterialEditor.h"
#include "platform/ui/ColorSwatch.h"
#include "platform/ui/CustButton.h"
#include "platform/ui/CustEdit.h"
#include "platform/ui/HSVDlg.h"
#include "platform/ui/RolloutPanel.h"
#include "platform/ui/Spinner.h"
#include "platform/win32/user/Dialog.h"
#include "platform/win32/user/Gdi.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/MessageQueue.h"
#include "platform/win32/user/StandardControls.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/WindowClass.h"
#include "texmap/GradientEdgeDlgProc.h"

// The module's resource script (module/ModuleResources.cpp, linked into the tests).
extern const ModuleResources kModuleResources;

namespace rollouttest {

using gradienttest::CountedMap;
using gradienttest::Holder;

inline HINSTANCE Module() {
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x7f0000008000));
}

class RolloutFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterModuleResources(Module(), &kModuleResources));
        SetModuleInstance(Module());
        ASSERT_NE(RegisterGradientRampClass(Module()), 0);
        CallLog::Clear();
        ReleaseAllKeys();
        DiscardPendingMessages();
        ClearColorDialogScript();
        handlesAtStart = LiveCustomControlHandles();
        objectsAtStart = GdiLiveObjectCount();
        map = gradienttest::NewMap();
        ASSERT_NE(map, nullptr);
        holder.ReplaceReference(0, map);
        editor = std::make_unique<MaterialEditor>();
        editor->ShowMaterial(map);
        PumpMessages();
        RolloutPanel* p = editor->GetRolloutPanel();
        panel = p->GetRolloutWindow(p->FindRollout(u"Parameters"));
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override {
        editor.reset();
        holder.DeleteAllRefs();
        for (Holder& h : others)
            h.DeleteAllRefs();
        GetCOREInterface()->Reset();
        ReleaseAllKeys();
        ReleaseCapture();
        DiscardPendingMessages();
        ClearColorDialogScript();
        EXPECT_EQ(LiveCustomControlHandles(), handlesAtStart);
        EXPECT_EQ(GdiLiveObjectCount(), objectsAtStart);
        UnregisterClassW(kGradientRampClass, Module());
        SetModuleInstance(nullptr);
        UnregisterModuleResources(Module());
    }

    HWND Item(int id) const { return GetDlgItem(panel, id); }
    GradientRamp& Ramp() { return map->Ramp(); }
    int SelectedIndex() {
        const RampMarker* s = Ramp().FirstWithFlags(MarkerSelected);
        return s ? Ramp().IndexOf(s) : -1;
    }
    float Spinner(int id) const {
        ISpinnerControl* s = GetISpinner(Item(id));
        const float v = s ? s->GetFVal() : -1.0f;
        ReleaseISpinner(s);
        return v;
    }
    bool SpinnerEnabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    AColor Swatch(int id) const {
        IColorSwatch* s = GetIColorSwatch(Item(id));
        const AColor c = s ? s->GetAColor() : AColor(-1.0f, -1.0f, -1.0f, -1.0f);
        ReleaseIColorSwatch(s);
        return c;
    }
    MSTR ButtonText(int id) const {
        ICustButton* b = GetICustButton(Item(id));
        const MSTR t = b ? b->GetText() : MSTR(u"?");
        ReleaseICustButton(b);
        return t;
    }
    int ComboSelection(int id) const {
        return static_cast<int>(SendMessageW(Item(id), CB_GETCURSEL, 0, 0));
    }
    bool Checked(int id) const { return IsDlgButtonChecked(panel, id) == BST_CHECKED; }
    void TypeIn(int edit, const MCHAR* text) { UserTypeInEdit(Item(edit), text); }

    // The ramp control's band: 4 pixels of margin, W = width - 8 + 1 columns.
    int BandWidth() const {
        RECT r;
        GetClientRect(Item(kIdcRamp), &r);
        return r.right - 8 + 1;
    }
    // The pixel of the ramp control whose press lands at ramp position t.
    int RampX(float t) const { return 4 + static_cast<int>(t * static_cast<float>(BandWidth())); }
    void ClickRamp(float t) { UserClick(Item(kIdcRamp), RampX(t), 20); }

    // A constant map held by the test (released at the end).
    CountedMap* NewConstantMap(const MSTR& name, const AColor& c) {
        auto* m = new CountedMap(c);
        m->SetName(name);
        others.emplace_back();
        others.back().ReplaceReference(0, m);
        return m;
    }

    Holder holder;
    std::deque<Holder> others; // a deque: a holder never moves
    GradientEdge* map = nullptr;
    std::unique_ptr<MaterialEditor> editor;
    HWND panel = nullptr;
    int handlesAtStart = 0;
    int objectsAtStart = 0;
};

} // namespace rollouttest
