/*
 * Grows a pattern tree node by node and counts captures in a subtree, which lets the matcher fill
 * in for groups not taken.
 */
#include "foundation/format/format_node.h"

VFormatNode* VFormatNode::AddChild(VFormatNodeType type) {
    auto* child = new VFormatNode(type, this);
    if (child == nullptr) return nullptr;
    if (Add(child) < 0) {
        // The parent did not take it, so nothing else would free it.
        delete child;
        return nullptr;
    }
    return child;
}

std::int32_t VFormatNode::CountCaptures(const VFormatNode* node) {
    if (node == nullptr) return 0;
    if (node->type_ == kFormatCaptureStart) return 1;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < node->GetCount(); ++i) count += CountCaptures(node->GetAt(i));
    return count;
}
