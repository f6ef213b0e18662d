/*
 * Reads the local time and the memory figures afresh from the system on each call and keeps
 * nothing between calls. The memory figures combine sysconf page counts, the process's
 * address-space limit and the size in /proc/self/statm, with page counts turned into bytes.
 */
#include "platform/system_status.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace platform {

CalendarTime GetLocalTime() {
    timeval now;
    gettimeofday(&now, nullptr);
    const time_t seconds = now.tv_sec;
    tm local;
    localtime_r(&seconds, &local);
    CalendarTime record;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
    record.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    record.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    record.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    record.day = static_cast<std::uint16_t>(local.tm_mday);
    record.hour = static_cast<std::uint16_t>(local.tm_hour);
    record.minute = static_cast<std::uint16_t>(local.tm_min);
    record.second = static_cast<std::uint16_t>(local.tm_sec);
    record.milliseconds = static_cast<std::uint16_t>(now.tv_usec / 1000);
    return record;
}

namespace {

// The user address space of an x86-64 process.
constexpr std::uint64_t kUserAddressSpace = std::uint64_t{1} << 47;

std::uint64_t MappedBytes() {
    unsigned long long pages = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        // The first number is the program's total size in pages. If it cannot be read, 0 makes the
        // whole address space count as available.
        if (std::fscanf(file, "%llu", &pages) != 1) pages = 0;
        std::fclose(file);
    }
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

MemoryStatus GetMemoryStatus() {
    const auto pageSize = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    MemoryStatus status{};
    status.totalPhysical = static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * pageSize;
    status.availablePhysical = static_cast<std::uint64_t>(sysconf(_SC_AVPHYS_PAGES)) * pageSize;
    status.totalVirtual = kUserAddressSpace;
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < kUserAddressSpace) {
        status.totalVirtual = limit.rlim_cur;
    }
    const std::uint64_t mapped = MappedBytes();
    // The limit can be lowered below what is already mapped; the unsigned difference would then
    // wrap to a huge number.
    status.availableVirtual = mapped < status.totalVirtual ? status.totalVirtual - mapped : 0;
    return status;
}

}  // namespace platform
