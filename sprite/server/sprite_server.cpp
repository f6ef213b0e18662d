/*
 * Keeps child sprites in a list sorted by priority and shows them either through its own image,
 * repainting only dirty rectangles, or straight into the caller's context in dynamic mode. Changes
 * arrive at Invalidate, which records the area and reports it to the owner; Draw later runs
 * Refresh, which repaints the recorded rectangles through RedrawRect. The list runs from front to
 * back with low priorities first, so painting goes from its end to its start. Lookup relies on
 * that order and on each child's stored priority matching its entry.
 */
#include "sprite/server/sprite_server.h"

#include <algorithm>
#include <cassert>

#include "graphics/draw/shapes.h"
#include "render3d/renderer/render_context_create.h"

namespace {

// Equal rectangles contain each other, so a repeated report of one area is recognised as nothing
// new.
bool Contains(const ImageRect& outer, const ImageRect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Gives the bounding box, which can take in area that neither rectangle covered.
void Grow(ImageRect* box, const ImageRect& r) {
    box->left = std::min(box->left, r.left);
    box->top = std::min(box->top, r.top);
    box->right = std::max(box->right, r.right);
    box->bottom = std::max(box->bottom, r.bottom);
}

}  // namespace

// The context is released through its own operation table instead of delete.
void VRenderContextDeleter::operator()(VRenderContext* context) const {
    context->operations.destroy(context);
}

VSpriteServer::~VSpriteServer() {
    // The context goes first because RedrawRect may have pointed it at the image and the depth
    // buffer freed below.
    m_renderContext.reset();
    DeleteAllSprites();
    m_zBuffer.DeleteImage();
    // A borrowed image belongs to someone else and is left alone.
    if (GetImage() != nullptr && GetOwnership() != kVZRImageBorrowed) VSpriteServer::DeleteImage();
}

VSprite* VSpriteServer::GetSpriteAt(std::int32_t index) const {
    if (index < 0 || index >= GetSpriteCount()) return nullptr;
    return m_children[static_cast<std::size_t>(index)].sprite.get();
}

std::int32_t VSpriteServer::FindSpriteIndex(const VSprite* sprite) const {
    if (sprite == nullptr) return -1;
    // The search goes by the sprite's own priority, so that number may change only together with
    // its entry, as SetChildPriority does it.
    const std::int32_t priority = sprite->GetPriority();
    std::int32_t low = 0, high = GetSpriteCount() - 1, hit = -1;
    while (low <= high) {
        const std::int32_t middle = (low + high) / 2;
        const std::int32_t p = m_children[static_cast<std::size_t>(middle)].priority;
        if (priority < p) {
            high = middle - 1;
        } else if (priority > p) {
            low = middle + 1;
        } else {
            hit = middle;
            break;
        }
    }
    if (hit < 0) return -1;
    // The binary search may land anywhere in a run of equal priorities, so both directions are
    // scanned. Among 5, 10, 10, 10, 20 a search for 10 hits index 2, then tries 2 and 1, then 3.
    for (std::int32_t i = hit; i >= 0 && m_children[static_cast<std::size_t>(i)].priority == priority; --i)
        if (m_children[static_cast<std::size_t>(i)].sprite.get() == sprite) return i;
    for (std::int32_t i = hit + 1;
         i < GetSpriteCount() && m_children[static_cast<std::size_t>(i)].priority == priority; ++i)
        if (m_children[static_cast<std::size_t>(i)].sprite.get() == sprite) return i;
    return -1;
}

std::int32_t VSpriteServer::FindInsertIndex(std::int32_t priority) const {
    std::int32_t low = 0, high = GetSpriteCount() - 1;
    while (low <= high) {
        const std::int32_t middle = (low + high) / 2;
        const std::int32_t p = m_children[static_cast<std::size_t>(middle)].priority;
        if (priority < p) {
            high = middle - 1;
        } else if (priority > p) {
            low = middle + 1;
        } else {
            // A new child lands wherever the search meets an equal priority, so equals are not
            // kept in order of insertion: 10 added to 5, 10, 10, 10, 20 goes to index 2.
            return middle;
        }
    }
    // Without an equal entry, low ends at the first larger priority: 15 added to 5, 10, 10, 10, 20
    // goes to index 4.
    return low;
}

void VSpriteServer::AddSprite(std::int32_t priority, VSprite* sprite) {
    if (sprite == nullptr || sprite == this) return;
    // Adding a child a second time only changes its priority, as a second entry would own and
    // delete it twice.
    if (FindSpriteIndex(sprite) >= 0) {
        SetChildPriority(sprite, priority);
        return;
    }
    assert(sprite->GetOwner() == nullptr);
    const std::int32_t index = FindInsertIndex(priority);
    // From here the list owns the sprite and deletes it unless it is detached first.
    m_children.insert(m_children.begin() + index, Entry{priority, std::unique_ptr<VSprite>(sprite)});
    sprite->SetOwner(this);
    sprite->StorePriority(priority);
    ImageRect rect;
    sprite->GetRect(&rect);
    Invalidate(&rect);
}

std::int32_t VSpriteServer::DetachSprite(VSprite* sprite) {
    const std::int32_t index = FindSpriteIndex(sprite);
    if (index < 0) return 1;
    // Has to happen while the owner is still set, so that the area being vacated can be reported.
    sprite->Invalidate(nullptr);
    sprite->SetOwner(nullptr);
    // The caller has the sprite back.
    [[maybe_unused]] VSprite* released = m_children[static_cast<std::size_t>(index)].sprite.release();
    // Comes after the release, since erasing an entry that still owned the sprite would delete it.
    m_children.erase(m_children.begin() + index);
    return 0;
}

// Hands the children back undeleted and, unlike DetachSprite, without reporting their areas.
void VSpriteServer::DetachAllSprites() {
    for (Entry& entry : m_children) {
        entry.sprite->SetOwner(nullptr);
        [[maybe_unused]] VSprite* released = entry.sprite.release();
    }
    m_children.clear();
}

std::int32_t VSpriteServer::DeleteSprite(VSprite* sprite) {
    // A sprite that is not a child is refused here and not deleted.
    if (DetachSprite(sprite) != 0) return 1;
    delete sprite;
    return 0;
}

void VSpriteServer::DeleteAllSprites() {
    // The list is moved aside and the owners are cleared before any child is destroyed, so a
    // destructor that calls back finds an empty server. The children are then deleted from back to
    // front.
    std::vector<Entry> former = std::move(m_children);
    m_children.clear();
    for (Entry& entry : former) entry.sprite->SetOwner(nullptr);
    while (!former.empty()) former.pop_back();
}

void VSpriteServer::SetChildPriority(VSprite* child, std::int32_t priority) {
    std::int32_t index = FindSpriteIndex(child);
    if (index < 0 || priority == child->GetPriority()) {
        // A sprite that is not in the list only gets the number stored.
        child->StorePriority(priority);
        return;
    }
    const std::int32_t start = index;
    if (priority < child->GetPriority()) {
        // Moves only as far as the order needs: a child sent forward stops behind its new equals,
        // and one sent back stops in front of them. In 5, 10, 20, changing 20 to 10 moves nothing.
        while (index > 0 && m_children[static_cast<std::size_t>(index - 1)].priority > priority) {
            std::swap(m_children[static_cast<std::size_t>(index - 1)],
                      m_children[static_cast<std::size_t>(index)]);
            --index;
        }
    } else {
        while (index + 1 < GetSpriteCount() &&
               m_children[static_cast<std::size_t>(index + 1)].priority < priority) {
            std::swap(m_children[static_cast<std::size_t>(index + 1)],
                      m_children[static_cast<std::size_t>(index)]);
            ++index;
        }
    }
    // Entry and child get the number together, after the lookup by the old one. Were they to
    // differ, FindSpriteIndex would miss the child.
    m_children[static_cast<std::size_t>(index)].priority = priority;
    child->StorePriority(priority);
    // Without a change of place the picture is the same, so nothing is reported.
    if (index != start) child->Invalidate(nullptr);
}

std::int32_t VSpriteServer::AdvanceTime(std::int32_t milliseconds) {
    // Goes by index and reads the size afresh each round, because a child may add or remove
    // sprites while it advances, which could invalidate an iterator.
    for (std::size_t i = 0; i < m_children.size(); ++i) m_children[i].sprite->AdvanceTime(milliseconds);
    return 0;
}

bool VSpriteServer::EnableDynamicMode(bool enable) {
    const bool previous = m_bDynamic;
    // GetRect answers from the image in one mode and from m_dynamicBox in the other, so the area
    // is reported both before and after the switch.
    Invalidate(nullptr);
    m_bDynamic = enable;
    Invalidate(nullptr);
    return previous;
}

bool VSpriteServer::IsDynamicMode() const {
    // Without an image there is nothing to compose into. With one, direct drawing is used only
    // without transparency or matrix, since Draw then applies nothing but an offset.
    return GetImage() == nullptr ||
           (m_bDynamic && GetTransfer().transparency == 0 && GetTransfer().matrix == nullptr);
}

void VSpriteServer::SetScreenPosition(float x, float y, float z) {
    m_screenPosition[0] = x;
    m_screenPosition[1] = y;
    m_screenPosition[2] = z;
}

void VSpriteServer::CreateZBuffer() {
    const ImageBuffer* image = GetImage();
    if (image == nullptr) return;
    // Takes the image's size at this moment, so it has to be called again after the image is
    // resized.
    m_zBuffer.CreateImage(kImageFormatDepth, image->width, image->height, 32, 0);
}

void VSpriteServer::ClearDirtyRects() {
    m_dirtyRects.clear();
    m_nDirtyState = kClean;
}

ImageBuffer* VSpriteServer::CreateImage(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                                        std::uint32_t bitsPerPixel, std::uint32_t flags) {
    // The default is the centre, with the shorter side as third value: 640 by 480 gives 320, 240,
    // 480. A position set earlier is overwritten.
    SetScreenPosition(static_cast<float>(width / 2), static_cast<float>(height / 2),
                      static_cast<float>(std::min(width, height)));
    return VImageSprite::CreateImage(formatType, width, height, bitsPerPixel, flags);
}

std::int32_t VSpriteServer::DeleteImage() {
    // The context may still target this image, so it goes first. RedrawRect makes a new one when
    // needed.
    m_renderContext.reset();
    return VImageSprite::DeleteImage();
}

void VSpriteServer::ReportMapped(const ImageRect& rect) {
    ImageRect mapped;
    TransformSpriteRect(&mapped, rect, GetTransfer());
    ReportToOwner(mapped);
}

// Returns true when the area is passed on or recorded as new, false when it is empty, outside the
// image or already covered. When an area is recorded, the caller's rectangle is updated to the
// clipped or merged one.
bool VSpriteServer::Invalidate(ImageRect* rect) {
    if (rect == nullptr) {
        m_nDirtyState = kDirtyWhole;
        m_dirtyRects.clear();
        if (IsAttachedAndVisible()) {
            ImageRect whole;
            GetRect(&whole);
            ReportToOwner(whole);
        }
        return true;
    }
    ImageRect r = *rect;
    if (r.right < r.left || r.bottom < r.top) return false;
    if (IsDynamicMode()) {
        // Nothing is stored for repainting in this mode. The box grows, and the owner is told
        // where to draw again.
        Grow(&m_dynamicBox, r);
        ReportMapped(r);
        return true;
    }
    // The whole image will be repainted anyway, so there is nothing to record, but the owner still
    // hears of the area.
    if (m_nDirtyState == kDirtyWhole) {
        ReportMapped(r);
        return false;
    }
    // The image exists here, because IsDynamicMode is true without one.
    const std::int32_t width = GetImage()->width, height = GetImage()->height;
    if (r.right < 0 || r.left >= width || r.bottom < 0 || r.top >= height) return false;
    // Clips to the last valid pixel: -5 to 120 on an image 100 wide becomes 0 to 99.
    r = ImageRect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width - 1),
                  std::min(r.bottom, height - 1)};
    for (const ImageRect& recorded : m_dirtyRects)
        if (Contains(recorded, r)) return false;
    // Drops the recorded rectangles that the new one swallows, so their pixels are not painted
    // twice.
    std::erase_if(m_dirtyRects, [&r](const ImageRect& recorded) { return Contains(r, recorded); });
    if (r.left <= 0 && r.top <= 0 && r.right >= width - 1 && r.bottom >= height - 1) {
        m_nDirtyState = kDirtyWhole;
        m_dirtyRects.clear();
        if (IsAttachedAndVisible()) {
            ImageRect whole;
            GetRect(&whole);
            ReportToOwner(whole);
        }
        *rect = r;
        return true;
    }
    // A full list collapses into one bounding box, which repaints some unchanged pixels but keeps
    // the list bounded.
    if (m_dirtyRects.size() >= kMaxDirtyRects) {
        for (const ImageRect& recorded : m_dirtyRects) Grow(&r, recorded);
        m_dirtyRects.clear();
    }
    m_nDirtyState = kDirtyList;
    ReportMapped(r);
    *rect = r;
    m_dirtyRects.push_back(r);
    return true;
}

