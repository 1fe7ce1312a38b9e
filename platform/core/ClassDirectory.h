// The classes the host can create by identity (super class and class id): its own
// triangle-mesh and spline-shape objects and the two derived objects that hold
// modifier stacks, and the classes of the modules it has loaded. The scene reader
// creates objects through it.
#pragma once

#include <vector>

#include "../params/ClassDesc2.h"

class ClassDirectory {
  public:
    // A directory holding the host's own classes.
    ClassDirectory();
    ClassDirectory(const ClassDirectory&) = delete;
    ClassDirectory& operator=(const ClassDirectory&) = delete;

    // FALSE, changing nothing, for null and for a class whose identity is taken.
    BOOL Add(ClassDesc2* cd);
    void Remove(ClassDesc2* cd);
    // Null when no class has that identity.
    ClassDesc2* Find(SClass_ID superClass, const Class_ID& classID) const;
    int Count() const { return static_cast<int>(classes_.size()); }
    ClassDesc2* At(int i) const { return classes_[i]; }

  private:
    std::vector<ClassDesc2*> classes_;
};

// The host's one directory.
ClassDirectory& GetClassDirectory();

// A descriptor of a host library's own class, in the host's directory for as long
// as it exists: as a module-level object of the library, while the library is
// loaded (the directory outlives it).
template <class Desc> struct HostClassEntry {
    Desc desc;
    HostClassEntry() { GetClassDirectory().Add(&desc); }
    ~HostClassEntry() { GetClassDirectory().Remove(&desc); }
    HostClassEntry(const HostClassEntry&) = delete;
    HostClassEntry& operator=(const HostClassEntry&) = delete;
};
