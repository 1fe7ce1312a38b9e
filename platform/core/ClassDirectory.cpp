// The class directory and the descriptors of the host's own object classes.
#include "ClassDirectory.h"

#include <algorithm>

#include "../scene/Object.h"

namespace {

class TriObjectClassDesc : public ClassDesc2 {
  public:
    void* Create(BOOL) override { return static_cast<Animatable*>(CreateNewTriObject()); }
    const MCHAR* ClassName() override { return u"Editable Mesh"; }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return triObjectClassID; }
};

class SplineShapeClassDesc : public ClassDesc2 {
  public:
    void* Create(BOOL) override { return static_cast<Animatable*>(new SplineShape); }
    const MCHAR* ClassName() override { return u"Editable Spline"; }
    SClass_ID SuperClassID() override { return SHAPE_CLASS_ID; }
    Class_ID ClassID() override { return splineShapeClassID; }
};

// Built on first use and never destroyed: directories may outlive every other
// static object of the process.
ClassDesc2* triObjectDesc() {
    static auto* cd = new TriObjectClassDesc;
    return cd;
}
ClassDesc2* splineShapeDesc() {
    static auto* cd = new SplineShapeClassDesc;
    return cd;
}

} // namespace

ClassDirectory::ClassDirectory() {
    Add(triObjectDesc());
    Add(splineShapeDesc());
}

BOOL ClassDirectory::Add(ClassDesc2* cd) {
    if (!cd || Find(cd->SuperClassID(), cd->ClassID())) return FALSE;
    classes_.push_back(cd);
    return TRUE;
}

void ClassDirectory::Remove(ClassDesc2* cd) {
    classes_.erase(std::remove(classes_.begin(), classes_.end(), cd), classes_.end());
}

ClassDesc2* ClassDirectory::Find(SClass_ID superClass, const Class_ID& classID) const {
    for (ClassDesc2* cd : classes_)
        if (cd->SuperClassID() == superClass && cd->ClassID() == classID) return cd;
    return nullptr;
}

ClassDirectory& GetClassDirectory() {
    static auto* directory = new ClassDirectory;
    return *directory;
}
