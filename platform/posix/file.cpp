/*
 * Opens files by narrow path and reads, writes, resizes and time-stamps them through descriptors
 * used as handles. ReadFileAt and WriteFileAt take their own offset and leave the handle's
 * position alone, while the stream functions use and move it. Transfers repeat calls interrupted
 * by a signal and report failure only through a smaller count. Times cross the interface as local
 * calendar records, which two helpers convert from and to timespec.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <string>

#include "platform/path.h"

namespace platform {

namespace {

// The largest single transfer the system accepts.
constexpr std::uint32_t kMaxTransfer = 0x7FFFF000u;

int AccessMode(std::uint32_t flags) {
    const bool read = (flags & kOpenRead) != 0;
    const bool write = (flags & kOpenWrite) != 0;
    if (read && write) return O_RDWR;
    if (write) return O_WRONLY;
    if (read) return O_RDONLY;
    // Such a handle serves fstat and statx, while read, write and ftruncate fail on it.
    return O_PATH;  // neither: the handle can be asked about the file, nothing more
}

bool IsDirectoryHandle(int fd) {
    struct stat st;
    // A handle that cannot be examined counts as a directory too, so OpenFile refuses it.
    return fstat(fd, &st) != 0 || S_ISDIR(st.st_mode);
}

bool CalendarFromTime(const timespec& time, CalendarTime* record) {
    // A null record means the caller did not ask for this time, which is no failure.
    if (record == nullptr) return true;
    struct tm local;
    if (localtime_r(&time.tv_sec, &local) == nullptr) return false;
    const long year = static_cast<long>(local.tm_year) + 1900;
    // TimeFromCalendar accepts the same years, so a record filled here passes its year check on
    // the way back.
    if (year < 1601 || year > 30827) return false;
    record->year = static_cast<std::uint16_t>(year);
    record->month = static_cast<std::uint16_t>(local.tm_mon + 1);
    record->dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    record->day = static_cast<std::uint16_t>(local.tm_mday);
    record->hour = static_cast<std::uint16_t>(local.tm_hour);
    record->minute = static_cast<std::uint16_t>(local.tm_min);
    record->second = static_cast<std::uint16_t>(local.tm_sec);
    record->milliseconds = static_cast<std::uint16_t>(time.tv_nsec / 1000000);
    return true;
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A null record leaves the time alone.
bool TimeFromCalendar(const CalendarTime* record, timespec* time) {
    if (record == nullptr) {
        time->tv_sec = 0;
        // Tells futimens to leave this time as it is; tv_sec is then ignored.
        time->tv_nsec = UTIME_OMIT;
        return true;
    }
    static constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const CalendarTime& r = *record;
    // dayOfWeek is not checked or used; the date alone decides.
    if (r.year < 1601 || r.year > 30827 || r.month < 1 || r.month > 12 || r.day < 1 || r.hour > 23 ||
        r.minute > 59 || r.second > 59 || r.milliseconds > 999) {
        return false;
    }
    // mktime would quietly turn 31 April into 1 May, so the day is checked first. February has 29
    // days in 2000 and 28 in 1900.
    const int days = kDaysInMonth[r.month - 1] + (r.month == 2 && IsLeapYear(r.year) ? 1 : 0);
    if (r.day > days) return false;
    struct tm local = {};
    local.tm_year = r.year - 1900;
    local.tm_mon = r.month - 1;
    local.tm_mday = r.day;
    local.tm_hour = r.hour;
    local.tm_min = r.minute;
    local.tm_sec = r.second;
    // Lets mktime find out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    errno = 0;
    const time_t seconds = mktime(&local);
    // -1 is also the valid time one second before 1970 began in UTC, so errno, cleared beforehand,
    // tells the two apart.
    if (seconds == static_cast<time_t>(-1) && errno != 0) return false;
    time->tv_sec = seconds;
    time->tv_nsec = static_cast<long>(r.milliseconds) * 1000000L;
    return true;
}

}  // namespace

FileHandle OpenFile(const char* path, std::uint32_t flags) {
    const bool create = (flags & kOpenCreate) != 0;
    std::string disk;
    if (!ResolvePath(path, create, &disk)) return kInvalidFileHandle;
    const int access = AccessMode(flags);
    int fd;
    if (create && access == O_PATH) {
        // A handle without access still makes the file: create it, then take the bare handle.
        const int made =
            open(disk.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        if (made < 0) return kInvalidFileHandle;
        close(made);
    }
    if (access == O_PATH) {
        // O_PATH only locates the file without opening it for input or output, so a pipe cannot
        // hold it up and O_NONBLOCK is not needed.
        do fd = open(disk.c_str(), O_PATH | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
    } else {
        // Non-blocking only while opening, so that a pipe without a writer cannot hang the open.
        const int mode = access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT | O_TRUNC : 0);
        do fd = open(disk.c_str(), mode, 0666);
        while (fd < 0 && errno == EINTR);
        // Only O_NONBLOCK is cleared and the other status flags are written back, so later reads
        // and writes wait as usual.
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    if (fd < 0) return kInvalidFileHandle;
    // The system opens a directory for reading or with O_PATH without complaint, so it has to be
    // turned away here.
    if (IsDirectoryHandle(fd)) {
        close(fd);
        return kInvalidFileHandle;
    }
    return fd;
}

FileHandle DuplicateFile(FileHandle handle) {
    if (handle < 0) return kInvalidFileHandle;
    // The duplicate shares the file position with the original, so stream reads on one move the
    // other. Each must be closed on its own.
    const int fd = fcntl(handle, F_DUPFD_CLOEXEC, 0);
    return fd < 0 ? kInvalidFileHandle : fd;
}

void CloseFile(FileHandle handle) {
    if (handle >= 0) close(handle);
}

bool GetFileOffset(FileHandle handle, std::uint64_t* offset) {
    if (handle < 0) return false;
    // Fails on a handle without a position, such as a pipe.
    const off_t at = lseek(handle, 0, SEEK_CUR);
    if (at < 0) return false;
    *offset = static_cast<std::uint64_t>(at);
    return true;
}

// Returns the bytes read. A count below the one asked for means the end of the file, an error, or
// an offset past the largest the system can express; what was read before that still counts.
std::uint32_t ReadFileAt(FileHandle handle, void* buffer, std::uint32_t count, std::uint64_t offset) {
    if (handle < 0 || buffer == nullptr) return 0;
    std::uint32_t done = 0;
    // off_t is signed, so the loop ends before an offset above LLONG_MAX would turn negative in
    // the cast.
    while (done < count && offset + done <= static_cast<std::uint64_t>(LLONG_MAX)) {
        // A count of 0x80000000 goes as 0x7FFFF000 bytes and then 0x1000.
        const std::uint32_t step = count - done < kMaxTransfer ? count - done : kMaxTransfer;
        const ssize_t n =
            pread(handle, static_cast<char*>(buffer) + done, step, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::uint32_t>(n);
    }
    return done;
}

std::uint32_t WriteFileAt(FileHandle handle, const void* buffer, std::uint32_t count, std::uint64_t offset) {
    if (handle < 0 || buffer == nullptr) return 0;
    std::uint32_t done = 0;
    while (done < count && offset + done <= static_cast<std::uint64_t>(LLONG_MAX)) {
        const std::uint32_t step = count - done < kMaxTransfer ? count - done : kMaxTransfer;
        const ssize_t n =
            pwrite(handle, static_cast<const char*>(buffer) + done, step, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Stopping on 0 as well as on an error keeps a write that makes no progress from looping
        // forever.
        if (n <= 0) break;
        done += static_cast<std::uint32_t>(n);
    }
    return done;
}

std::uint32_t ReadFileStream(FileHandle handle, void* buffer, std::uint32_t count) {
    if (handle < 0 || buffer == nullptr) return 0;
    ssize_t n;
    // Reads once only, so a pipe gives what it has instead of waiting for the full count. A short
    // count is therefore not yet the end; 0 is the end, an error or a count of 0.
    do n = read(handle, buffer, count < kMaxTransfer ? count : kMaxTransfer);
    while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

std::uint32_t WriteFileStream(FileHandle handle, const void* buffer, std::uint32_t count) {
    if (handle < 0 || buffer == nullptr) return 0;
    std::uint32_t done = 0;
    // Unlike the stream read, this goes on until everything is written, since a pipe may take only
    // part at a time.
    while (done < count) {
        const std::uint32_t step = count - done < kMaxTransfer ? count - done : kMaxTransfer;
        const ssize_t n = write(handle, static_cast<const char*>(buffer) + done, step);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::uint32_t>(n);
    }
    return done;
}

bool GetFileSize(FileHandle handle, std::uint64_t* size) {
    struct stat st;
    if (handle < 0 || fstat(handle, &st) != 0) return false;
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool SetFileSize(FileHandle handle, std::uint64_t size) {
    if (handle < 0 || size > static_cast<std::uint64_t>(LLONG_MAX)) return false;
    int result;
    // Growing the file fills the new part with zeros; the handle's position stays where it is.
    do result = ftruncate(handle, static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool GetFileTimes(FileHandle handle, CalendarTime* creation, CalendarTime* lastAccess,
                  CalendarTime* lastWrite) {
    struct statx sx;
    // The empty path with AT_EMPTY_PATH asks about the handle itself, which also works for one
    // opened without access.
    if (handle < 0 || statx(handle, "", AT_EMPTY_PATH, STATX_ATIME | STATX_MTIME | STATX_BTIME, &sx) != 0) {
        return false;
    }
    auto toTimespec = [](const statx_timestamp& t) {
        timespec ts;
        ts.tv_sec = static_cast<time_t>(t.tv_sec);
        ts.tv_nsec = static_cast<long>(t.tv_nsec);
        return ts;
    };
    const timespec written = toTimespec(sx.stx_mtime);
    // Not every file system records a creation time; the time of the last write then stands in for
    // it.
    const timespec born = (sx.stx_mask & STATX_BTIME) != 0 ? toTimespec(sx.stx_btime) : written;
    // The first failing conversion ends the chain, so records before it may already be filled when
    // this returns false.
    return CalendarFromTime(born, creation) && CalendarFromTime(toTimespec(sx.stx_atime), lastAccess) &&
           CalendarFromTime(written, lastWrite);
}

bool SetFileTimes(FileHandle handle, const CalendarTime* creation, const CalendarTime* lastAccess,
                  const CalendarTime* lastWrite) {
    timespec times[2];
    timespec born;
    // All three records are checked before anything is set, so an invalid one leaves the file's
    // times unchanged.
    if (handle < 0 || !TimeFromCalendar(creation, &born) || !TimeFromCalendar(lastAccess, &times[0]) ||
        !TimeFromCalendar(lastWrite, &times[1])) {
        return false;
    }
    if (lastAccess != nullptr || lastWrite != nullptr) {
        // The order is fixed by futimens: access time first, then write time. A null one of the
        // two carries UTIME_OMIT.
        if (futimens(handle, times) != 0) return false;
    }
    // futimens has no place for a creation time, so asking for one returns false even though the
    // other two have been set.
    return creation == nullptr;
}

}  // namespace platform
