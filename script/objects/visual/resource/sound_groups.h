// The process-wide volume groups: four group volumes (1.0 leaves a sound's own volume as it is)
// and the pseudo-group that stands for the mixer's device volume. A Resource that plays in a
// group gets its own volume times the group's; changing a group re-applies the volume of every
// listed Resource of that group.
#pragma once
#include <cstdint>

inline constexpr std::int32_t kSoundGroupCount = 4;
// The pseudo-group of the mixer's device volume.
inline constexpr std::int32_t kMasterSoundGroup = INT32_MIN;

inline bool IsSoundGroup(std::int32_t group) {
    return group >= 0 && group < kSoundGroupCount;
}

// The group's volume; the master pseudo-group gives the mean of the device's left and right
// volume on the 0-1 scale (1.0 without a mixer); any other number 1.0.
float GetGroupVolume(std::int32_t group);
// Sets the group's volume (not clamped) and re-applies it to the group's playing Resources; the
// master pseudo-group sets the device volume (1 without a mixer, else the mixer's result). 1 for
// any other number.
std::int32_t SetGroupVolume(std::int32_t group, float volume);
// Only the group table, for those who apply it themselves: group must be 0-3.
float GetGroupTableVolume(std::int32_t group);
// Puts every group back to 1.0 (tests start from the state of a new process).
void ResetGroupVolumes();
