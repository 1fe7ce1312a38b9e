// The stand-in's material editor: its window, its rollout panel and the dialog of
// the material it shows.
#include "MaterialEditor.h"

#include "platform/base/CallLog.h"
#include "platform/render/MtlBase.h"
#include "platform/render/ParamDlg.h"
#include "platform/ui/RolloutPanel.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/WindowClass.h"

namespace {
constexpr const MCHAR* kClassName = u"KestrumMtlEditWindow";
}

MaterialEditor::MaterialEditor() : panel_(std::make_unique<RolloutPanel>(u"Material Editor")) {
    // The static initialiser runs once per process, so later editors reuse the registered class.
    static const ATOM registered = [] {
        WNDCLASSW wc;
        wc.lpfnWndProc = &MaterialEditor::WndProc;
        wc.lpszClassName = kClassName;
        return RegisterClassW(&wc);
    }();
    (void)registered;
    hwnd_ = CreateWindowExW(0, kClassName, u"Material Editor", WS_OVERLAPPED, 0, 0, 300, 400,
                            nullptr, nullptr, nullptr, nullptr);
    // Until this is set, WndProc finds null user data, so messages sent during window creation get
    // default handling and are not recorded.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MaterialEditor::~MaterialEditor() {
    Close();
    // Cleared before DestroyWindow so that messages sent during destruction no longer reach this
    // object.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
}

LRESULT MaterialEditor::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (auto* ed = reinterpret_cast<MaterialEditor*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
        ed->received_.push_back({msg, wParam, lParam});
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void MaterialEditor::recordChange() {
    CallLog::Record("MtlChanged", "");
}

void MaterialEditor::SetTime(TimeValue t) {
    time_ = t;
    if (dlg_) dlg_->SetTime(t);
}

void MaterialEditor::ShowMaterial(MtlBase* m) {
    // Re-targeting needs an open dialog too: after a CreateParamDlg that answered null, even a
    // material of the same class goes through Close and creation again. The old material must
    // still be alive here, as its ClassID is read.
    if (m && dlg_ && mtl_ && m->ClassID() == mtl_->ClassID()) {
        mtl_ = m;
        dlg_->SetThing(m);
        return;
    }
    Close();
    if (!m) return;
    mtl_ = m;
    dlg_ = m->CreateParamDlg(hwnd_, this);
}

void MaterialEditor::Close() {
    if (dlg_) dlg_->DeleteThis();
    dlg_ = nullptr;
    mtl_ = nullptr;
}
