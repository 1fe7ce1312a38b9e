// The module's dialog templates as the dialog manager finds them under the module
// handle: sizes, font, the controls the code relies on, and the style rules.
#include <gtest/gtest.h>

#include <string>

#include "platform/loader/PluginModule.h"
#include "platform/win32/user/Resources.h"

namespace {

// Compares the dialog templates of the loaded module with two tables of expected values, one row
// per dialog and one row per control. The fixture loads the module for each test, and its handle
// together with a dialog id leads to a template, in which Item() then finds a control by id. The
// first test also walks through all items of each dialog and holds them to style rules by window
// class, so a control added to a template has to follow them and raises the expected item count.
struct DialogCase {
    int id;
    short cx, cy;
    int items;
    const char16_t* listClass; // class of control 1179, null when none
};

const DialogCase kDialogs[] = {
    {101, 219, 275, 44, nullptr},
    {124, 108, 32, 2, nullptr},
    {125, 108, 76, 8, nullptr},
    {148, 108, 132, 6, u"SplinesListBoxView"},
    {149, 108, 198, 18, u"PlatformListBoxView"},
    {150, 108, 159, 11, u"InsertListBoxView"},
    {151, 108, 225, 28, u"UVWMapListBoxView"},
};

// Returns the first item with this id in template order, or null when there is none; a later item
// with the same id is not reached. The pointer leads into the template's own array, and d must not
// be null.
const DialogItemResource* Item(const DialogResource* d, int id) {
    for (int i = 0; i < d->itemCount; ++i)
        if (d->items[i].id == id) return &d->items[i];
    return nullptr;
}

class ResourceScript : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        module = PluginModule::Load(KESTRUM_MODULE_FILE, error);
        ASSERT_NE(module, nullptr) << error;
    }
    std::unique_ptr<PluginModule> module;
};

TEST_F(ResourceScript, DialogsFollowTheirTemplatesAndStyleRules) {
    for (const DialogCase& c : kDialogs) {
        SCOPED_TRACE(c.id);
        const DialogResource* d = FindDialogResource(module->Handle(), c.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->cx, c.cx);
        EXPECT_EQ(d->cy, c.cy);
        EXPECT_EQ(d->itemCount, c.items);
        // An exact comparison: one extra bit, such as WS_VISIBLE, fails as much as a missing one.
        EXPECT_EQ(d->style, WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS);
        EXPECT_EQ(MSTR(d->fontName), u"MS Shell Dlg");
        EXPECT_EQ(d->fontPointSize, 8);
        EXPECT_EQ(d->fontWeight, 400);
        EXPECT_EQ(d->fontCharset, 1);
        if (c.listClass) {
            const DialogItemResource* list = Item(d, 1179);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(MSTR(list->className), c.listClass);
            // The list of dialog 148 is expected without a tab stop; those of 149, 150 and 151
            // have one.
            EXPECT_EQ(list->style, c.id == 148 ? 0u : static_cast<DWORD>(WS_TABSTOP));
        }
        for (int i = 0; i < d->itemCount; ++i) {
            const DialogItemResource& it = d->items[i];
            // Held as a string so that the comparisons below look at the text and not at pointers.
            const MSTR cls = it.className;
            SCOPED_TRACE(it.id);
            if (cls == u"Static") {
                // SS_LEFT is 0 and SS_RIGHT is 2, so clearing SS_RIGHT accepts both alignments:
                // 0x20002 becomes 0x20000, which is WS_GROUP alone. A centred label keeps its bit
                // 1 and fails.
                EXPECT_EQ(it.style & ~SS_RIGHT, SS_LEFT | WS_GROUP);
            }
            if (cls == u"CustButton" || cls == u"CustEdit") {
                EXPECT_EQ(it.style, static_cast<DWORD>(WS_TABSTOP));
            }
            if (cls == u"SpinnerControl") {
                EXPECT_EQ(it.style, 0u);
            }
            // Check boxes, radio buttons and group boxes are of class "Button" too, so the type
            // bits decide. BS_PUSHBUTTON is 0 and cannot be tested as a flag, hence the mask and
            // the comparison.
            if (cls == u"Button" && (it.style & BS_TYPEMASK) == BS_PUSHBUTTON) {
                EXPECT_EQ(it.style, BS_PUSHBUTTON | WS_TABSTOP);
            }
        }
    }
}

