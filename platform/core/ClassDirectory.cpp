// The class directory and the descriptors of the host's own object classes.
#include "ClassDirectory.h"

#include <algorithm>

#include "../scene/DerivedObject.h"
#include "../scene/Object.h"

namespace {

class TriObjectClassDesc : public ClassDesc2 {
  public:
    // The result travels as void*, so it is converted to Animatable* first; a caller must cast it
    // back to exactly that type, not to the concrete class.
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

// The two kinds of derived object, which hold the nodes' modifier stacks.
class DerivedObjectClassDesc : public ClassDesc2 {
  public:
    // The flag picks the name, the class id and the kind of object created together. The super
    // class is the same for both kinds, so only ClassID tells them apart in a lookup.
    explicit DerivedObjectClassDesc(bool worldSpace) : worldSpace_(worldSpace) {}
    void* Create(BOOL) override { return static_cast<Animatable*>(new IDerivedObject(worldSpace_)); }
    const MCHAR* ClassName() override {
        return worldSpace_ ? u"World-Space Derived Object" : u"Derived Object";
    }
    SClass_ID SuperClassID() override { return GEN_DERIVOB_CLASS_ID; }
    Class_ID ClassID() override { return worldSpace_ ? WSMDerivObjClassID : derivObjClassID; }

  private:
    bool worldSpace_;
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
ClassDesc2* derivedObjectDesc(bool worldSpace) {
    static auto* objectSpace = new DerivedObjectClassDesc(false);
    static auto* world = new DerivedObjectClassDesc(true);
    return worldSpace ? world : objectSpace;
}

} // namespace

// The host's own classes go in first, so a descriptor added later under one of their identities is
// refused.
ClassDirectory::ClassDirectory() {
    Add(triObjectDesc());
    Add(splineShapeDesc());
    Add(derivedObjectDesc(false));
    Add(derivedObjectDesc(true));
}

// Only the pointer is stored: the descriptor stays the caller's and must live until Remove,
// because Find calls into every entry it passes.
BOOL ClassDirectory::Add(ClassDesc2* cd) {
    if (!cd || Find(cd->SuperClassID(), cd->ClassID())) return FALSE;
    classes_.push_back(cd);
    return TRUE;
}

// Matches by address, not by identity. A descriptor that Add refused therefore removes nothing
// here, and the class that holds the identity stays; HostClassEntry relies on this, since it calls
// Remove without having looked at Add's answer.
void ClassDirectory::Remove(ClassDesc2* cd) {
    classes_.erase(std::remove(classes_.begin(), classes_.end(), cd), classes_.end());
}

// Add keeps identities unique, so the first match is the only one.
ClassDesc2* ClassDirectory::Find(SClass_ID superClass, const Class_ID& classID) const {
    for (ClassDesc2* cd : classes_)
        if (cd->SuperClassID() == superClass && cd->ClassID() == classID) return cd;
    return nullptr;
}

// Never destroyed, so entries that are static objects can still remove themselves while the
// process shuts down.
ClassDirectory& GetClassDirectory() {
    static auto* directory = new ClassDirectory;
    return *directory;
}
