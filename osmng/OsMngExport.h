// Visibility of the lock classes: they keep default visibility, so a module linked
// with hidden visibility (and this library whole) exports their constructors,
// destructors, virtual tables and members under their ordinary C++ names.
#pragma once

#define KESTRUM_OSMNG_EXPORT __attribute__((visibility("default")))
