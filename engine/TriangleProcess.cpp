// kestrum-triangle: the program in which the engine runs Triangle 1.6 (J. R.
// Shewchuk), so that nothing Triangle does can take the engine's process down
// (TriangleAdapter.h). It is started by the adapter (HelperProcess) with the
// argument --serve and one end of a socket as its standard input and output, reads
// one request (TriangleWire.h), triangulates, answers, and so on until its input
// ends. This is the only file that includes triangle.h.
//
// Containment. Triangle calls exit() on fatal errors and prints through the C
// library. The program links a copy of Debian's libtriangle.a in which those
// imports are renamed to the hooks below (cmake/Triangle.cmake):
//
//   exit           -> kestrum_triangle_exit: longjmp back to RunTriangle
//   malloc / free  -> kestrum_triangle_malloc / _free: every block is zeroed and
//                     linked into a list, so that a call that ends in a jump frees
//                     them all; a memory cap per call turns runaway refinement into
//                     Triangle's own out-of-memory exit
//   printf / puts / putchar -> the hooks append to a message buffer that goes back
//                     in the answer (it is never shown)
//
// Triangle is plain C, so the frames a jump skips hold no destructors. The hooks
// never throw and never allocate through C++. A fatal error of Triangle ends one
// request; the program goes on with the next. A crash or an endless loop ends the
// program, which the adapter notices (or ends itself) and starts again.
//
// Under AddressSanitizer and ThreadSanitizer the program leaves the fatal signals
// to the system: a fault inside Triangle is an outcome the adapter handles, not a
// finding.
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <malloc.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <vector>

#include "TriangleWire.h"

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

extern "C" const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}
extern "C" const char* __tsan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}

namespace {

// Prefix of every block handed to Triangle. Its size keeps the payload at the
// alignment malloc guarantees.
struct alignas(alignof(std::max_align_t)) BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    std::size_t size;
};
static_assert(sizeof(BlockHeader) % alignof(std::max_align_t) == 0);

// The heap stays warm between requests: Triangle frees all it holds at the end of
// every request, and by default the C library would give those pages back to the
// system (the top of the heap, and every block big enough to have its own mapping),
// so that the next request faulted every page in anew (a few milliseconds for a
// build-sized triangulation). Blocks up to kOwnMappingFrom come from the heap, and
// the heap is handed back only after a request whose peak passed kTrimAbove.
constexpr std::size_t kOwnMappingFrom = std::size_t(32) << 20;
constexpr std::size_t kTrimAbove = std::size_t(64) << 20;

struct State {
    std::jmp_buf jump;
    bool inCall = false;
    int exitStatus = 0;
    bool capRefused = false;       // an allocation of the running call hit the cap
    BlockHeader* blocks = nullptr; // live blocks of the running call, newest first
    std::size_t liveBytes = 0;
    std::size_t peakBytes = 0; // most bytes held at once during the call
    std::size_t cap = 0;       // the cap of the running call
    char message[kTriangleMessageCapacity] = {};
    std::size_t messageLength = 0;
};

State gState;

void AppendMessage(const char* text, std::size_t length) {
    State& s = gState;
    const std::size_t room = kTriangleMessageCapacity - 1 - s.messageLength;
    if (length > room) length = room;
    std::memcpy(s.message + s.messageLength, text, length);
    s.messageLength += length;
    s.message[s.messageLength] = '\0';
}

int AppendFormatted(const char* format, va_list args) {
    State& s = gState;
    const std::size_t room = kTriangleMessageCapacity - s.messageLength;
    const int written = std::vsnprintf(s.message + s.messageLength, room, format, args);
    if (written > 0)
        s.messageLength +=
            static_cast<std::size_t>(written) < room ? static_cast<std::size_t>(written) : room - 1;
    return written;
}

// Frees every block still linked: after a fatal error that is all Triangle held;
// after a good call, whatever it did not free itself (nothing, normally).
void ReleaseAllBlocks() {
    State& s = gState;
    BlockHeader* b = s.blocks;
    while (b) {
        BlockHeader* next = b->next;
        std::free(b);
        b = next;
    }
    s.blocks = nullptr;
    s.liveBytes = 0;
}

