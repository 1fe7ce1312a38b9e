// The five functions the module exports to the host, with C linkage; nothing else
// of the module is visible outside it (the build hides everything else).
//
//   DllMain            the entry point (DllMain.cpp)
//   LibDescription     string 1, "Kestrum"
//   LibNumberClasses   3
//   LibClassDesc(i)    0 the conform modifier's descriptor, 1 the land object's,
//                      2 the edge-gradient texture map's; null for any other index
//   LibVersion         the version word of the host release built for (HostRelease.h)
#pragma once

#include "platform/base/Win32Types.h"

class ClassDesc2;

#define KESTRUM_EXPORT extern "C" __attribute__((visibility("default")))

KESTRUM_EXPORT BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
KESTRUM_EXPORT const MCHAR* LibDescription();
KESTRUM_EXPORT int LibNumberClasses();
KESTRUM_EXPORT ClassDesc2* LibClassDesc(int i);
KESTRUM_EXPORT ULONG LibVersion();
