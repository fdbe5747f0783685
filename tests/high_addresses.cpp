// Starts a Windows program with everything below 4 GB of its address space taken before its
// first allocation, as 64-bit Windows' randomised layout all but always leaves it: an address
// cut to 32 bits then points at nothing, and the program faults where the cut is made.
// usage: high_addresses PROGRAM [ARGUMENT...]; its exit status is the program's.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

constexpr uintptr_t low_limit = uintptr_t{1} << 32;
// Reservations start and end on the allocation granularity.
constexpr uintptr_t granularity = 0x10000;

// As much of [start, stop) reserved as the process lets be: a range refused whole (Wine keeps
// parts of the low region for itself, unlisted) is taken in halves, down to 64 KB.
void reserve(HANDLE process, uintptr_t start, uintptr_t stop) {
    if (VirtualAllocEx(process, reinterpret_cast<void*>(start), stop - start, MEM_RESERVE,
                       PAGE_NOACCESS) != nullptr ||
        stop - start <= granularity) {
        return;
    }
    const uintptr_t middle = start + ((stop - start) / 2 & ~(granularity - 1));
    reserve(process, start, middle);
    reserve(process, middle, stop);
}

// Every free range below 4 GB of the suspended process reserved, so that it can hand out none.
// The least address is 64 KB: an address of 0 would ask for a range anywhere.
void take_low_space(HANDLE process) {
    uintptr_t at = granularity;
    MEMORY_BASIC_INFORMATION range;
    while (at < low_limit &&
           VirtualQueryEx(process, reinterpret_cast<void*>(at), &range, sizeof range) != 0) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(range.BaseAddress);
        const uintptr_t end = base + range.RegionSize;
        if (range.State == MEM_FREE) {
            const uintptr_t start = (std::max(base, at) + granularity - 1) & ~(granularity - 1);
            const uintptr_t stop = std::min(end, low_limit) & ~(granularity - 1);
            if (start < stop) {
                reserve(process, start, stop);
            }
        }
        at = end;
    }
}

// The command line after this program's own name: the program to start and its arguments.
wchar_t* program_command_line() {
    wchar_t* p = GetCommandLineW();
    if (*p == L'"') {
        for (++p; *p != L'\0' && *p != L'"'; ++p) {
        }
        if (*p == L'"') {
            ++p;
        }
    } else {
        while (*p != L'\0' && *p != L' ' && *p != L'\t') {
            ++p;
        }
    }
    while (*p == L' ' || *p == L'\t') {
        ++p;
    }
    return p;
}

// Ctrl+C and the console's other events are the program's to answer: this one waits for it to
// end. (Ignoring them outright would be inherited, and the program would never hear them.)
BOOL WINAPI keep_waiting(DWORD) {
    return TRUE;
}

// A job that ends the program with this one, whatever ends this one: the tests stop a game by
// a signal to the process they started.
HANDLE job_ending_with_this_process() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job != nullptr &&
        !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

} // namespace

int main() {
    wchar_t* command = program_command_line();
    if (*command == L'\0') {
        std::fputs("usage: high_addresses PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    SetConsoleCtrlHandler(keep_waiting, TRUE);
    HANDLE job = job_ending_with_this_process();
    if (job == nullptr) {
        std::fprintf(stderr, "high_addresses: cannot make a job (error %lu)\n", GetLastError());
        return 2;
    }
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                        nullptr, &start, &started)) {
        std::fprintf(stderr, "high_addresses: cannot start %ls (error %lu)\n", command,
                     GetLastError());
        return 2;
    }
    if (!AssignProcessToJobObject(job, started.hProcess)) {
        std::fprintf(stderr, "high_addresses: cannot hold %ls in a job (error %lu)\n", command,
                     GetLastError());
        TerminateProcess(started.hProcess, 2);
        return 2;
    }
    take_low_space(started.hProcess);
    ResumeThread(started.hThread);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(started.hProcess, &status);
    return static_cast<int>(status);
}
