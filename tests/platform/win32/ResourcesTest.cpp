// Module resource tables: registration, string loading with its bounds, dialogs.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/user/Resources.h"

namespace {

// Builds one static resource table, registers it under a made-up module handle before each test,
// and checks what string and dialog lookups answer for it. The table is linked by pointers with
// hand-written counts, so a count has to follow its array when an entry is added. The fixture
// unregisters after each test, which lets the tests share one handle although a second
// registration of it is refused.
const StringResource kStrings[] = {
    {1, u"Kestrum"},
    {7, u"Platforms"},
    {9, u"0123456789"},
};
const DialogItemResource kItems[] = {
    {u"Button", 253, u"Generate Surface", 6, 55, 96, 16, BS_PUSHBUTTON},
};
const DialogResource kDialogs[] = {
    {125, 108, 76, WS_CHILD | DS_SETFONT, u"MS Shell Dlg", 8, 400, 1, kItems, 1},
};
const ModuleResources kTable = {kModuleResourcesMagic, kModuleResourcesVersion, 1033, kStrings, 3,
                                kDialogs, 1};

HINSTANCE Handle(uintptr_t v) { return reinterpret_cast<HINSTANCE>(v); }

class ResourcesTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so no lookup runs against a module that was not
    // registered.
    void SetUp() override { ASSERT_TRUE(RegisterModuleResources(module, &kTable)); }
    void TearDown() override { UnregisterModuleResources(module); }
    HINSTANCE module = Handle(0x7f0000001000);
};

TEST_F(ResourcesTest, LoadStringCopiesWithinTheBufferAndAnswersTheLength) {
    MCHAR buf[256];
    EXPECT_EQ(LoadStringW(module, 7, buf, 256), 9);
    EXPECT_EQ(std::u16string(buf), u"Platforms");
    // A buffer of 5 units keeps 4 and the terminator.
    EXPECT_EQ(LoadStringW(module, 9, buf, 5), 4);
    EXPECT_EQ(std::u16string(buf), u"0123");
    // Missing id, unknown module, no room: 0.
    EXPECT_EQ(LoadStringW(module, 11, buf, 256), 0);
    // The failed lookup has to overwrite the "0123" left by the call before it with an empty
    // string.
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(LoadStringW(Handle(0x1234000), 7, buf, 256), 0);
    EXPECT_EQ(LoadStringW(module, 7, buf, 0), 0);
    EXPECT_EQ(LoadStringW(module, 7, nullptr, 256), 0);
}

TEST_F(ResourcesTest, DialogsAreFoundByModuleAndId) {
    const DialogResource* d = FindDialogResource(module, 125);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->itemCount, 1);
    EXPECT_EQ(d->items[0].id, 253);
    EXPECT_EQ(FindDialogResource(module, 124), nullptr);
    EXPECT_EQ(FindDialogResource(Handle(0x1234000), 125), nullptr);
}

TEST_F(ResourcesTest, RegistrationRefusesDuplicatesAndMalformedTables) {
    EXPECT_FALSE(RegisterModuleResources(module, &kTable));
    EXPECT_FALSE(RegisterModuleResources(nullptr, &kTable));
    // Each case starts from a fresh copy of the good table and spoils one field, so a refusal can
    // be put down to that field; the handle differs from the registered one, which rules out a
    // duplicate.
    ModuleResources bad = kTable;
    bad.magic = 0;
    EXPECT_FALSE(RegisterModuleResources(Handle(0x2000), &bad));
    bad = kTable;
    bad.stringCount = -1;
    EXPECT_FALSE(RegisterModuleResources(Handle(0x2000), &bad));
    bad = kTable;
    bad.strings = nullptr;
    EXPECT_FALSE(RegisterModuleResources(Handle(0x2000), &bad));
    // Registering again shows that the handle is free once more, and leaves a registration for
    // TearDown to remove.
    UnregisterModuleResources(module);
    EXPECT_EQ(FindStringResource(module, 1), nullptr);
    EXPECT_TRUE(RegisterModuleResources(module, &kTable));
}

}  // namespace
