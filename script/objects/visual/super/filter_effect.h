// FilterWhite, FilterLight, FilterBlack and FilterDark: the image written into the target through
// tone tables made for the degree.
#pragma once
#include <cstdint>

#include "script/objects/visual/super/effect_drawing.h"

class VQSToneFilter;

// The filter's colour tables from the effect's tone curve at the degree, its alpha table the
// identity, no flags. Other effects leave it alone.
void MakeFilterTables(VQSToneFilter* filter, std::int32_t effect, std::int32_t degree);

// The placed image, cut to the target's clip rectangle, through the filter's four tables into the
// target (no transform, no transparency). An image of another depth than the target's goes
// through a copy of the target's depth.
void DrawFilteredImage(ImageDrawContext* ctx, const VSuperDrawSource& source, const VQSToneFilter& filter);
