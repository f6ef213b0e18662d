/*
 * Reads style declarations from XML and answers the parsers' lookups from memory. The constructor
 * finds the declaration element inside the document it keeps, and style lookups search that
 * element, while images and faces come from what the Add methods stored.
 */
#include "fake_skin.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "foundation/stream/stream_buffer.h"

std::unique_ptr<VDescription> ReadXml(const char* text) {
    auto document = std::make_unique<VDescription>();
    std::string xml(text);
    std::replace(xml.begin(), xml.end(), '\'', '"');
    VStreamBuffer queue;
    queue.Write(xml.data(), static_cast<std::uint32_t>(xml.size()));
    EXPECT_EQ(document->ReadDescription(queue, 0, 0), nullptr) << text;
    return document;
}

FakeSkin::FakeSkin(const char* declarations) : document_(ReadXml(declarations)) {
    declarations_ = document_->GetChildByTag(0, u"declare_style");
    EXPECT_NE(declarations_, nullptr);
}

const VDescription& FakeSkin::Style(const char16_t* id) const {
    const VDescription* style = id == nullptr ? declarations_->GetChildAt(0) : FindStyle(VWideString(id));
    EXPECT_NE(style, nullptr);
    return *style;
}

void FakeSkin::AddImage(const std::u16string& id, std::int32_t width, std::int32_t height) {
    // Map entries keep their address as others are added, so image pointers handed out earlier
    // stay valid. Adding an id again resets its entry.
    ImageBufferInfo& image = images_[id];
    image = ImageBufferInfo{};
    image.width = width;
    image.height = height;
}

const VDescription* FakeSkin::FindStyle(const VWideString& id) const {
    return declarations_->FindChildWithAttribute(0, u"id", id.GetText(), nullptr);
}

const ImageBufferInfo* FakeSkin::GetImageResource(const VWideString& reference, ImageBufferInfo* holder) {
    const std::u16string text(reference.GetText());
    const std::size_t colon = text.find(u':');
    // The part before the colon must be a known id: "w:RECT(100,1)" looks up "w", then writes 100
    // × 1 into the holder. Without a colon the whole text is the id and the holder is left alone.
    const auto image = images_.find(text.substr(0, colon));
    if (image == images_.end()) return nullptr;
    if (colon == std::u16string::npos) return &image->second;
    const std::size_t comma = text.find(u',', colon);
    *holder = ImageBufferInfo{};
    holder->width = std::stoi(std::string(text.begin() + text.find(u'(') + 1, text.begin() + comma));
    holder->height = std::stoi(std::string(text.begin() + comma + 1, text.end() - 1));
    return holder;
}

bool FakeSkin::IsTrueTypeFace(const char* face) const {
    queriedFaces.emplace_back(face);
    return trueTypeFaces_.count(face) != 0;
}
