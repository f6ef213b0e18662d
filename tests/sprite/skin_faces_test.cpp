// The skin answers the face lists' TrueType question from the system's fonts.
#include <gtest/gtest.h>

#include "sprite/skin/form_resource_manager.h"

TEST(SkinFaces, OnlyInstalledOutlineFamiliesAreTrueType) {
    const VFormResourceManager skin;
    // The Japanese faces that skins name stand for the installed IPA faces.
    EXPECT_TRUE(skin.IsTrueTypeFace("IPAGothic"));
    EXPECT_TRUE(skin.IsTrueTypeFace("ＭＳ ゴシック"));
    EXPECT_TRUE(skin.IsTrueTypeFace("ipapgothic"));
    // fontconfig answers every name with some face: one of another family does not count.
    EXPECT_FALSE(skin.IsTrueTypeFace("No Such Face Qurello"));
    EXPECT_FALSE(skin.IsTrueTypeFace(""));
}
