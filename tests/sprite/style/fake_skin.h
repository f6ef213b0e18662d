// An in-memory skin for the style parsers: style elements read from XML text, images known by id
// with their sizes, TrueType faces by name, and every report and face query kept for the tests.
//
// An image reference is an id, or an id followed by ":RECT" and "(width,height)": the rectangle's
// size is written into the holder, so that tests see which holder an image went to.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/description/description.h"
#include "sprite/style/style_context.h"

class FakeSkin : public VStyleContext {
public:
    // The skin's styles: the children of a <declare_style> element, found by their id.
    explicit FakeSkin(const char* declarations = "<declare_style/>");

    // The first style element of the declarations, or the one with that id.
    const VDescription& Style(const char16_t* id = nullptr) const;
    void AddImage(const std::u16string& id, std::int32_t width, std::int32_t height);
    void AddTrueTypeFace(const std::string& face) { trueTypeFaces_.insert(face); }

    const VDescription* FindStyle(const VWideString& id) const override;
    const ImageBufferInfo* GetImageResource(const VWideString& reference, ImageBufferInfo* holder) override;
    void OnError(const char* message) override { errors.emplace_back(message); }
    bool IsTrueTypeFace(const char* face) const override;

    std::vector<std::string> errors;
    mutable std::vector<std::string> queriedFaces;

private:
    std::unique_ptr<VDescription> document_;
    const VDescription* declarations_ = nullptr;
    std::map<std::u16string, ImageBufferInfo> images_;
    std::set<std::string> trueTypeFaces_;
};

// A document read from XML text (Shift-JIS, as narrow literals are), whose attribute values are
// written between apostrophes for readability (the reader takes double quotes).
std::unique_ptr<VDescription> ReadXml(const char* text);
