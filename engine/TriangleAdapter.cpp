// The adapter around Triangle 1.6 (J. R. Shewchuk): the only file that includes
// triangle.h. It fills Triangle's two records, runs it with its fatal errors
// contained, and copies its output into owned arrays.
//
// Containment. Triangle calls exit() on fatal errors and prints through the C
// library. The engine links a copy of Debian's libtriangle.a in which those imports
// are renamed to the hooks below (cmake/Triangle.cmake):
//
//   exit           -> kestrum_triangle_exit: longjmp back to RunTriangle
//   malloc / free  -> kestrum_triangle_malloc / _free: every block is zeroed and
//                     linked into a list, so that a call that ends in a jump frees
//                     them all
//   printf / puts / putchar -> the hooks append to a message buffer that nobody
//                     shows; the diagnostics keep it
//
// Triangle is plain C, so the frames a jump skips hold no destructors. The hooks
// never throw and never allocate through C++. All state of a call is guarded by
// one mutex: one triangulation runs at a time in the process.
#include "TriangleAdapter.h"

#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdlib.h>

// Triangle's header declares its whole internal interface too (types named
// `triangle`, `vertex`, `mesh`, ...); a namespace keeps those names out of ours.
// Debian builds the library with REAL = double, so SINGLE stays undefined. The
// header is a system header; the pragmas keep -Werror builds safe where it is not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-parameter"
namespace trilib {
#include <triangle.h>
}
#pragma GCC diagnostic pop
#undef VOID
#undef REAL
#undef INT_PTR
#undef ANSI_DECLARATORS

static_assert(sizeof(trilib::triangulateio::pointlist[0]) == sizeof(double),
              "the linked Triangle computes in double precision");

#define KESTRUM_TRIANGLE_HOOK extern "C" __attribute__((visibility("hidden")))

KESTRUM_TRIANGLE_HOOK __attribute__((noreturn)) void kestrum_triangle_exit(int status);
KESTRUM_TRIANGLE_HOOK void* kestrum_triangle_malloc(std::size_t size);
KESTRUM_TRIANGLE_HOOK void kestrum_triangle_free(void* block);
KESTRUM_TRIANGLE_HOOK int kestrum_triangle_printf_chk(int flag, const char* format, ...);
KESTRUM_TRIANGLE_HOOK int kestrum_triangle_printf(const char* format, ...);
KESTRUM_TRIANGLE_HOOK int kestrum_triangle_puts(const char* text);
KESTRUM_TRIANGLE_HOOK int kestrum_triangle_putchar(int c);

namespace {

// Prefix of every block handed to Triangle. Its size keeps the payload at the
// alignment malloc guarantees.
struct alignas(alignof(std::max_align_t)) BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    std::size_t size;
};
static_assert(sizeof(BlockHeader) % alignof(std::max_align_t) == 0);

constexpr std::size_t kMessageCapacity = 2048;

// Everything below is guarded by gLock.
struct AdapterState {
    std::jmp_buf jump;
    bool inCall = false;
    int exitStatus = 0;
    BlockHeader* blocks = nullptr;   // live blocks of the running call, newest first
    std::size_t liveBlocks = 0;
    std::size_t liveBytes = 0;
    std::size_t memoryLimit = 0;     // 0: no cap
    char message[kMessageCapacity] = {};
    std::size_t messageLength = 0;
    long calls = 0;
    long failures = 0;
    int lastExitStatus = 0;
};

std::mutex gLock;
AdapterState gState;

void AppendMessage(const char* text, std::size_t length) {
    AdapterState& s = gState;
    const std::size_t room = kMessageCapacity - 1 - s.messageLength;
    if (length > room) length = room;
    std::memcpy(s.message + s.messageLength, text, length);
    s.messageLength += length;
    s.message[s.messageLength] = '\0';
}

void SetMessage(const char* text) {
    gState.messageLength = 0;
    gState.message[0] = '\0';
    AppendMessage(text, std::strlen(text));
}

int AppendFormatted(const char* format, va_list args) {
    AdapterState& s = gState;
    const std::size_t room = kMessageCapacity - s.messageLength;
    const int written = std::vsnprintf(s.message + s.messageLength, room, format, args);
    if (written > 0)
        s.messageLength += static_cast<std::size_t>(written) < room ? static_cast<std::size_t>(written)
                                                                    : room - 1;
    return written;
}

// Frees every block still linked: after a fatal error that is all Triangle held;
// after a good call, whatever it did not free itself (nothing, normally).
void ReleaseAllBlocks() {
    AdapterState& s = gState;
    BlockHeader* b = s.blocks;
    while (b) {
        BlockHeader* next = b->next;
        std::free(b);
        b = next;
    }
    s.blocks = nullptr;
    s.liveBlocks = 0;
    s.liveBytes = 0;
}

