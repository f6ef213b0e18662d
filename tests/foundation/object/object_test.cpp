/*
 * Checks the name-based type tests and casts that the class macros provide, including a class with
 * two bases, and allocation of objects with ordinary and raised alignment. Questions are asked
 * through a root reference, so the answers must come from the object's actual class.
 */
#include "foundation/object/object.h"

#include <gtest/gtest.h>

namespace {

class VTestBase : public TZKObject {
    TZK_DECLARE_CLASS(VTestBase, TZKObject)
};

class VTestPart : public TZKObject {
    TZK_DECLARE_CLASS(VTestPart, TZKObject)
public:
    int value = 7;
};

class VTestDerived : public VTestBase, public VTestPart {
    TZK_DECLARE_CLASS2(VTestDerived, VTestBase, VTestPart)
};

}  // namespace

TEST(TZKObject, KindTestFollowsTheChain) {
    VTestDerived d;
    // Both bases bring their own root, so the conversion has to name which one it goes through.
    const TZKObject& root = static_cast<VTestBase&>(d);
    EXPECT_STREQ(root.GetClassName(), "VTestDerived");
    for (const char* name : {"VTestDerived", "VTestBase", "TZKObject", "VTestPart"})
        EXPECT_TRUE(root.IsKindOf(name)) << name;
    EXPECT_FALSE(root.IsKindOf("VTestOther"));
    EXPECT_FALSE(root.IsKindOf("vtestbase"));  // exact bytes
    EXPECT_FALSE(root.IsKindOf(nullptr));
}

TEST(TZKObject, CastToSecondBaseGivesThePart) {
    VTestDerived d;
    TZKObject* root = static_cast<VTestBase*>(&d);
    void* part = root->DynamicCast("VTestPart");
    ASSERT_NE(part, nullptr);
    // The second base lies at another address within the object, so the cast must adjust the
    // pointer; reading `value` through it confirms the result.
    EXPECT_NE(part, static_cast<void*>(root));
    EXPECT_EQ(static_cast<VTestPart*>(part)->value, 7);
    EXPECT_EQ(root->DynamicCast("VTestDerived"), static_cast<void*>(&d));
    EXPECT_EQ(root->DynamicCast("Nothing"), nullptr);
    // A null object casts to null.
    EXPECT_EQ(TZKDynamicCast<VTestBase>(nullptr, "VTestBase"), nullptr);
}

TEST(TZKObject, SameClassComparesNames) {
    VTestBase a, b;
    VTestPart c;
    EXPECT_TRUE(a.IsSameClass(&b));
    EXPECT_FALSE(a.IsSameClass(&c));
    EXPECT_FALSE(a.IsSameClass(nullptr));
}

TEST(TZKObject, LivesInTheEngineHeap) {
    auto* object = new VTestBase;
    ASSERT_NE(object, nullptr);
    delete object;
    // Alignment of 64 exceeds what plain `new` guarantees, so this takes the aligned allocation
    // path.
    struct alignas(64) VAligned : TZKObject {
        char data[8];
    };
    auto* aligned = new VAligned;
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0u);
    delete aligned;
}