void VSpriteServer::Refresh() {
    const ImageBuffer* image = GetImage();
    // Only an owned image is repainted. Otherwise the records are dropped, or they would pile up.
    if (image == nullptr || GetOwnership() != kVZRImageOwned || IsDynamicMode()) {
        ClearDirtyRects();
        return;
    }
    // The whole state is kept with an empty list, so it becomes one full rectangle here.
    if (m_nDirtyState == kDirtyWhole)
        m_dirtyRects.push_back(ImageRect{0, 0, image->width - 1, image->height - 1});
    // Asked once per refresh and shared by all rectangles, so RedrawRect need not query the
    // children each time.
    m_opaqueCache.assign(m_children.size(), std::nullopt);
    for (std::size_t i = m_children.size(); i-- > 0;) {
        ImageRect opaque;
        if (m_children[i].sprite->GetOpaqueRect(&opaque)) m_opaqueCache[i] = opaque;
    }
    // With neither children nor a back fill, the image keeps the pixels it has.
    if (!m_children.empty() || m_bBackFill) {
        // Redrawing never records anything new: children report only while they change.
        const std::vector<ImageRect> rects = std::move(m_dirtyRects);
        for (const ImageRect& r : rects) RedrawRect(r);
    }
    ClearDirtyRects();
}

