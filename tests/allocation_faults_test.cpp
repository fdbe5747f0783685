// Start-up with its allocations failed in turn, as trusted loaders are tried: the first, the
// second, and so on to the last the start-up makes, once with only that one failing and once with
// every one from it on. Each run must end in a normal start or a clean refusal, never a signal.
// The test program's own malloc and operator new stand in front of the sanitizers' (or the C
// library's) for every caller, the library included.
#include "sim.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

long fail_at = 0;            // the allocation that fails, counted from 1; 0: none fails
bool fail_after = false;     // every allocation after it fails too
long allocations = 0;        // asked for since the count began
constexpr int report_fd = 3; // where a started child says how many allocations it made

// Whether the allocation asked for now is one that fails; errno then says so, as it does when
// the C library's allocator fails.
bool fails_now() {
    if (fail_at == 0) {
        return false;
    }
    ++allocations;
    if (allocations == fail_at || (fail_after && allocations > fail_at)) {
        errno = ENOMEM;
        return true;
    }
    return false;
}

} // namespace

// The sanitizers' allocator where the program has one, the C library's where it has not.
extern "C" {
void* __interceptor_malloc(size_t) __attribute__((weak));
void* __interceptor_calloc(size_t, size_t) __attribute__((weak));
void* __interceptor_realloc(void*, size_t) __attribute__((weak));
void __interceptor_free(void*) __attribute__((weak));
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    if (fails_now()) {
        return nullptr;
    }
    return __interceptor_malloc != nullptr ? __interceptor_malloc(n) : __libc_malloc(n);
}
void* calloc(size_t count, size_t n) {
    if (fails_now()) {
        return nullptr;
    }
    return __interceptor_calloc != nullptr ? __interceptor_calloc(count, n)
                                           : __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) {
    if (fails_now()) {
        return nullptr;
    }
    return __interceptor_realloc != nullptr ? __interceptor_realloc(p, n) : __libc_realloc(p, n);
}
void free(void* p) {
    __interceptor_free != nullptr ? __interceptor_free(p) : __libc_free(p);
}
}

// The standard library's containers allocate through these.
void* operator new(size_t n) {
    void* p = std::malloc(n != 0 ? n : 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
void* operator new[](size_t n) {
    return operator new(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return std::malloc(n != 0 ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return std::malloc(n != 0 ? n : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace {

// How one start-up with allocation `n` failed ended.
struct outcome {
    bool signalled = false;
    int status = -1;  // the exit status, when it exited
    long made = 0;    // allocations a start that went through made
    std::string said; // what it wrote on stderr
};

// Everything a file descriptor still has to give.
std::string drain(int fd) {
    std::string all;
    char chunk[512];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) {
        all.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return all;
}

// The game's start-up in a child of its own, allocation `n` (and with `after`, every later one)
// failing.
outcome start_up_failing(long n, bool after) {
    int said[2], report[2];
    if (pipe(said) != 0 || pipe(report) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(said[0]);
        close(report[0]);
        dup2(said[1], STDERR_FILENO);
        dup2(report[1], report_fd);
        allocations = 0;
        fail_after = after;
        fail_at = n;
        sim::start_game(); // the game's init_game, once in this process
        const long made = allocations;
        fail_at = 0;
        char line[32];
        const int length = std::snprintf(line, sizeof line, "%ld", made);
        if (write(report_fd, line, static_cast<size_t>(length)) != length) {
            _exit(3);
        }
        _exit(0);
    }
    close(said[1]);
    close(report[1]);
    outcome o;
    o.said = drain(said[0]);
    const std::string made = drain(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    o.signalled = WIFSIGNALED(status);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.made = made.empty() ? 0 : std::stol(made);
    return o;
}

// The refusal a start-up ended in: its last line.
std::string refusal(const std::string& said) {
    const size_t last = said.rfind("trasa: ");
    return last == std::string::npos ? said : said.substr(last, said.find('\n', last) - last);
}

// The refusals a start-up short of memory may end in: the game's own words for it, and those of
// the steps whose failure the library reports without saying why.
bool refused_cleanly(const std::string& said) {
    for (const char* words : {"not enough memory", "cannot start the Allegro library",
                              "cannot open an 800 x 600 window"}) {
        if (refusal(said).find(words) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(allocation_faults, every_allocation_of_start_up_failed_in_turn) {
    const outcome whole = start_up_failing(1L << 40, false);
    ASSERT_EQ(whole.status, 0) << whole.said;
    std::printf("a start-up makes %ld allocations\n", whole.made);
    for (const bool after : {false, true}) {
        std::map<std::string, int> refusals;
        int started = 0;
        for (long n = 1; n <= whole.made; ++n) {
            const outcome o = start_up_failing(n, after);
            ASSERT_FALSE(o.signalled) << "allocation " << n << " failed: " << o.said;
            if (o.status == 0) {
                ++started;
                continue;
            }
            EXPECT_EQ(o.status, 1) << "allocation " << n << ": " << o.said;
            EXPECT_TRUE(refused_cleanly(o.said)) << "allocation " << n << ": " << o.said;
            ++refusals[refusal(o.said)];
        }
        std::printf("%s: %ld allocation points, %d normal starts, refusals:",
                    after ? "every allocation from the Nth on failing" : "the Nth failing alone",
                    whole.made, started);
        for (const auto& [words, count] : refusals) {
            std::printf(" %d \"%s\"", count, words.c_str());
        }
        std::printf("\n");
    }
}

} // namespace
