// One process-wide log of the host calls that tests must see (notifications,
// redraws, drawing calls, posted messages). Each entry is a kind and free text.
// Thread-safe.
#pragma once

#include <string>
#include <vector>

struct LoggedCall {
    std::string kind;
    std::string text;
};

namespace CallLog {
void Record(const std::string& kind, const std::string& text = std::string());
std::vector<LoggedCall> Entries();
// Entries of one kind, in order.
std::vector<LoggedCall> Entries(const std::string& kind);
int Count(const std::string& kind);
void Clear();
// Recording is on by default; the command-line host turns it off for large builds.
void SetEnabled(bool on);
// The platform base classes of the objects a module builds at load (class
// descriptors, block descriptions, dialog procedures, creation callbacks) record
// their construction and destruction under "Lifetime" as "+Base 0x..." and
// "-Base 0x..." with the object's address, so a test can read the order in which
// a module builds and destroys them.
void RecordLifetime(const char* base, const void* object, bool constructed);
std::string AddressText(const void* object);
}  // namespace CallLog