// Triangle's output arrays. holelist and regionlist are not among them: Triangle
// copies the input's pointers there.
void FreeTriangleOutput(trilib::triangulateio& io) {
    void* arrays[] = {io.pointlist,
                      io.pointattributelist,
                      io.pointmarkerlist,
                      io.trianglelist,
                      io.triangleattributelist,
                      io.neighborlist,
                      io.segmentlist,
                      io.segmentmarkerlist,
                      io.edgelist,
                      io.edgemarkerlist,
                      io.normlist};
    for (void* a : arrays)
        trilib::trifree(a);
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

bool ReadAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = read(fd, p, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = write(fd, p, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

template <class T> bool WriteArray(int fd, const T* items, std::size_t n) {
    return n == 0 || WriteAll(fd, items, n * sizeof(T));
}

// One request: Triangle on its points and segments, then the answer. False when
// the request is malformed or the answer cannot be written.
bool Serve(const std::vector<char>& request, int out) {
    TriangleRequestHead rq;
    if (request.size() < sizeof rq) return false;
    std::memcpy(&rq, request.data(), sizeof rq);
    if (rq.magic != kTriangleRequestMagic || rq.points < 0 || rq.segments < 0 ||
        rq.points > std::numeric_limits<int>::max() ||
        rq.segments > std::numeric_limits<int>::max())
        return false;
    const std::size_t np = static_cast<std::size_t>(rq.points);
    const std::size_t ns = static_cast<std::size_t>(rq.segments);
    if (request.size() != sizeof rq + 2 * np * sizeof(double) + 3 * ns * sizeof(int)) return false;
    std::vector<double> points(2 * np);
    std::vector<int> segments(2 * ns), markers(ns);
    const char* at = request.data() + sizeof rq;
    if (np) std::memcpy(points.data(), at, 2 * np * sizeof(double));
    at += 2 * np * sizeof(double);
    if (ns) std::memcpy(segments.data(), at, 2 * ns * sizeof(int));
    at += 2 * ns * sizeof(int);
    if (ns) std::memcpy(markers.data(), at, ns * sizeof(int));

    // Triangle's records, zeroed whole: null arrays, zero counts.
    trilib::triangulateio inTr;
    trilib::triangulateio outTr;
    std::memset(&inTr, 0, sizeof inTr);
    std::memset(&outTr, 0, sizeof outTr);
    inTr.numberofpoints = static_cast<int>(np);
    inTr.pointlist = np ? points.data() : nullptr;
    inTr.numberofsegments = static_cast<int>(ns);
    inTr.segmentlist = ns ? segments.data() : nullptr;
    inTr.segmentmarkerlist = ns ? markers.data() : nullptr;
    inTr.numberofcorners = 3;
    outTr.numberofcorners = 3;

    State& s = gState;
    s.messageLength = 0;
    s.message[0] = '\0';
    s.exitStatus = 0;
    s.capRefused = false;
    s.peakBytes = 0;
    s.cap = static_cast<std::size_t>(
        std::min<std::uint64_t>(rq.memoryCap, std::numeric_limits<std::size_t>::max()));
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    s.inCall = true;
    const bool ran = RunTriangle(&inTr, &outTr);
    s.inCall = false;
    clock_gettime(CLOCK_MONOTONIC, &end);

    // From here every path frees Triangle's blocks: its output arrays after a good
    // call, and then whatever is still linked (all of it after a failure).
    struct Release {
        trilib::triangulateio& io;
        bool ran;
        ~Release() {
            if (ran) FreeTriangleOutput(io);
            ReleaseAllBlocks();
            if (gState.peakBytes > kTrimAbove) malloc_trim(0);
        }
    } release{outTr, ran};

    TriangleAnswerHead head{};
    head.magic = kTriangleAnswerMagic;
    head.ran = ran ? 1 : 0;
    head.exitStatus = s.exitStatus;
    head.capRefused = s.capRefused ? 1 : 0;
    head.peakBytes = s.peakBytes;
    head.nanoseconds = static_cast<std::uint64_t>(end.tv_sec - start.tv_sec) * 1000000000u +
                       static_cast<std::uint64_t>(end.tv_nsec) -
                       static_cast<std::uint64_t>(start.tv_nsec);
    head.messageLength = s.messageLength;
    if (ran) {
        head.points = outTr.numberofpoints > 0 ? outTr.numberofpoints : 0;
        head.triangles = outTr.numberoftriangles > 0 ? outTr.numberoftriangles : 0;
        head.segments = outTr.numberofsegments > 0 ? outTr.numberofsegments : 0;
        head.missing = (head.points && !outTr.pointlist) ||
                       (head.triangles && !outTr.trianglelist) ||
                       (head.segments && !outTr.segmentlist);
        if (head.missing) head.points = head.triangles = head.segments = 0;
        head.hasMarkers = head.segments && outTr.segmentmarkerlist != nullptr;
    }
    const std::size_t op = static_cast<std::size_t>(head.points);
    const std::size_t ot = static_cast<std::size_t>(head.triangles);
    const std::size_t os = static_cast<std::size_t>(head.segments);
    const std::uint64_t length = sizeof head + head.messageLength + 2 * op * sizeof(double) +
                                 3 * ot * sizeof(int) + 2 * os * sizeof(int) +
                                 (head.hasMarkers ? os * sizeof(int) : 0) +
                                 sizeof kTriangleAnswerMagic;
    return WriteAll(out, &length, sizeof length) && WriteAll(out, &head, sizeof head) &&
           WriteArray(out, s.message, s.messageLength) &&
           WriteArray(out, outTr.pointlist, 2 * op) &&
           WriteArray(out, outTr.trianglelist, 3 * ot) &&
           WriteArray(out, outTr.segmentlist, 2 * os) &&
           (!head.hasMarkers || WriteArray(out, outTr.segmentmarkerlist, os)) &&
           WriteAll(out, &kTriangleAnswerMagic, sizeof kTriangleAnswerMagic);
}

} // namespace

KESTRUM_TRIANGLE_HOOK __attribute__((noreturn)) void kestrum_triangle_exit(int status) {
    if (!gState.inCall) std::abort(); // Triangle runs only inside RunTriangle
    gState.exitStatus = status;
    std::longjmp(gState.jump, 1);
}

KESTRUM_TRIANGLE_HOOK void* kestrum_triangle_malloc(std::size_t size) {
    State& s = gState;
    if (size > s.cap || s.liveBytes > s.cap - size) {
        s.capRefused = true;
        return nullptr;
    }
    if (size > std::numeric_limits<std::size_t>::max() - sizeof(BlockHeader)) return nullptr;
    // Zeroed: Triangle reads memory it never wrote (for a segment from a point it
    // dropped as a copy, that point's triangle, which nothing set: on a zeroed block
    // it finds none and locates the point instead, on a reused one it follows a
    // stale pointer and crashes). The adapter no longer hands it copies, and zeroed
    // blocks keep whatever else it reads unwritten the same on every run.
    auto* b = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
    if (!b) return nullptr;
    b->prev = nullptr;
    b->next = s.blocks;
    b->size = size;
    if (s.blocks) s.blocks->prev = b;
    s.blocks = b;
    s.liveBytes += size;
    if (s.liveBytes > s.peakBytes) s.peakBytes = s.liveBytes;
    return b + 1;
}

KESTRUM_TRIANGLE_HOOK void kestrum_triangle_free(void* block) {
    if (!block) return;
    State& s = gState;
    BlockHeader* b = static_cast<BlockHeader*>(block) - 1;
    if (b->prev)
        b->prev->next = b->next;
    else
        s.blocks = b->next;
    if (b->next) b->next->prev = b->prev;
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

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--serve") != 0) {
        std::fputs("kestrum-triangle: runs Triangle for Kestrum's terrain build, which starts "
                   "it; not for use by hand\n",
                   stderr);
        return 2;
    }
    // The adapter decides about interrupts; a vanished adapter ends the writes.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
#if defined(__linux__)
    // The program ends with the adapter's process even while Triangle loops and
    // reads nothing (the system sends the signal when the thread that started the
    // program ends; the adapter then starts a new one for its next call).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) return 0; // that process ended before the request was made
#endif
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingFrom));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kTrimAbove));
    std::vector<char> request;
    for (;;) {
        std::uint64_t length = 0;
        if (!ReadAll(STDIN_FILENO, &length, sizeof length)) return 0; // the adapter is done
        if (length > (std::uint64_t(1) << 40)) return 3;
        request.resize(static_cast<std::size_t>(length));
        if (!ReadAll(STDIN_FILENO, request.data(), request.size())) return 0;
        if (!Serve(request, STDOUT_FILENO)) return 3;
    }
}
