// Mutation fuzzing of the edge-gradient map's loader (chunks 0x4000 and 0x4001):
// saved maps of a few shapes, damaged by bit flips, byte overwrites with boundary
// values, insertions, deletions, truncations and rewritten chunk lengths and
// counts, are loaded one after the other. After every load the map must hold a
// sound ramp (at least one marker, positions finite in [0, 1] and increasing by
// at least 0.0001, exactly one selected, no flag but the selection, switches 0 or
// 1) with references and table in step; the run stops at the first breach.
// Meant for the AddressSanitizer build, where a read past a buffer, a leak or a
// run-away allocation also stops it. Not part of the test suite (it takes
// minutes):
//
//   build/asan/tests/kestrum_texmap_fuzz [iterations = 1000000] [seed = 1]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/base/ChunkStream.h"
#include "platform/params/ParamBlock2.h"
#include "texmap/GradientEdge.h"
#include "texmap/GradientEdgeBlock.h"
#include "texmap/GradientEdgeClassDesc.h"

namespace {

struct Holder : ReferenceMaker {
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return held; }
    void SetReference(int, RefTargetHandle t) override { held = t; }
    RefTargetHandle held = nullptr;
};

GradientEdge* NewMap(Holder& h) {
    h.DeleteAllRefs();
    auto* m =
        dynamic_cast<GradientEdge*>(static_cast<Animatable*>(GetGradientEdgeDesc()->Create(FALSE)));
    h.ReplaceReference(0, m);
    return m;
}

std::vector<std::vector<BYTE>> Seeds(Holder& h) {
    std::vector<std::vector<BYTE>> seeds;
    for (int markers : {0, 1, 4, 12}) {
        GradientEdge* m = NewMap(h);
        m->SetName(u"Seed");
        for (int k = 0; k < markers; ++k)
            m->InsertMarker(0.07f * static_cast<float>(k + 1), AColor(0.1f * k, 0.5f, 1.0f, 1.0f));
        ChunkSaveStream s;
        m->Save(&s);
        seeds.push_back(s.Data());
    }
    return seeds;
}

const BYTE kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x3F, 0xC0};

void Mutate(std::vector<BYTE>& d, std::mt19937& rng) {
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        const size_t n = d.size();
        switch (rng() % 7) {
        case 0: // flip a bit
            if (n) d[rng() % n] ^= static_cast<BYTE>(1u << (rng() % 8));
            break;
        case 1: // a boundary byte
            if (n) d[rng() % n] = kInteresting[rng() % std::size(kInteresting)];
            break;
        case 2: // insert bytes
            d.insert(d.begin() + static_cast<long>(n ? rng() % (n + 1) : 0), 1 + rng() % 9,
                     static_cast<BYTE>(rng()));
            break;
        case 3: // delete bytes
            if (n) {
                const size_t at = rng() % n, len = std::min<size_t>(1 + rng() % 16, n - at);
                d.erase(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at + len));
            }
            break;
        case 4: // truncate
            if (n) d.resize(rng() % n);
            break;
        case 5: // a 32-bit field (a chunk length or the marker count) rewritten
            if (n >= 4) {
                const ULONG values[] = {
                    0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<ULONG>(rng()), 82u, 0x4001u};
                const ULONG v = values[rng() % std::size(values)];
                std::memcpy(&d[rng() % (n - 3)], &v, 4);
            }
            break;
        default: // a float field made NaN or infinite
            if (n >= 4) {
                const float values[] = {NAN, INFINITY, -INFINITY, 1.5f, -0.5f, 0.00005f};
                const float v = values[rng() % std::size(values)];
                std::memcpy(&d[rng() % (n - 3)], &v, 4);
            }
            break;
        }
    }
}

bool Sound(GradientEdge* m, std::string& why) {
    const RampMarkers& k = m->Ramp().Markers();
    if (k.empty()) return why = "no marker", false;
    int selected = 0;
    for (size_t i = 0; i < k.size(); ++i) {
        const float p = k[i].position;
        if (!(p >= 0.0f && p <= 1.0f)) return why = "position outside [0, 1]", false;
        if (i > 0 && !(p - k[i - 1].position >= 0.0001f)) return why = "markers not merged", false;
        if (k[i].flags & ~MarkerSelected) return why = "flags beyond the selection", false;
        if (k[i].colorMapOn > 1 || k[i].transparencyMapOn > 1)
            return why = "switch not 0 or 1", false;
        selected += (k[i].flags & MarkerSelected) != 0;
    }
    if (selected != 1) return why = "not exactly one marker selected", false;
    if (m->NumRefs() != 3 + 2 * static_cast<int>(k.size()))
        return why = "references out of step", false;
    if (m->GetParamBlock(0)->Count(kEdgeMarkerMap) != 2 * static_cast<int>(k.size()))
        return why = "marker_map out of step", false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const long iterations = argc > 1 ? std::atol(argv[1]) : 1000000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1u;
    Holder holder;
    const std::vector<std::vector<BYTE>> seeds = Seeds(holder);
    std::mt19937 rng(seed);
    GradientEdge* map = NewMap(holder);
    long errors = 0, readMarkers = 0;
    for (long i = 0; i < iterations; ++i) {
        if (i % 1000 == 0) map = NewMap(holder); // fresh maps as well as reused ones
        std::vector<BYTE> data = seeds[rng() % seeds.size()];
        Mutate(data, rng);
        ChunkLoadStream in(data);
        const bool ok = map->Load(&in) == IO_OK;
        errors += !ok;
        // Loads that took markers from the chunk (any count but the default three).
        readMarkers += ok && map->Ramp().MarkerCount() != 3;
        std::string why;
        if (!Sound(map, why)) {
            std::fprintf(stderr, "iteration %ld (seed %u): %s\n", i, seed, why.c_str());
            return 1;
        }
    }
    holder.DeleteAllRefs();
    std::printf("%ld loads, %ld answered an error, %ld took markers other than the default three; "
                "every map sound\n",
                iterations, errors, readMarkers);
    return 0;
}
