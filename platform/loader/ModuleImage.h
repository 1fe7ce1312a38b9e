// What the loader reads from a module file without running any of it: its
// sections, its loadable segments and the symbols it exports (64-bit
// little-endian ELF, the platform's shared-library format).
//
// A module keeps its resource data (one ModuleResources record, see
// platform/win32/user/Resources.h) in the section KESTRUM_RESOURCE_SECTION of its
// image; the loader finds it through the file's section headers and the load bias
// and registers it under the module handle. No export is needed for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define KESTRUM_RESOURCE_SECTION ".kestrum_resources"

struct ImageSection {
    std::string name;
    std::uint64_t address = 0; // link-time address (add the load bias once loaded)
    std::uint64_t size = 0;
    bool loaded = false; // occupies memory at run time (SHF_ALLOC)
};

class ModuleImage {
  public:
    // Reads the file's headers, section names and dynamic symbols. False, with a
    // message that names the file, for a file that cannot be read or is not a
    // 64-bit little-endian ELF file with consistent tables.
    bool Read(const std::string& path, std::string& error);

    // Null when the image has no section of that name.
    const ImageSection* FindSection(const std::string& name) const;
    // Whether [address, address + size) lies inside one loadable segment.
    bool InLoadedSegment(std::uint64_t address, std::uint64_t size) const;
    // The names of the symbols the image defines and exports to other modules
    // (global or weak binding, default or protected visibility, defined), sorted.
    const std::vector<std::string>& ExportedSymbols() const { return exports_; }

  private:
    struct Segment {
        std::uint64_t address, size;
    };
    std::vector<ImageSection> sections_;
    std::vector<Segment> segments_;
    std::vector<std::string> exports_;
};
