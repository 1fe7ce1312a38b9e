// The module's ramp control class as the module registers it on attach.
#include <gtest/gtest.h>

#include <string>

#include "platform/loader/PluginModule.h"
#include "platform/win32/user/Gdi.h"
#include "platform/win32/user/WindowClass.h"

namespace {

// Loads the module and reads its ramp class back by name and module handle to compare the
// settings; a class that is not found stops the test before the still zeroed structure is
// compared.
TEST(ModuleRampControlClass, IsRegisteredUnderTheModuleWithTheControlsSettings) {
    std::string error;
    auto m = PluginModule::Load(KESTRUM_MODULE_FILE, error);
    ASSERT_NE(m, nullptr) << error;
    WNDCLASSEXW wc{};
    ASSERT_TRUE(GetClassInfoExW(m->Handle(), u"CustGradientRamp", &wc));
    EXPECT_EQ(wc.style, CS_VREDRAW | CS_HREDRAW | CS_OWNDC);
    EXPECT_EQ(wc.hInstance, m->Handle());
    EXPECT_NE(wc.lpfnWndProc, nullptr);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.cbWndExtra, 0);
    // Null asks for the shared system cursor, so loading it again returns the same handle.
    EXPECT_EQ(wc.hCursor, LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(wc.hbrBackground, GetStockObject(HOLLOW_BRUSH));
    m->Unload();
}

} // namespace
