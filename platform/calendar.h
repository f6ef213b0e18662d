// A point in local time as a calendar record, in 16-bit fields.
#pragma once
#include <cstdint>

namespace platform {

struct CalendarTime {
    std::uint16_t year;
    std::uint16_t month;      // 1 to 12
    std::uint16_t dayOfWeek;  // 0 = Sunday; ignored when a record is converted back to a time
    std::uint16_t day;        // 1 to 31
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t second;
    std::uint16_t milliseconds;
};

}  // namespace platform