TEST_F(ResourceScript, ControlsTheCodeUses) {
    struct ControlCase {
        int dialog, id;
        const char16_t* cls;
        const char16_t* text;
        short x, y, cx, cy;
        DWORD style;
    };
    const ControlCase cases[] = {
        {125, 2983, u"Static", u"Version:", 6, 3, 97, 8, SS_LEFT | WS_GROUP},
        {125, 253, u"CustButton", u"Generate Surface", 6, 55, 96, 16, WS_TABSTOP},
        {125, 1088, u"CustEdit", nullptr, 54, 19, 39, 11, WS_TABSTOP},
        {125, 1091, u"SpinnerControl", nullptr, 94, 37, 8, 11, 0},
        {124, 1016, u"CustButton", u"OnRunDriving", 5, 15, 98, 11, WS_TABSTOP},
        // The first radio button starts their group.
        {150, 1121, u"Button", u"Set ID", 2, 141, 35, 11, BS_AUTORADIOBUTTON | WS_GROUP},
        {150, 1122, u"Button", u"Do not change", 2, 127, 60, 11, BS_AUTORADIOBUTTON},
        {150, 1123, u"Button", u"Hole", 69, 127, 28, 11, BS_AUTORADIOBUTTON},
        {150, 1124, u"Button", u"Split", 2, 114, 45, 8, BS_AUTOCHECKBOX | WS_TABSTOP},
        {151, 253, u"Button", u"Update", 1, 208, 103, 12, BS_PUSHBUTTON | WS_TABSTOP},
        {151, 1138, u"SpinnerControl", nullptr, 96, 172, 8, 11, 0},
        {148, 1022, u"CustButton", u"Add Object", 2, 99, 50, 13, WS_TABSTOP},
        {101, 259, u"CustGradientRamp", nullptr, 7, 24, 204, 25, 0},
        {101, 251, u"Button", nullptr, 203, 7, 12, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
        {101, 300, u"CustEdit", nullptr, 157, 7, 31, 10, WS_TABSTOP},
        {101, 309, u"SpinnerControl", nullptr, 189, 7, 7, 10, 0},
        {101, 284, u"ColorSwatch", u"Color", 7, 63, 32, 12, 0},
        {101, 293, u"CustButton", u"None", 46, 87, 152, 12, WS_TABSTOP},
        {101, 275, u"ComboBox", nullptr, 7, 115, 94, 78, CBS_DROPDOWNLIST | WS_TABSTOP},
        {101, 277, u"ComboBox", nullptr, 117, 115, 94, 68, CBS_DROPDOWNLIST | WS_TABSTOP},
        {101, 241, u"Button", u"Complanar faces, \u00B0:", 16, 167, 72, 11,
         BS_AUTOCHECKBOX | WS_TABSTOP},
        // Each radio group starts at its first button.
        {101, 240, u"Button", u"Equals", 111, 180, 36, 9, BS_AUTORADIOBUTTON | WS_GROUP},
        {101, 262, u"Button", u"Difference", 153, 205, 48, 9, BS_AUTORADIOBUTTON},
        {101, 243, u"Button", u"And", 48, 250, 28, 10, BS_AUTORADIOBUTTON | WS_GROUP},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.dialog) + "/" + std::to_string(c.id));
        // Control ids are unique only within a dialog: 253 is "Generate Surface" in 125 and
        // "Update" in 151, so each row needs both numbers.
        const DialogItemResource* it = Item(FindDialogResource(module->Handle(), c.dialog), c.id);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(MSTR(it->className), c.cls);
        // A null text counts as empty on both sides, and no string is built from a null pointer.
        EXPECT_EQ(it->text ? MSTR(it->text) : MSTR(), c.text ? MSTR(c.text) : MSTR());
        EXPECT_EQ(it->x, c.x);
        EXPECT_EQ(it->y, c.y);
        EXPECT_EQ(it->cx, c.cx);
        EXPECT_EQ(it->cy, c.cy);
        EXPECT_EQ(it->style, c.style);
    }
    // The "Global" group box of the UVWMap rollout.
    const DialogResource* uvw = FindDialogResource(module->Handle(), 151);
    // Found by class, style and text, not by id. The text is read only after class and style have
    // matched, so items without a text never reach the string constructor; a second "Global" box
    // would make the count 2 and fail.
    int groupBoxes = 0;
    for (int i = 0; i < uvw->itemCount; ++i)
        groupBoxes += MSTR(uvw->items[i].className) == u"Button" &&
                      uvw->items[i].style == BS_GROUPBOX && MSTR(uvw->items[i].text) == u"Global";
    EXPECT_EQ(groupBoxes, 1);
}

} // namespace
