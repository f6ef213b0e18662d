// Joined member numbers of a class and its base: base-first tables keep the base's numbers and
// put the own ones after them, own-first tables the other way round; a number found by name goes
// back to the table it came from, and numbers outside both tables lead nowhere.
#include <gtest/gtest.h>

#include "script/objects/frame/member_numbering.h"

namespace {

struct RouteCase {
    const char* name;
    VQSMemberOrder order;
    std::int32_t ownCount;
    std::int32_t baseCount;
    std::int32_t number;
    VQSMemberRoute::Target target;
    std::int32_t inner;
};

// A Sprite-like class (base first, 21 base members, 75 own) and a Window-like one (own first,
// 22 own members over a 96-member base).
const RouteCase kRoutes[] = {
    {"BaseFirstBaseMember", VQSMemberOrder::kBaseFirst, 75, 21, 20, VQSMemberRoute::kBase, 20},
    {"BaseFirstFirstOwn", VQSMemberOrder::kBaseFirst, 75, 21, 21, VQSMemberRoute::kOwn, 0},
    {"BaseFirstLastOwn", VQSMemberOrder::kBaseFirst, 75, 21, 95, VQSMemberRoute::kOwn, 74},
    {"BaseFirstPastEnd", VQSMemberOrder::kBaseFirst, 75, 21, 96, VQSMemberRoute::kInvalid, 96},
    {"OwnFirstOwnMember", VQSMemberOrder::kOwnFirst, 22, 96, 21, VQSMemberRoute::kOwn, 21},
    {"OwnFirstBaseMember", VQSMemberOrder::kOwnFirst, 22, 96, 22 + 5, VQSMemberRoute::kBase, 5},
    {"OwnFirstLastBase", VQSMemberOrder::kOwnFirst, 22, 96, 117, VQSMemberRoute::kBase, 95},
    {"Negative", VQSMemberOrder::kOwnFirst, 22, 96, -1, VQSMemberRoute::kInvalid, -1},
    {"OwnOnly", VQSMemberOrder::kOwnFirst, 29, 0, 28, VQSMemberRoute::kOwn, 28},
    {"OwnOnlyPastEnd", VQSMemberOrder::kOwnFirst, 29, 0, 29, VQSMemberRoute::kInvalid, 29},
};

class MemberRoute : public testing::TestWithParam<RouteCase> {};

TEST_P(MemberRoute, LeadsToTheTableAndNumber) {
    const RouteCase& c = GetParam();
    const VQSMemberRoute route = RouteMemberNumber(c.order, c.number, c.ownCount, c.baseCount);
    EXPECT_EQ(route.target, c.target);
    EXPECT_EQ(route.number, c.inner);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemberRoute, testing::ValuesIn(kRoutes),
                         [](const testing::TestParamInfo<RouteCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(MemberNumbering, EveryJoinedNumberRoutesBackToItsMember) {
    for (const VQSMemberOrder order : {VQSMemberOrder::kBaseFirst, VQSMemberOrder::kOwnFirst}) {
        for (const bool own : {true, false}) {
            const std::int32_t count = own ? 7 : 4;
            for (std::int32_t n = 0; n < count; ++n) {
                const std::int32_t joined = JoinMemberNumber(order, own, n, 7, 4);
                const VQSMemberRoute route = RouteMemberNumber(order, joined, 7, 4);
                EXPECT_EQ(route.target, own ? VQSMemberRoute::kOwn : VQSMemberRoute::kBase);
                EXPECT_EQ(route.number, n);
            }
        }
    }
}

}  // namespace
