// The library exports: description, class registration (written as data, one slot
// per line), version word.
#include "LibExports.h"

#include <iterator>

#include "HostRelease.h"
#include "ModuleInstance.h"
#include "land/KestrumClassDesc.h"
#include "land/LandObjectClassDesc.h"
#include "texmap/GradientEdgeClassDesc.h"

namespace {

constexpr int kStrLibDescription = 1; // "Kestrum"

// The class descriptors by index; an empty slot answers null, as any index
// outside the table does.
ClassDesc2* (*const kClassDescs[])() = {
    [] {
        return static_cast<ClassDesc2*>(GetKestrumDesc());
    },       // 0: conform modifier "Orvelt" (world-space modifier)
    [] {
        return static_cast<ClassDesc2*>(GetLandObjectDesc());
    },       // 1: land object "Orvelt" (geometric object)
    [] {
        return static_cast<ClassDesc2*>(GetGradientEdgeDesc());
    }, // 2: edge-gradient texture map "OrveltBorder" (texture map)
};

} // namespace

const MCHAR* LibDescription() {
    return GetString(kStrLibDescription);
}

int LibNumberClasses() {
    return static_cast<int>(std::size(kClassDescs));
}

ClassDesc2* LibClassDesc(int i) {
    if (i < 0 || i >= LibNumberClasses() || !kClassDescs[i]) return nullptr;
    return kClassDescs[i]();
}

ULONG LibVersion() {
    return kLibVersionWord;
}
