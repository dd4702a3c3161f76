// The memory the process holds, as Linux counts it in /proc/self/status, in MiB.
#pragma once

#include <fstream>
#include <string>

namespace qelta {

// A figure of /proc/self/status ("VmRSS:", "VmHWM:", ...) in MiB; 0 when it is not there.
inline double processStatusMiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}

// Resident now.
inline double residentMiB()
{
    return processStatusMiB("VmRSS:");
}

// The peak resident memory since the process started (or since the peak was last reset).
inline double peakResidentMiB()
{
    return processStatusMiB("VmHWM:");
}

} // namespace qelta
