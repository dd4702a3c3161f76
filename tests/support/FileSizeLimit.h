// A full disk without root: while a FileSizeLimit lives, the process may not write a file past
// `bytes` (RLIMIT_FSIZE), so writes beyond fail as on a full disk (EFBIG, "File too large", in
// place of ENOSPC), and the signal that would end the process is ignored meanwhile.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace fixture {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

} // namespace fixture
