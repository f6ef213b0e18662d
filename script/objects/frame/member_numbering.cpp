/*
 * The two functions undo each other for numbers in range, provided that both get the same order
 * and the same counts.
 */
#include "script/objects/frame/member_numbering.h"

std::int32_t JoinMemberNumber(VQSMemberOrder order, bool own, std::int32_t number, std::int32_t ownCount,
                              std::int32_t baseCount) {
    if (order == VQSMemberOrder::kBaseFirst) return own ? baseCount + number : number;
    return own ? number : ownCount + number;
}

VQSMemberRoute RouteMemberNumber(VQSMemberOrder order, std::int32_t number, std::int32_t ownCount,
                                 std::int32_t baseCount) {
    if (number < 0 || number >= ownCount + baseCount) return {VQSMemberRoute::kInvalid, number};
    const std::int32_t firstCount = order == VQSMemberOrder::kBaseFirst ? baseCount : ownCount;
    const bool first = number < firstCount;
    // With 3 base and 2 own members, base first, number 4 is past the first 3, so it is own number
    // 4 - 3 = 1; joining gives 3 + 1 = 4 again.
    const bool own = (order == VQSMemberOrder::kOwnFirst) == first;
    return {own ? VQSMemberRoute::kOwn : VQSMemberRoute::kBase, first ? number : number - firstCount};
}