void VSpriteServer::FillRect(ImageDrawContext* draw, const ImageRect& rect, std::uint32_t colour) {
    if (draw->operations.rectangle(draw, &rect, colour, 0, 0) == kDrawDone) draw->operations.fillShape(draw);
}

void VSpriteServer::RedrawRect(const ImageRect& r) {
    ImageBuffer* image = GetImage();
    if (image == nullptr) return;
    const std::int32_t n = GetSpriteCount();
    // Only the rearmost kOcclusionChildren entries take part in the occlusion tests, which bounds
    // their cost. With fewer children the tests start at index 0.
    const std::int32_t a = std::max(n - kOcclusionChildren, 0);
    // Made on first use and kept for later calls. If that fails, the rectangle is left unpainted.
    if (!m_renderContext) {
        m_renderContext.reset(CreateRenderContext());
        if (!m_renderContext) return;
    }
    VRenderContext* rc = m_renderContext.get();
    ImageDrawContext* draw = rc->operations.getDrawContext(rc);
    ImageBuffer* depth = m_zBuffer.GetImage();
    if (depth != nullptr) {
        // The depth buffer is first the target itself, to reset this area to the far value. Only
        // then does it serve as depth for the image, or old depths would hide new pixels.
        rc->operations.setTarget(rc, depth, &r, nullptr, m_screenPosition);
        FillRect(draw, r, kFarDepthBits);
    }
    rc->operations.setTarget(rc, image, &r, depth, m_screenPosition);
    rc->operations.setRenderFunctionFlags(rc, m_renderFunctionFlags);
    draw->operations.setBlendFlags(draw, m_drawFunctionFlags);
    // A cache that does not match the child count is emptied. Nothing then counts as covering, so
    // more is painted but no index goes out of range.
    if (m_opaqueCache.size() != static_cast<std::size_t>(n))
        m_opaqueCache.assign(static_cast<std::size_t>(n), std::nullopt);
    const auto opaqueCovers = [this](std::int32_t i, const ImageRect& area) {
        const std::optional<ImageRect>& opaque = m_opaqueCache[static_cast<std::size_t>(i)];
        return opaque.has_value() && Contains(*opaque, area);
    };
    std::int32_t s = n - 1;
    if (m_bBackFill) {
        bool covered = false;
        // Searches from the front for a child whose opaque area covers the whole rectangle.
        // Painting then starts there, since the fill and everything behind it would be overdrawn.
        for (std::int32_t i = a; i < n && !covered; ++i) {
            if (opaqueCovers(i, r)) {
                s = i;
                covered = true;
            }
        }
        if (!covered) FillRect(draw, r, m_rgbBackColor);
    }
    for (std::int32_t c = s; c >= 0; --c) {
        VSprite* child = m_children[static_cast<std::size_t>(c)].sprite.get();
        if (!child->IsVisible()) continue;
        if (c >= a) {
            ImageRect v;
            child->GetRect(&v);
            v = ImageRect{std::max(v.left, r.left), std::max(v.top, r.top), std::min(v.right, r.right),
                          std::min(v.bottom, r.bottom)};
            bool hidden = false;
            // Tests each sprite in front on its own: two that cover the visible part only together
            // do not hide the child.
            for (std::int32_t i = a; i < c && !hidden; ++i) hidden = opaqueCovers(i, v);
            if (hidden) continue;
        }
        child->Draw(rc);
    }
}

