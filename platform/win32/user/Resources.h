// Module resources held as data: a module's string table and dialog templates,
// registered under its module handle. The loader registers a module's table when it
// loads the module and unregisters it when it unloads it; LoadStringW and dialog
// creation read from here.
//
// The tables are plain constant data inside the module's image (no code runs to
// build them), so they are complete before the module's static initialisers run.
#pragma once

#include "platform/base/MString.h"
#include "platform/base/Win32Types.h"

// One control of a dialog template. Positions and sizes are dialog units.
struct DialogItemResource {
    // A predefined class ("Button", "Static", "ComboBox", "Edit") or any registered
    // window class ("CustButton", "CustEdit", "SpinnerControl", "ColorSwatch", ...).
    const MCHAR* className;
    int id;              // -1 for none
    const MCHAR* text;   // caption; may be null
    short x, y, cx, cy;
    DWORD style;         // WS_CHILD | WS_VISIBLE is implied; e.g. BS_AUTOCHECKBOX | WS_TABSTOP
};

struct DialogResource {
    int id;
    short cx, cy;        // dialog units
    DWORD style;         // e.g. WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS
    const MCHAR* fontName;
    int fontPointSize;
    int fontWeight;
    int fontCharset;
    const DialogItemResource* items;
    int itemCount;
};

struct StringResource {
    UINT id;
    const MCHAR* text;
};

// What a module hands the loader. magic and version let the loader refuse data it
// does not understand.
constexpr DWORD kModuleResourcesMagic = 0x4B525352;   // "KRSR"
constexpr DWORD kModuleResourcesVersion = 1;

struct ModuleResources {
    DWORD magic;
    DWORD version;
    WORD languageId;   // 1033
    const StringResource* strings;
    int stringCount;
    const DialogResource* dialogs;
    int dialogCount;
};

// Registers a module's table (FALSE for a null handle, null or malformed data, or a
// handle that already has one). The data must outlive the registration.
BOOL RegisterModuleResources(HINSTANCE module, const ModuleResources* resources);
void UnregisterModuleResources(HINSTANCE module);
// Null when the module has no such dialog or string.
const DialogResource* FindDialogResource(HINSTANCE module, int dialogId);
const MCHAR* FindStringResource(HINSTANCE module, UINT id);

// Copies at most cchBufferMax - 1 units of string id and a terminator into buffer
// and answers the number copied; 0 (buffer holding an empty string when it has
// room) for a missing id, an unknown module or a buffer of no room.
int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
