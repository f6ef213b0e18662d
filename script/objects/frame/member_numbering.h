// Member numbers of a script class that extends another: the numbers of the two name tables are
// joined either base first (the base's members keep 0..base-1, the own ones follow) or own first
// (the own members keep 0..own-1, the base's follow). Lookup and call use the same rule, so a
// number found by name always reaches the handler that the name belongs to.
#pragma once
#include <cstdint>

enum class VQSMemberOrder { kBaseFirst, kOwnFirst };

// Where a joined number leads: the own table, the base's table, or nowhere.
struct VQSMemberRoute {
    enum Target { kOwn, kBase, kInvalid } target;
    std::int32_t number;  // the number inside that table
};

// The joined number of an own member (own: true) or a base member.
std::int32_t JoinMemberNumber(VQSMemberOrder order, bool own, std::int32_t number, std::int32_t ownCount,
                              std::int32_t baseCount);
// The table and number that a joined number leads to; a number outside both ranges is invalid.
VQSMemberRoute RouteMemberNumber(VQSMemberOrder order, std::int32_t number, std::int32_t ownCount,
                                 std::int32_t baseCount);
