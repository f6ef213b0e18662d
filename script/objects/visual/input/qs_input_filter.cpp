// The filter's configuration: read from an XML file that a script names, and copied between
// filters through the "filter" element.
#include "script/objects/visual/input/qs_input_filter.h"

#include <memory>

#include "foundation/description/description.h"
#include "foundation/stream/file_object.h"
#include "foundation/stream/stream_buffer.h"
#include "script/objects/frame/object_source.h"
#include "foundation/text/text_encoding.h"
#include "script/runtime/vm/qs_context.h"

TZKFileObject* VQSInputFilter::OpenFilterSource(const char16_t* path, VQSContext* opener) {
    return OpenObjectSource(path, opener);
}

std::int32_t VQSInputFilter::ReadFilterConfig(const char16_t* path, VQSContext* opener) {
    VStreamBuffer bytes;
    {
        const std::unique_ptr<TZKFileObject> file(OpenFilterSource(path, opener));
        if (file == nullptr || bytes.AppendFromFile(file.get()) != 0) return 1;
    }
    // A file that is no XML, or holds no configuration, leaves the filter as it was.
    VDescription document;
    if (document.ReadDescription(bytes, 0, kTextEncodingShiftJIS) != nullptr) return 1;
    if (document.GetChildByTag(0, u"filter") == nullptr) return 1;
    return LoadFilterDescription(&document);
}

std::int32_t VQSInputFilter::CopyConfiguration(VInputFilter& other) {
    VDescription element;
    if (other.SaveFilterDescription(&element) != 0) return 1;
    return LoadFilterDescription(&element);
}

VQSInputFilter* VQSInputFilterCast(VQSObject* object) {
    return TZKDynamicCast<VQSInputFilter>(object, "VQSInputFilter");
}

std::int32_t JoyKeyOrAll(std::int32_t key) {
    return key >= 0 && key < kInputJoyKeyCount ? key : kInputJoyKeyCount;
}
