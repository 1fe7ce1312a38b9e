// The installed display service of the built-in objects.
#include "ObjectDisplayService.h"

#include <atomic>

namespace {
std::atomic<ObjectDisplayService*> g_service{nullptr};
} // namespace

void SetObjectDisplayService(ObjectDisplayService* service) {
    g_service = service;
}

ObjectDisplayService* GetObjectDisplayService() {
    return g_service;
}
