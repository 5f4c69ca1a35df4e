// Test support: file operations that fail on purpose, as on a full disk or
// without write permission. Unarmed (the default) nothing fails.
//
// Counted are creating a file (also opening one for appending), writing,
// closing (any file) and renaming. Armed with n, the n-th of these from then
// on fails once; the ones before and after it go through. A failing close
// still closes the file.
// A program started with LUMA_FILE_FAULT=n:full, n:denied or n:inodes in its
// environment is armed from its start and names the (first) operation on
// stderr when it fails it.
#pragma once
#include <cstdint>

namespace platform {

enum class FileFault : uint8_t {
    DiskFull,      // error 101; a write stores only the first half of its bytes
    AccessDenied,  // error 5; a write stores nothing
    NoInodes,      // error 101 for every creation (files, directories) from the n-th on; the rest goes through
};

// n = 0 only counts.
void arm_file_fault(uint32_t n, FileFault fault);
void disarm_file_fault();
// The operations counted since arming.
uint32_t file_operations_counted();
// The armed operation has failed.
bool file_fault_hit();

}  // namespace platform
