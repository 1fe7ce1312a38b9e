// Reading an ELF file's section headers, program headers and dynamic symbol
// table, every offset and size checked against the file before it is used.
#include "ModuleImage.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

class FileBytes {
  public:
    bool Open(const std::string& path) {
        in_.open(path, std::ios::binary);
        if (!in_) return false;
        in_.seekg(0, std::ios::end);
        size_ = static_cast<std::uint64_t>(in_.tellg());
        return in_.good();
    }
    std::uint64_t Size() const { return size_; }
    // Reads n bytes at offset; false when they are not all inside the file.
    bool At(std::uint64_t offset, void* out, std::uint64_t n) {
        if (offset > size_ || n > size_ - offset) return false;
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
        return static_cast<std::uint64_t>(in_.gcount()) == n;
    }
    bool Block(std::uint64_t offset, std::uint64_t n, std::vector<char>& out) {
        if (offset > size_ || n > size_ - offset) return false;
        out.resize(n);
        return At(offset, out.data(), n);
    }

  private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// A zero-terminated name inside a string table, or empty when it runs off it.
std::string nameAt(const std::vector<char>& table, std::uint64_t offset) {
    if (offset >= table.size()) return std::string();
    const char* s = table.data() + offset;
    const size_t n = strnlen(s, table.size() - offset);
    return n == table.size() - offset ? std::string() : std::string(s, n);
}

} // namespace

bool ModuleImage::Read(const std::string& path, std::string& error) {
    sections_.clear();
    segments_.clear();
    exports_.clear();
    FileBytes f;
    if (!f.Open(path)) {
        error = path + ": cannot read the file";
        return false;
    }
    const std::string notElf =
        path + ": not a module (not a 64-bit little-endian ELF shared library)";
    Elf64_Ehdr eh;
    if (!f.At(0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB) {
        error = notElf;
        return false;
    }
    const std::string damaged = path + ": damaged module file (inconsistent ELF tables)";
    if (eh.e_shentsize != sizeof(Elf64_Shdr) ||
        (eh.e_phnum > 0 && eh.e_phentsize != sizeof(Elf64_Phdr))) {
        error = damaged;
        return false;
    }
    std::vector<Elf64_Shdr> sh(eh.e_shnum);
    std::vector<Elf64_Phdr> ph(eh.e_phnum);
    if (!f.At(eh.e_shoff, sh.data(), sh.size() * sizeof(Elf64_Shdr)) ||
        !f.At(eh.e_phoff, ph.data(), ph.size() * sizeof(Elf64_Phdr)) ||
        (!sh.empty() && eh.e_shstrndx >= sh.size())) {
        error = damaged;
        return false;
    }
    for (const Elf64_Phdr& p : ph)
        if (p.p_type == PT_LOAD) segments_.push_back({p.p_vaddr, p.p_memsz});
    std::vector<char> names;
    if (!sh.empty() && !f.Block(sh[eh.e_shstrndx].sh_offset, sh[eh.e_shstrndx].sh_size, names)) {
        error = damaged;
        return false;
    }
    for (const Elf64_Shdr& s : sh)
        sections_.push_back(
            {nameAt(names, s.sh_name), s.sh_addr, s.sh_size, (s.sh_flags & SHF_ALLOC) != 0});

    // The dynamic symbols and their string table (the section the symbols link to).
    for (const Elf64_Shdr& s : sh) {
        if (s.sh_type != SHT_DYNSYM) continue;
        if (s.sh_entsize != sizeof(Elf64_Sym) || s.sh_link >= sh.size()) {
            error = damaged;
            return false;
        }
        std::vector<char> strings, symbols;
        if (!f.Block(sh[s.sh_link].sh_offset, sh[s.sh_link].sh_size, strings) ||
            !f.Block(s.sh_offset, s.sh_size - s.sh_size % sizeof(Elf64_Sym), symbols)) {
            error = damaged;
            return false;
        }
        for (size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.size(); at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, symbols.data() + at, sizeof sym);
            const int bind = ELF64_ST_BIND(sym.st_info);
            const int vis = ELF64_ST_VISIBILITY(sym.st_other);
            if (sym.st_shndx == SHN_UNDEF ||
                (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) ||
                (vis != STV_DEFAULT && vis != STV_PROTECTED))
                continue;
            std::string name = nameAt(strings, sym.st_name);
            if (!name.empty()) exports_.push_back(std::move(name));
        }
    }
    std::sort(exports_.begin(), exports_.end());
    exports_.erase(std::unique(exports_.begin(), exports_.end()), exports_.end());
    return true;
}

const ImageSection* ModuleImage::FindSection(const std::string& name) const {
    for (const ImageSection& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

bool ModuleImage::InLoadedSegment(std::uint64_t address, std::uint64_t size) const {
    for (const Segment& s : segments_)
        if (address >= s.address && size <= s.size && address - s.address <= s.size - size)
            return true;
    return false;
}
