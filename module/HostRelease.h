// Everything that differs between the host releases the module is built for.
//
// The build selects the release with KESTRUM_HOST_RELEASE (the CMake option of the
// same name: 11000, 12000, 13000, 14000 or 15000; 15000 by default). Other files
// test the capabilities named here, never the release number.
//
//   release   plug-in interface   LibVersion word   strings to the host   display path
//   11000     25                  0x2AF81900        8-bit                 legacy drawing only
//   12000     33                  0x2EE02100        8-bit                 legacy drawing only
//   13000     35                  0x32C82300        8-bit                 legacy drawing only
//   14000     38                  0x36B02600        8-bit                 display driver too
//   (material streams) 15000     40                  0x3A982800        UTF-16 display driver too
//
// The stand-in host takes UTF-16 text from every build, so on this platform the
// builds for releases before 15000 differ in their version word and display path.
#pragma once

#include "platform/base/MaxTypes.h"

#ifndef KESTRUM_HOST_RELEASE
#define KESTRUM_HOST_RELEASE 15000
#endif

// The plug-in interface version of a host release; 0 for a release the module is
// not built for.
constexpr ULONG PluginInterfaceVersion(ULONG release) {
    switch (release) {
    case 11000:
        return 25;
    case 12000:
        return 33;
    case 13000:
        return 35;
    case 14000:
        return 38;
    case 15000:
        return 40;
    default:
        return 0;
    }
}

// The word LibVersion reports: release << 16 | interface version << 8.
constexpr ULONG VersionWord(ULONG release) {
    return (release << 16) | (PluginInterfaceVersion(release) << 8);
}

constexpr ULONG kHostRelease = KESTRUM_HOST_RELEASE;
static_assert(PluginInterfaceVersion(kHostRelease) != 0,
              "KESTRUM_HOST_RELEASE must be 11000, 12000, 13000, 14000 or 15000");
constexpr ULONG kLibVersionWord = VersionWord(kHostRelease);

// Strings passed to the host are UTF-16 (8-bit before release 15000).
#define KESTRUM_HOST_UTF16_STRINGS (KESTRUM_HOST_RELEASE >= 15000)
// The host's display-driver path (UpdateDisplay, render items) besides the legacy
// drawing calls.
#define KESTRUM_HAS_DISPLAY_DRIVER (KESTRUM_HOST_RELEASE >= 14000)
// Render items are generated from required material streams rather than from the
// update-display context.
#define KESTRUM_RENDER_ITEMS_FROM_MATERIAL_STREAMS (KESTRUM_HOST_RELEASE == 14000)
