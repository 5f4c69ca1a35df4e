// Numbered claims in one shared lock file: a number is a run's while it holds
// it, and no longer than the process lives (the system drops the lock however
// the process ends). Another run sees a held number as taken.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class SlotLocks {
public:
    SlotLocks() = default;
    ~SlotLocks();
    SlotLocks(const SlotLocks&) = delete;
    SlotLocks& operator=(const SlotLocks&) = delete;

    // Opens the lock file, made when missing (its bytes are never written);
    // false when it can be neither opened nor made.
    bool open(const std::string& path);
    bool is_open() const { return fd_ >= 0; }
    // Number n (1 and up) becomes this object's; false while another holds it.
    // Without an open file, or where the system keeps no such locks, every
    // claim succeeds.
    bool claim(uint32_t n);
    void release(uint32_t n);
    // The lowest number no one holds (and Usable takes, when given), claimed;
    // 0 when none could be.
    uint32_t claim_free(const std::function<bool(uint32_t)>& usable = {});
    // Releases every number.
    void close();

private:
    int fd_ = -1;
};

}  // namespace platform
