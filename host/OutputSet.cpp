#include "OutputSet.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "Signals.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStore = ".kestrum";
constexpr const char* kCurrent = "current";

// A name for a new set folder, unique among the folders this process and every
// other one makes (the process id tells them apart).
std::string FreshName() {
    static int counter = 0;
    return "set-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// What the link at `link` points at; empty when it is no symbolic link.
std::string LinkTarget(const fs::path& link) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(link, ec))) return "";
    const fs::path target = fs::read_symlink(link, ec);
    return ec ? "" : target.string();
}

// The link DIR/<name> of the layout.
std::string NameTarget(const std::string& name) {
    return (fs::path(kStore) / kCurrent / name).string();
}

// The temporary name Relink uses for `link`.
fs::path TemporaryLink(const fs::path& link) {
    std::string name = link.filename().string();
    name.insert(name.begin(), '.');
    name.append(".tmp-");
    name.append(std::to_string(getpid()));
    return link.parent_path() / name;
}

// Points `link` at `target` in one step: a new link renamed over the old one.
bool Relink(const fs::path& link, const std::string& target, std::string& error) {
    const fs::path tmp = TemporaryLink(link);
    std::error_code ec;
    fs::remove(tmp, ec);
    fs::create_symlink(target, tmp, ec);
    if (!ec) fs::rename(tmp, link, ec);
    if (ec) {
        error = "cannot link " + link.string() + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

bool WriteFile(const fs::path& path, const std::string& content, std::string& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    const char* p = content.data();
    std::size_t left = content.size();
    while (ok && left > 0) {
        const ssize_t put = write(fd, p, left);
        if (put < 0 && errno == EINTR) continue;
        ok = put > 0;
        if (ok) {
            p += put;
            left -= static_cast<std::size_t>(put);
        }
    }
    const int saved = errno;
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (!ok) error = "cannot write " + path.string() + ": " + std::strerror(saved);
    return ok;
}

// The files of a set folder, then the folder: in the order a cleanup removes them.
std::vector<std::string> SetPaths(const fs::path& folder) {
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        paths.push_back(e.path().string());
    paths.push_back(folder.string());
    return paths;
}

// What a signal removes while `current` is switched to the new set `target` (a
// folder of `store` that may hold `names`, each perhaps through its temporary
// name): the temporary links, and the new set before the switch or the old one
// (`old`, when there is one) after it.
CleanupPlan SwitchPlan(const fs::path& dir, const fs::path& store, const std::string& target,
                       const std::vector<std::string>& names, const std::string& old) {
    const fs::path current = store / kCurrent, folder = store / target;
    const std::string pid = std::to_string(getpid());
    CleanupPlan plan;
    plan.link = current.string();
    plan.target = target;
    plan.always.push_back(TemporaryLink(current).string());
    for (const std::string& name : names) {
        plan.always.push_back(TemporaryLink(dir / name).string());
        plan.beforeSwitch.push_back((folder / name).string());
        plan.beforeSwitch.push_back((folder / (name + ".tmp-" + pid)).string());
    }
    plan.beforeSwitch.push_back(folder.string());
    if (!old.empty()) plan.afterSwitch = SetPaths(store / old);
    return plan;
}

} // namespace

OutputSet::OutputSet(std::filesystem::path dir, std::vector<std::string> names)
    : dir_(fs::absolute(std::move(dir))), names_(std::move(names)), store_(dir_ / kStore) {}

OutputSet::~OutputSet() {
    Abandon();
}

void OutputSet::Step() {
    if (afterStep) afterStep(++step_);
}

void OutputSet::Abandon() {
    if (!fresh_.empty() && !switched_) {
        std::error_code ec;
        fs::remove_all(staging_, ec);
    }
    if (!fresh_.empty()) ClearCleanup();
    fresh_.clear();
    staging_.clear();
    switched_ = false;
}

bool OutputSet::Begin(std::string& error) {
    Abandon();
    std::error_code ec;
    const fs::path current = store_ / kCurrent;
    fs::create_directories(store_, ec);
    if (!fs::is_directory(store_)) {
        error = "cannot make the folder " + store_.string();
        return false;
    }
    live_ = LinkTarget(current);
    if (!live_.empty() && !fs::is_directory(store_ / live_)) live_.clear();

    // Leftovers of replacements that were interrupted: in the store, and the
    // temporary links of the set's names (".<name>.tmp-<pid>").
    for (const auto& e : fs::directory_iterator(store_, ec)) {
        const std::string name = e.path().filename().string();
        if (name == kCurrent || name == live_) continue;
        std::error_code rc;
        fs::remove_all(e.path(), rc);
        Step();
    }
    for (const auto& e : fs::directory_iterator(dir_, ec)) {
        const std::string name = e.path().filename().string();
        for (const std::string& n : names_)
            if (name.rfind("." + n + ".tmp-", 0) == 0 && fs::is_symlink(e.symlink_status())) {
                std::error_code rc;
                fs::remove(e.path(), rc);
            }
    }

    // Names in the way; regular files from before this layout become the live set.
    std::vector<std::string> adopt;
    for (const std::string& name : names_) {
        const fs::path at = dir_ / name;
        const fs::file_status status = fs::symlink_status(at, ec);
        if (!fs::exists(status) || LinkTarget(at) == NameTarget(name)) continue;
        if (fs::is_directory(status)) {
            error = "cannot write the outputs: " + at.string() + " is a folder";
            return false;
        }
        adopt.push_back(name);
    }
    if (!adopt.empty() && live_.empty()) {
        const std::string first = FreshName();
        const fs::path folder = store_ / first;
        RegisterCleanup(SwitchPlan(dir_, store_, first, adopt, ""));
        struct Cleared {
            ~Cleared() { ClearCleanup(); }
        } cleared;
        if (!fs::create_directory(folder, ec)) {
            error = "cannot make the folder " + folder.string();
            return false;
        }
        for (const std::string& name : adopt) {
            const fs::path from = dir_ / name, to = folder / name;
            if (link(from.c_str(), to.c_str()) != 0 && fs::is_regular_file(from, ec))
                fs::copy_file(from, to, ec);
            Step();
        }
        if (!Relink(current, first, error)) {
            fs::remove_all(folder, ec);
            return false;
        }
        live_ = first;
        Step();
    }
    for (const std::string& name : adopt) {
        if (!Relink(dir_ / name, NameTarget(name), error)) return false;
        Step();
    }

    // The new set's folder.
    fresh_ = FreshName();
    staging_ = store_ / fresh_;
    RegisterCleanup(SwitchPlan(dir_, store_, fresh_, names_, live_));
    if (!fs::create_directory(staging_, ec)) {
        error = "cannot make the folder " + staging_.string();
        Abandon();
        return false;
    }
    Step();
    return true;
}

bool OutputSet::Commit(std::string& error) {
    if (fresh_.empty()) {
        error = "no output set was begun";
        return false;
    }
    std::error_code ec;
    // The set holds the names written into its folder (files, or folders of files).
    std::vector<std::string> held;
    for (const std::string& name : names_)
        if (fs::is_regular_file(staging_ / name, ec) || fs::is_directory(staging_ / name, ec))
            held.push_back(name);
    for (const std::string& name : held) {
        if (LinkTarget(dir_ / name) == NameTarget(name)) continue;
        if (!Relink(dir_ / name, NameTarget(name), error)) {
            Abandon();
            return false;
        }
        Step();
    }

    // The switch: one rename makes the new set the live one.
    if (!Relink(store_ / kCurrent, fresh_, error)) {
        Abandon();
        return false;
    }
    switched_ = true;
    Step();

    // Links of names the new set lacks point at nothing now; the old set is garbage.
    for (const std::string& name : names_) {
        if (std::find(held.begin(), held.end(), name) != held.end()) continue;
        if (LinkTarget(dir_ / name) == NameTarget(name)) {
            fs::remove(dir_ / name, ec);
            Step();
        }
    }
    if (!live_.empty()) fs::remove_all(store_ / live_, ec);
    live_ = fresh_;
    Abandon(); // nothing left to give up: only the bookkeeping
    return true;
}

bool OutputSet::Replace(const std::vector<std::pair<std::string, std::string>>& files,
                        std::string& error) {
    if (!Begin(error)) return false;
    for (const auto& [name, content] : files) {
        if (!WriteFile(staging_ / name, content, error)) {
            Abandon();
            return false;
        }
        Step();
    }
    return Commit(error);
}
