#include "platform/slot_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr uint32_t kMostSlots = 9999;

// A lock on byte n of the file, held by the open file (not the process), so
// that two holders in one process see each other too.
bool set_lock(int fd, uint32_t n, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(n);
    lock.l_len = 1;
#ifdef F_OFD_SETLK
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
#else
    if (fcntl(fd, F_SETLK, &lock) == 0) return true;
#endif
    return errno != EAGAIN && errno != EACCES;  // no such locks here: nobody else is seen
}

}  // namespace

SlotLocks::~SlotLocks() { close(); }

bool SlotLocks::open(const std::string& path) {
    close();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

bool SlotLocks::claim(uint32_t n) { return fd_ < 0 || set_lock(fd_, n, F_WRLCK); }

void SlotLocks::release(uint32_t n) {
    if (fd_ >= 0) set_lock(fd_, n, F_UNLCK);
}

uint32_t SlotLocks::claim_free(const std::function<bool(uint32_t)>& usable) {
    if (fd_ < 0) return 0;
    for (uint32_t n = 1; n <= kMostSlots; ++n)
        if ((!usable || usable(n)) && claim(n)) return n;
    return 0;
}

void SlotLocks::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