void VSpriteServer::Draw(VRenderContext* context) {
    if (!IsDynamicMode()) {
        Refresh();
        VImageSprite::Draw(context);
        return;
    }
    ImageDrawContext* draw = context->operations.getDrawContext(context);
    ImagePoint origin;
    draw->operations.getOrigin(draw, &origin);
    // The position is 16.16 fixed point, so 0x00028000, which is 2.5, shifts the origin by 2.
    const ImagePoint shifted{origin.x + (GetTransfer().x >> 16), origin.y + (GetTransfer().y >> 16)};
    draw->operations.setOrigin(draw, &shifted);
    // Starts inverted, so the first child's rectangle replaces it. Invalidate only ever grows the
    // box, and this is where it can shrink again.
    m_dynamicBox = ImageRect{0x7FFF, 0x7FFF, -1, -1};
    for (std::size_t i = m_children.size(); i-- > 0;) {
        VSprite* child = m_children[i].sprite.get();
        if (child->IsVisible()) child->Draw(context);
        ImageRect rect;
        // Read after drawing, because a nested server in dynamic mode gathers its own box while it
        // draws. Hidden children count as well.
        child->GetRect(&rect);
        Grow(&m_dynamicBox, rect);
    }
    // Restored so that whatever is drawn next into this context is not shifted.
    draw->operations.setOrigin(draw, &origin);
}

