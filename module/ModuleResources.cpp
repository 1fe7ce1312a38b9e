// The module's resource script: its string table and dialog templates, as constant
// data in the module image. The record kModuleResources lies in the section the
// loader reads (KESTRUM_RESOURCE_SECTION), which registers it under the module
// handle; LoadStringW and the dialog manager read it from there.
//
// Dialogs are child dialogs in "MS Shell Dlg" 8 (weight 400, character set 1),
// positions and sizes in dialog units. Every control is visible (implied); custom
// buttons, custom edits, push buttons, check boxes and the Platforms, Insert and
// UVWMap lists are tab stops; static texts start a group; spinners, radio buttons,
// group boxes and the Splines list carry no further style.
#include <iterator>

#include "land/LandParamBlock.h"
#include "platform/loader/ModuleImage.h"
#include "platform/win32/user/Resources.h"

namespace {

// WS_CHILD lets a rollout live inside the window of its parent panel. DS_SETFONT announces that
// the template carries font fields, and together with DS_FIXEDSYS it forms DS_SHELLFONT, which
// lets the face name "MS Shell Dlg" map to the system's shell font. Dialog units are derived from
// that font, so changing the font rescales every position and size in the item tables. WS_VISIBLE
// is absent, so the template alone does not show the dialog.
constexpr DWORD kDialogStyle = WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;
// WS_GROUP opens a group that runs through the following rows until the next row with WS_GROUP, so
// the order of the rows matters: a label placed between two radio buttons would split them into
// separate groups. SS_LEFT wraps text that is too wide for its rectangle, and in a label one line
// high the wrapped words disappear, so a longer caption needs a wider row.
constexpr DWORD kStatic = SS_LEFT | WS_GROUP;
// Tab visits the controls in the order of their rows, not by their position on screen. In
// kItems148 it goes from 1022 to 1023 to the edit 1119 and passes over the label, the spinner and
// the list, which have no WS_TABSTOP. Moving a row therefore changes the keyboard order even when
// its coordinates stay the same.
constexpr DWORD kCustom = WS_TABSTOP; // custom buttons and custom edits
// Spinners are no tab stops; the keyboard reaches the value through the edit beside it. The
// template does not join the two: the pairing is made by id in code, as in the UVWMap spinner
// table, which names 1126 with 1125. The edit's id plus one is no general rule, for in kItems101
// spinner 302 sits beside edit 295.
constexpr DWORD kSpinner = 0;
// A press reaches the dialog procedure as WM_COMMAND with the control's id in the low word of
// wParam. Ids have to be unique only within one dialog: 253 is "Generate Surface" in dialog 125
// and "Update" in dialog 151, and each dialog's own procedure gives it its meaning.
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
// Windows checks the clicked button and clears the other automatic radio buttons of the same
// group, so the first button of each set adds WS_GROUP. In kItems101, 240 opens one group and 258
// the next. Without the flag on 258, the buttons 240, 242, 258 and 262 would form one set, and
// choosing a material comparison would clear the smoothing-group choice.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
// The automatic style flips the check mark before the parent hears of the click, so a handler
// reads the new state and must not toggle it again.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// The box only draws a frame and a caption. Neither the keyboard nor the radio buttons take it as
// a group; that is the work of WS_GROUP. What belongs inside is a matter of coordinates: "Global"
// in kItems151 spans 1 to 48 vertically, its controls lie between 9 and 44, and the list starts
// below it at 49.
constexpr DWORD kGroupBox = BS_GROUPBOX;
// Right alignment puts the end of the text next to the field it names: "C-mult:" ends at 77 + 25 =
// 102, and its edit starts at 106.
constexpr DWORD kStaticRight = SS_RIGHT | WS_GROUP;
// The height of such a row covers the closed field and the dropped list together, hence 78 and 68
// in kItems101. Cutting it down to the height of the field would leave the list no room to open.
// The text cannot be typed into, so the choice is one of the entries or none.
constexpr DWORD kDropDown = CBS_DROPDOWNLIST | WS_TABSTOP; // unsorted: index = entry order
constexpr int kNone = -1;

// clang-format off
const StringResource kStrings[] = {
    {1, u"Kestrum"},                 // LibDescription
    {2, u"Standard Primitives"},     // the texture map's category
    {3, u"Kestrum"},
    {4, u"Parameters"},              // "Parameters" rollout; the texture map's rollout
    {5, u"Param"},                   // the conform modifier's rollout
    {6, u"Splines"},                 // land object rollouts
    {7, u"Platforms"},
    {8, u"Insert"},
    {9, u"UVWMap"},
    {10, u"OrveltBorder"},           // the texture map's class name
    {kStrWidthName, u"Width"},       // display names of the global mapping parameters
    {kStrMapChName, u"MapCh"},
    {kStrGlobalAngleName, u"globalangle"},
    {200, u"Output"},                // the texture map: sub-animatable and parameter names
    {201, u"Coordinates"},
    {203, u"Distance"},
    {204, u"Angle"},
    {205, u"Selected only"},
    {206, u"Smooth group"},
    {207, u"Smooth type"},
    {208, u"Material ID"},
    {209, u"Material ID EQ"},
    {210, u"Complanar faces"},
    {211, u"Conditions"},
    {212, u"Open edges"},
    {213, u"Linear"},                // the ramp shapes, in RampShape order
    {214, u"Exponential"},
    {215, u"Gamma"},
    {216, u"Solid"},
    {217, u"NO"},
    {222, u"Marker color"},          // the slot name of sub-map 0
    {225, u"Marker map"},
    {226, u"C_mult"},
    {228, u"Material ID Range"},
    {230, u"Material ID1"},
    {231, u"Material ID2"},
};

// 124: the conform modifier's rollout.
const DialogItemResource kItems124[] = {
    {u"Static",     kNone, u"LandObject:",   5,  5, 69,  8, kStatic},
    {u"CustButton", 1016,  u"OnRunDriving",  5, 15, 98, 11, kCustom},
};

// 125: the land object's "Parameters" rollout.
const DialogItemResource kItems125[] = {
    {u"Static",         2983,  u"Version:",          6,  3, 97,  8, kStatic},
    {u"Static",         kNone, u"Iteration:",        6, 19, 32,  8, kStatic},
    {u"CustEdit",       1088,  nullptr,             54, 19, 39, 11, kCustom},
    {u"SpinnerControl", 1089,  nullptr,             94, 19,  8, 11, kSpinner},
    {u"Static",         kNone, u"Dummy Size:",       6, 37, 42,  8, kStatic},
    {u"CustEdit",       1090,  nullptr,             54, 37, 39, 11, kCustom},
    {u"SpinnerControl", 1091,  nullptr,             94, 37,  8, 11, kSpinner},
    {u"CustButton",     253,   u"Generate Surface",  6, 55, 96, 16, kCustom},
};

// 148: Splines.
const DialogItemResource kItems148[] = {
    {u"CustButton",         1022,  u"Add Object",  2,  99,  50, 13, kCustom},
    {u"CustButton",         1023,  u"Remove",     54,  99,  51, 13, kCustom},
    {u"CustEdit",           1119,  nullptr,       56, 114,  39, 11, kCustom},
    {u"Static",             kNone, u"Base ID:",    5, 116,  28,  8, kStatic},
    {u"SpinnerControl",     1120,  nullptr,       96, 114,   8, 11, kSpinner},
    {u"SplinesListBoxView", 1179,  nullptr,        2,   2, 104, 96, 0},
};

// 149: Platforms.
const DialogItemResource kItems149[] = {
    {u"CustButton",          1022,  u"Add Object",      2,  99,  50, 13, kCustom},
    {u"CustButton",          1023,  u"Remove",         54,  99,  51, 13, kCustom},
    {u"CustEdit",            1115,  nullptr,           56, 114,  39, 11, kCustom},
    {u"Static",              kNone, u"Up Slope:",       5, 116,  32,  8, kStatic},
    {u"SpinnerControl",      1116,  nullptr,           96, 114,   8, 11, kSpinner},
    {u"CustEdit",            1117,  nullptr,           56, 126,  39, 11, kCustom},
    {u"Static",              kNone, u"Down Slope:",     5, 128,  41,  8, kStatic},
    {u"SpinnerControl",      1118,  nullptr,           96, 126,   8, 11, kSpinner},
    {u"CustEdit",            1119,  nullptr,           56, 138,  39, 11, kCustom},
    {u"Static",              kNone, u"Base ID:",        5, 140,  28,  8, kStatic},
    {u"SpinnerControl",      1120,  nullptr,           96, 138,   8, 11, kSpinner},
    {u"CustEdit",            1121,  nullptr,           56, 150,  39, 11, kCustom},
    {u"Static",              kNone, u"Up Slope ID:",    5, 152,  41,  8, kStatic},
    {u"SpinnerControl",      1122,  nullptr,           96, 150,   8, 11, kSpinner},
    {u"CustEdit",            1123,  nullptr,           56, 162,  39, 11, kCustom},
    {u"Static",              kNone, u"Down Slope ID:",  5, 164,  50,  8, kStatic},
    {u"SpinnerControl",      1124,  nullptr,           96, 162,   8, 11, kSpinner},
    {u"PlatformListBoxView", 1179,  nullptr,            2,   2, 104, 96, WS_TABSTOP},
};

// 150: Insert. The three radio buttons form one group, which the first of them
// starts.
const DialogItemResource kItems150[] = {
    {u"CustButton",        1022, u"Add",            2,  99,  33, 13, kCustom},
    {u"CustButton",        1023, u"Remove",        38,  99,  33, 13, kCustom},
    {u"CustEdit",          1119, nullptr,          55, 141,  35, 11, kCustom},
    {u"SpinnerControl",    1120, nullptr,          91, 141,   8, 11, kSpinner},
    {u"InsertListBoxView", 1179, nullptr,           2,   2, 103, 96, WS_TABSTOP},
    {u"Button",            1121, u"Set ID",         2, 141,  35, 11, kRadio | WS_GROUP},
    {u"Button",            1122, u"Do not change",  2, 127,  60, 11, kRadio},
    {u"Button",            1123, u"Hole",          69, 127,  28, 11, kRadio},
    {u"Button",            1013, u"UP",            72,  99,  16, 13, kPush},
    {u"Button",            1014, u"DW",            89,  99,  16, 13, kPush},
    {u"Button",            1124, u"Split",          2, 114,  45,  8, kCheck},
};

// 151: UVWMap. Controls 1131 to 1136 in the "Global" group are the automatic
// controls of "MapCh", "Width" and "globalangle".
const DialogItemResource kItems151[] = {
    {u"CustButton",        1022,  u"Add",          2, 146,  33, 13, kCustom},
    {u"CustButton",        1023,  u"Remove",      38, 146,  33, 13, kCustom},
    {u"CustEdit",          1125,  nullptr,        60, 160,  35, 11, kCustom},
    {u"SpinnerControl",    1126,  nullptr,        96, 160,   8, 11, kSpinner},
    {u"UVWMapListBoxView", 1179,  nullptr,         2,  49, 103, 96, WS_TABSTOP},
    {u"Button",            1013,  u"UP",          72, 146,  16, 13, kPush},
    {u"Button",            1014,  u"DW",          89, 146,  16, 13, kPush},
    {u"Static",            kNone, u"Map channel",  3, 161,  45, 10, kStatic},
    {u"CustEdit",          1127,  nullptr,        60, 184,  35, 11, kCustom},
    {u"SpinnerControl",    1128,  nullptr,        96, 184,   8, 11, kSpinner},
    {u"Static",            kNone, u"Width",        3, 187,  45, 10, kStatic},
    {u"CustEdit",          1129,  nullptr,        60, 196,  35, 11, kCustom},
    {u"SpinnerControl",    1130,  nullptr,        96, 196,   8, 11, kSpinner},
    {u"Static",            kNone, u"Angle",        3, 198,  45, 10, kStatic},
    {u"Button",            253,   u"Update",       1, 208, 103, 12, kPush},
    {u"Button",            kNone, u"Global",       0,   1, 105, 47, kGroupBox},
    {u"CustEdit",          1131,  nullptr,        61,  33,  35, 11, kCustom},
    {u"SpinnerControl",    1132,  nullptr,        97,  33,   8, 11, kSpinner},
    {u"Static",            kNone, u"Map channel",  4,  35,  45, 10, kStatic},
    {u"CustEdit",          1133,  nullptr,        61,   9,  35, 11, kCustom},
    {u"SpinnerControl",    1134,  nullptr,        97,   9,   8, 11, kSpinner},
    {u"Static",            kNone, u"Width",        4,  12,  45, 10, kStatic},
    {u"CustEdit",          1135,  nullptr,        61,  21,  35, 11, kCustom},
    {u"SpinnerControl",    1136,  nullptr,        97,  21,   8, 11, kSpinner},
    {u"Static",            kNone, u"Angle",        4,  23,  45, 10, kStatic},
    {u"CustEdit",          1137,  nullptr,        60, 172,  35, 11, kCustom},
    {u"SpinnerControl",    1138,  nullptr,        96, 172,   8, 11, kSpinner},
    {u"Static",            kNone, u"Outline",      3, 174,  45, 10, kStatic},
};
// 101: the texture map's "Parameters" rollout. Each radio group starts at its first
// button. Check 251, the ramp control 259 and the selected marker's controls (300
// and 309, 284, 287, 289, 293, 248, 255, 275, 277) belong to no parameter: the
// rollout's own dialog procedure runs them. The drop-down lists are unsorted, so
// an entry's index is its ramp-shape code.
const DialogItemResource kItems101[] = {
    {u"Static",           kNone, u"Dist:",               7,   7,  17,  11, kStatic},
    {u"CustEdit",         295,   nullptr,               25,   7,  34,  10, kCustom},
    {u"SpinnerControl",   302,   nullptr,               61,   7,   7,  10, kSpinner},
    {u"Static",           kNone, u"C-mult:",            77,   7,  25,  11, kStaticRight},
    {u"CustEdit",         297,   nullptr,              106,   7,  17,  10, kCustom},
    {u"SpinnerControl",   306,   nullptr,              124,   7,   7,  10, kSpinner},
    {u"Static",           kNone, u"Pos.:",             136,   7,  17,   8, kStatic},
    {u"CustEdit",         300,   nullptr,              157,   7,  31,  10, kCustom},
    {u"SpinnerControl",   309,   nullptr,              189,   7,   7,  10, kSpinner},
    {u"Button",           251,   nullptr,              203,   7,  12,  10, kCheck},
    {u"CustGradientRamp", 259,   nullptr,                7,  24, 204,  25, 0},
    {u"Static",           kNone, u"Base:",               8,  53,  19,   8, kStatic},
    {u"ColorSwatch",      284,   u"Color",               7,  63,  32,  12, 0},
    {u"CustButton",       289,   u"None",               46,  63, 152,  12, kCustom},
    {u"Button",           248,   nullptr,              202,  64,  12,  10, kCheck},
    {u"Static",           kNone, u"Tranparent:",         7,  76,  38,   8, kStatic},
    {u"ColorSwatch",      287,   u"Color",               7,  87,  32,  12, 0},
    {u"CustButton",       293,   u"None",               46,  87, 152,  12, kCustom},
    {u"Button",           255,   nullptr,              202,  88,  12,  10, kCheck},
    {u"Static",           kNone, u"In ramp",             7, 103,  33,   9, kStatic},
    {u"ComboBox",         275,   nullptr,                7, 115,  94,  78, kDropDown},
    {u"Static",           kNone, u"Out ramp",          117, 103,  33,   9, kStatic},
    {u"ComboBox",         277,   nullptr,              117, 115,  94,  68, kDropDown},
    {u"Button",           kNone, u"Work on",             7, 134, 204, 132, kGroupBox},
    {u"Button",           246,   u"Open edges",         16, 147,  54,  10, kCheck},
    {u"Button",           238,   u"Selected edges",     16, 157,  75,  10, kCheck},
    {u"Button",           241,   u"Complanar faces, \u00B0:", 16, 167, 72, 11, kCheck},
    {u"CustEdit",         296,   nullptr,              112, 168,  35,  10, kCustom},
    {u"SpinnerControl",   304,   nullptr,              148, 168,   7,  10, kSpinner},
    {u"Button",           239,   u"Smooth group:",      16, 178,  73,  10, kCheck},
    {u"Button",           240,   u"Equals",            111, 180,  36,   9, kRadio | WS_GROUP},
    {u"Button",           242,   u"Difference",        153, 180,  48,   9, kRadio},
    {u"Button",           kNone, u"Material ID's",      12, 192, 196,  43, kGroupBox},
    {u"Button",           257,   u"On:",                16, 204,  26,  10, kCheck},
    {u"Button",           258,   u"Equals",            111, 205,  36,   9, kRadio | WS_GROUP},
    {u"Button",           262,   u"Difference",        153, 205,  48,   9, kRadio},
    {u"Button",           267,   u"Only in:",           56, 218,  39,  10, kCheck},
    {u"CustEdit",         298,   nullptr,              112, 218,  18,  10, kCustom},
    {u"SpinnerControl",   307,   nullptr,              131, 218,   7,  10, kSpinner},
    {u"CustEdit",         299,   nullptr,              154, 218,  18,  10, kCustom},
    {u"SpinnerControl",   308,   nullptr,              174, 218,   7,  10, kSpinner},
    {u"Button",           kNone, u"Conditions result",  12, 240, 196,  24, kGroupBox},
    {u"Button",           243,   u"And",                48, 250,  28,  10, kRadio | WS_GROUP},
    {u"Button",           244,   u"Or",                136, 250,  23,  10, kRadio},
};
// clang-format on

template <size_t N>
constexpr DialogResource Dialog(int id, short cx, short cy, const DialogItemResource (&items)[N]) {
    // Taking the table by reference to an array keeps its length in the type, so N is deduced and
    // the count cannot drift from the rows: kItems148 gives 6. A pointer parameter would lose it.
    // Only the address of the rows is stored, so a table passed here must live as long as the
    // module, as the namespace-scope tables do.
    return {id, cx, cy, kDialogStyle, u"MS Shell Dlg", 8, 400, 1, items, static_cast<int>(N)};
}

// The sizes are written by hand and have to enclose the lowest and rightmost controls. In dialog
// 151 the "Update" button ends at 208 + 12 = 220 within a height of 225; a row added below it
// needs a larger height here or it is cut off. The rollouts of the land object and the conform
// modifier share the width 108, and the texture map's is 219 wide. Each call must pair an id with
// its own item table, since nothing checks the match.
const DialogResource kDialogs[] = {
    Dialog(101, 219, 275, kItems101),
    Dialog(124, 108, 32, kItems124),          Dialog(kDlgParameters, 108, 76, kItems125),
    Dialog(kDlgSplines, 108, 132, kItems148), Dialog(kDlgPlatforms, 108, 198, kItems149),
    Dialog(kDlgInsert, 108, 159, kItems150),  Dialog(kDlgUvwMap, 108, 225, kItems151),
};

} // namespace

// A const object at namespace scope has internal linkage by default in C++. This declaration ahead
// of the definition gives the record external linkage, so its name can be referred to from outside
// this file.
extern const ModuleResources kModuleResources;
// Nothing in this file refers to the record, so "used" keeps the compiler from dropping it. The
// initializers are positional and must follow the member order of ModuleResources. Both counts
// come from std::size, so a new string or dialog only needs a row in its array. The record holds
// pointers to those arrays, not copies, which is why they have static lifetime.
__attribute__((section(KESTRUM_RESOURCE_SECTION), used)) const ModuleResources kModuleResources = {
    kModuleResourcesMagic,
    kModuleResourcesVersion,
    1033,
    kStrings,
    static_cast<int>(std::size(kStrings)),
    kDialogs,
    static_cast<int>(std::size(kDialogs)),
};