// Triangle's output arrays, freed in this one place after a good call. holelist and
// regionlist are not among them: Triangle copies the input's pointers there.
void FreeTriangleOutput(trilib::triangulateio& io) {
    void* arrays[] = {io.pointlist,    io.pointattributelist, io.pointmarkerlist,
                      io.trianglelist, io.triangleattributelist, io.neighborlist,
                      io.segmentlist,  io.segmentmarkerlist,  io.edgelist,
                      io.edgemarkerlist, io.normlist};
    for (void* a : arrays) trilib::trifree(a);
    io.pointlist = nullptr;
    io.pointattributelist = nullptr;
    io.pointmarkerlist = nullptr;
    io.trianglelist = nullptr;
    io.triangleattributelist = nullptr;
    io.neighborlist = nullptr;
    io.segmentlist = nullptr;
    io.segmentmarkerlist = nullptr;
    io.edgelist = nullptr;
    io.edgemarkerlist = nullptr;
    io.normlist = nullptr;
}

// The only frame between the jump target and Triangle. It holds nothing that a
// jump back could skip; gState.inCall tells the exit hook that the target is set.
[[gnu::noinline]] bool RunTriangle(trilib::triangulateio* in, trilib::triangulateio* out) {
    // z  number points (and everything else) from zero
    // p  read the segments (a planar straight-line graph) and keep them as edges,
    //    splitting them into subsegments where needed: a constrained Delaunay
    //    triangulation
    // q  refine to quality triangles: no angle below 20 degrees, adding points
    // c  enclose the convex hull of all points with segments, so that the
    //    triangulation fills the hull (its edges come back with marker 1)
    // Q  quiet: no report on the console
    static char switches[] = "zpqcQ";
    if (setjmp(gState.jump) != 0) return false;
    trilib::triangulate(switches, in, out, nullptr);
    return true;
}

// Why the input cannot go to Triangle; null when it can.
const char* RefuseInput(const TriangleInput& in) {
    constexpr std::size_t kMaxInt = static_cast<std::size_t>(std::numeric_limits<int>::max());
    if (in.points.size() % 2 != 0) return "point array of odd length";
    if (in.segments.size() != 2 * in.segmentMarkers.size()) return "segment and marker arrays differ";
    if (in.points.size() / 2 > kMaxInt / 2 || in.segmentMarkers.size() > kMaxInt / 2)
        return "input too large";
    for (float c : in.points)
        if (!std::isfinite(c)) return "input point not finite";
    // Triangle's divide-and-conquer pass drops duplicate points first; with a single
    // point left it recurses without end and overflows the stack instead of
    // exiting, which nothing could catch. Three or more copies of one point are
    // therefore refused here, with the message Triangle means to give.
    if (in.points.size() >= 6) {
        bool allEqual = true;
        for (std::size_t i = 2; i < in.points.size() && allEqual; i += 2)
            allEqual = in.points[i] == in.points[0] && in.points[i + 1] == in.points[1];
        if (allEqual) return "Error:  Input vertices are all identical.";
    }
    return nullptr;
}

}  // namespace

KESTRUM_TRIANGLE_HOOK __attribute__((noreturn)) void kestrum_triangle_exit(int status) {
    if (!gState.inCall) std::abort();   // Triangle runs only inside RunTriangle
    gState.exitStatus = status;
    std::longjmp(gState.jump, 1);
}

KESTRUM_TRIANGLE_HOOK void* kestrum_triangle_malloc(std::size_t size) {
    AdapterState& s = gState;
    if (s.memoryLimit != 0 && (size > s.memoryLimit || s.liveBytes > s.memoryLimit - size)) return nullptr;
    if (size > std::numeric_limits<std::size_t>::max() - sizeof(BlockHeader)) return nullptr;
    // Zeroed: Triangle reads memory it never wrote. A segment whose first end is a
    // duplicate point (one that Triangle dropped) looks up that point's triangle,
    // which nothing set; on a zeroed block it finds none and locates the point
    // instead, on a reused one it follows a stale pointer and crashes.
    auto* b = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
    if (!b) return nullptr;
    b->prev = nullptr;
    b->next = s.blocks;
    b->size = size;
    if (s.blocks) s.blocks->prev = b;
    s.blocks = b;
    ++s.liveBlocks;
    s.liveBytes += size;
    return b + 1;
}

KESTRUM_TRIANGLE_HOOK void kestrum_triangle_free(void* block) {
    if (!block) return;
    AdapterState& s = gState;
    BlockHeader* b = static_cast<BlockHeader*>(block) - 1;
    if (b->prev) b->prev->next = b->next;
    else s.blocks = b->next;
    if (b->next) b->next->prev = b->prev;
    --s.liveBlocks;
    s.liveBytes -= b->size;
    std::free(b);
}