void VSpriteServer::GetRect(ImageRect* rect) const {
    if (!IsDynamicMode()) {
        VImageSprite::GetRect(rect);
        return;
    }
    // The box dates from the last Draw plus later reports and is in the children's coordinates, so
    // the offset is added here.
    const std::int32_t dx = GetTransfer().x >> 16, dy = GetTransfer().y >> 16;
    *rect = ImageRect{m_dynamicBox.left + dx, m_dynamicBox.top + dy, m_dynamicBox.right + dx,
                      m_dynamicBox.bottom + dy};
}

bool VSpriteServer::GetOpaqueRect(ImageRect* rect) const {
    const ImageBuffer* image = GetImage();
    const ImageTransferParam& t = GetTransfer();
    if (image == nullptr || t.flags > 0xFFFF || t.matrix != nullptr || t.transparency != 0 ||
        !IsVisibleFlag() || IsDynamicMode()) {
        return false;
    }
    const bool seeThrough = (image->formatType & (kImageFormatAlpha | kImageFormatKeyColour)) != 0 ||
                            image->formatType == kImageFormatGrey;
    if (!seeThrough) {
        *rect = PreparedOpaqueRect();
        return true;
    }
    if (GetOwnership() != kVZRImageOwned || m_children.empty()) return false;
    ImageRect rear;
    // Nothing lies behind the last child, so the area it fills is opaque in the composed image
    // even if the format allows transparency.
    if (!m_children.back().sprite->GetOpaqueRect(&rear)) return false;
    // The prepared position is always 16.16.
    const std::int32_t floorX = t.x >> 16, floorY = t.y >> 16;
    // Left and top round up, right and bottom round down, so a partly covered pixel is never
    // claimed. At x = 1.5 a rear child from 0 to 9 gives 2 to 10.
    const std::int32_t ceilX = (t.x + 0xFFFF) >> 16, ceilY = (t.y + 0xFFFF) >> 16;
    *rect = ImageRect{rear.left + ceilX, rear.top + ceilY, rear.right + floorX, rear.bottom + floorY};
    return true;
}
