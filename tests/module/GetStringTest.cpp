// The string loader: null before the module handle is known and for a missing
// entry, one 256-unit buffer shared by every call, at most 255 units kept.
#include <gtest/gtest.h>

#include <string>

#include "module/ModuleInstance.h"
#include "platform/loader/PluginModule.h"
#include "platform/win32/user/Resources.h"

namespace {

struct StringCase {
    int id;
    const char16_t* text; // null: no entry
};

// The module's string table, with the ids around it that hold nothing.
const StringCase kTable[] = {
    {0, nullptr},    {1, u"Kestrum"},       {2, u"Standard Primitives"},
    {3, u"Kestrum"}, {4, u"Parameters"},    {5, u"Param"},
    {6, u"Splines"}, {7, u"Platforms"},     {8, u"Insert"},
    {9, u"UVWMap"},  {10, u"OrveltBorder"}, {11, nullptr},
    {199, nullptr},  {200, u"Output"},      {201, u"Coordinates"},
    {202, nullptr},  {217, u"NO"},          {222, u"Marker color"},
    {231, u"Material ID2"}, {232, nullptr}, {240, u"Width"},
    {241, u"MapCh"}, {242, u"globalangle"}, {243, nullptr},
    {-1, nullptr},
};

TEST(GetString, NullBeforeAttachThenTheModuleTableThroughOneBuffer) {
    ASSERT_EQ(GetModuleInstance(), nullptr);
    EXPECT_EQ(GetString(1), nullptr);

    std::string error;
    auto m = PluginModule::Load(KESTRUM_MODULE_FILE, error);
    ASSERT_NE(m, nullptr) << error;
    SetModuleInstance(m->Handle());
    for (const StringCase& c : kTable) {
        SCOPED_TRACE(c.id);
        const MCHAR* s = GetString(c.id);
        EXPECT_EQ(s ? MSTR(s) : MSTR(u"(null)"), c.text ? MSTR(c.text) : MSTR(u"(null)"));
    }
    // Every call hands out the same buffer and overwrites it.
    MCHAR* first = GetString(7);
    MCHAR* second = GetString(1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(MSTR(first), u"Kestrum");
    SetModuleInstance(nullptr);
}

TEST(GetString, KeepsAtMost255Units) {
    const MSTR longText(300, u'x');
    const StringResource strings[] = {{1, longText.c_str()}};
    const ModuleResources table = {
        kModuleResourcesMagic, kModuleResourcesVersion, 1033, strings, 1, nullptr, 0};
    const HINSTANCE module = reinterpret_cast<HINSTANCE>(0x7e0000000000);
    ASSERT_TRUE(RegisterModuleResources(module, &table));
    SetModuleInstance(module);
    const MCHAR* s = GetString(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(MSTR(s), MSTR(255, u'x'));
    SetModuleInstance(nullptr);
    UnregisterModuleResources(module);
}

} // namespace
