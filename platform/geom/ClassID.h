// Class identities: a Class_ID is two 32-bit words; both take part in comparisons.
#pragma once

#include "../base/MaxTypes.h"

using SClass_ID = ULONG;

class Class_ID {
public:
    constexpr Class_ID() = default;
    constexpr Class_ID(ULONG a, ULONG b) : a_(a), b_(b) {}
    constexpr ULONG PartA() const { return a_; }
    constexpr ULONG PartB() const { return b_; }
    constexpr bool operator==(const Class_ID& o) const { return a_ == o.a_ && b_ == o.b_; }
    constexpr bool operator!=(const Class_ID& o) const { return !(*this == o); }
    constexpr bool operator<(const Class_ID& o) const {
        return a_ < o.a_ || (a_ == o.a_ && b_ < o.b_);
    }

private:
    ULONG a_ = 0xFFFFFFFF, b_ = 0xFFFFFFFF;
};

// Super class ids.
constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x10;
constexpr SClass_ID SHAPE_CLASS_ID = 0x40;
constexpr SClass_ID HELPER_CLASS_ID = 0x50;
constexpr SClass_ID OSM_CLASS_ID = 0x810;
constexpr SClass_ID WSM_CLASS_ID = 0x820;
constexpr SClass_ID TEXMAP_CLASS_ID = 0xC10;
constexpr SClass_ID REF_TARGET_CLASS_ID = 0x900;
constexpr SClass_ID PARAMETER_BLOCK2_CLASS_ID = 0x82;
constexpr SClass_ID BASENODE_CLASS_ID = 0x1;

// Built-in object classes of the stand-in (values are the stand-in's own; they are
// distinct and differ from every id of the module).
constexpr Class_ID triObjectClassID(0x0009, 0);
constexpr Class_ID polyObjectClassID(0x5D21369A, 0x61D6F3A6);
constexpr Class_ID mapObjectClassID(0x4E1D1D1F, 0x3B2B3A4E);
constexpr Class_ID splineShapeClassID(0x0000000A, 0);
constexpr Class_ID genericShapeClassID(0x0000000B, 0);