KESTRUM_TRIANGLE_HOOK int kestrum_triangle_printf_chk(int flag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = AppendFormatted(format, args);
    va_end(args);
    return written;
}

KESTRUM_TRIANGLE_HOOK int kestrum_triangle_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = AppendFormatted(format, args);
    va_end(args);
    return written;
}

KESTRUM_TRIANGLE_HOOK int kestrum_triangle_puts(const char* text) {
    AppendMessage(text, std::strlen(text));
    AppendMessage("\n", 1);
    return 1;
}

KESTRUM_TRIANGLE_HOOK int kestrum_triangle_putchar(int c) {
    const char ch = static_cast<char>(c);
    AppendMessage(&ch, 1);
    return static_cast<unsigned char>(ch);
}

void TriangleOutput::Clear() {
    points.clear();
    triangles.clear();
    segments.clear();
    segmentMarkers.clear();
}

bool TriangulateInserts(const TriangleInput& in, TriangleOutput& out) {
    try {
        out.Clear();
        std::lock_guard<std::mutex> lock(gLock);
        if (const char* why = RefuseInput(in)) {
            SetMessage(why);
            return false;
        }

        // Triangle's records, zeroed whole: null arrays, zero counts.
        trilib::triangulateio inTr;
        trilib::triangulateio outTr;
        std::memset(&inTr, 0, sizeof inTr);
        std::memset(&outTr, 0, sizeof outTr);

        // Widening float to double is exact: the input points come back unchanged.
        std::vector<double> pointList(in.points.begin(), in.points.end());
        std::vector<int> segmentList(in.segments);
        std::vector<int> markerList(in.segmentMarkers);
        inTr.numberofpoints = static_cast<int>(pointList.size() / 2);
        inTr.pointlist = pointList.empty() ? nullptr : pointList.data();
        inTr.numberofsegments = static_cast<int>(markerList.size());
        inTr.segmentlist = segmentList.empty() ? nullptr : segmentList.data();
        inTr.segmentmarkerlist = markerList.empty() ? nullptr : markerList.data();
        inTr.numberofcorners = 3;
        outTr.numberofcorners = 3;

        AdapterState& s = gState;
        s.messageLength = 0;
        s.message[0] = '\0';
        s.exitStatus = 0;
        s.inCall = true;
        ++s.calls;
        const bool ran = RunTriangle(&inTr, &outTr);
        s.inCall = false;

        // From here every path frees Triangle's blocks: its output arrays after a
        // good call, and then whatever is still linked (all of it after a failure).
        struct Release {
            trilib::triangulateio& io;
            bool ran;
            ~Release() {
                if (ran) FreeTriangleOutput(io);
                ReleaseAllBlocks();
            }
        } release{outTr, ran};

        if (!ran) {
            ++s.failures;
            s.lastExitStatus = s.exitStatus;
            return false;
        }

        const std::size_t np = outTr.numberofpoints > 0 ? static_cast<std::size_t>(outTr.numberofpoints) : 0;
        const std::size_t nt = outTr.numberoftriangles > 0 ? static_cast<std::size_t>(outTr.numberoftriangles) : 0;
        const std::size_t ns = outTr.numberofsegments > 0 ? static_cast<std::size_t>(outTr.numberofsegments) : 0;
        if ((np && !outTr.pointlist) || (nt && !outTr.trianglelist) || (ns && !outTr.segmentlist)) {
            SetMessage("Triangle returned no arrays");
            return false;
        }
        out.points.resize(2 * np);
        for (std::size_t i = 0; i < 2 * np; ++i) out.points[i] = static_cast<float>(outTr.pointlist[i]);
        out.triangles.assign(outTr.trianglelist, outTr.trianglelist + 3 * nt);
        out.segments.assign(outTr.segmentlist, outTr.segmentlist + 2 * ns);
        if (outTr.segmentmarkerlist) out.segmentMarkers.assign(outTr.segmentmarkerlist, outTr.segmentmarkerlist + ns);
        else out.segmentMarkers.assign(ns, 0);
        return true;
    } catch (...) {
        // Only our own copies can throw (memory); Triangle's blocks are freed above.
        out.Clear();
        return false;
    }
}

TriangleDiagnostics GetTriangleDiagnostics() {
    TriangleDiagnostics d;
    try {
        std::lock_guard<std::mutex> lock(gLock);
        d.calls = gState.calls;
        d.failures = gState.failures;
        d.lastExitStatus = gState.lastExitStatus;
        d.liveBlocks = gState.liveBlocks;
        d.lastMessage.assign(gState.message, gState.messageLength);
    } catch (...) {
    }
    return d;
}

void SetTriangleMemoryLimit(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(gLock);
    gState.memoryLimit = bytes;
}
