// Mutated documents: whatever the bytes, the reader ends with a result, reads nothing outside
// its input (checked by the sanitizer build), and what it built can be written and read again.
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "description_dump.h"
#include "foundation/description/description.h"
#include "foundation/file/memory_file.h"
#include "foundation/stream/stream_buffer.h"

namespace {

// A small document that touches every construct of the reader.
std::string SeedDocument() {
    VDescription root;
    VDescription* config = new VDescription();
    config->SetTag(u"config");
    config->SetString(u"caption", u"a \"b\" <c> & d\\e");
    config->SetInteger(u"width", 640);
    root.AddChild(config);
    VDescription* item = config->GetOrCreateChild(0, u"ns:item-1");
    item->SetChildText(nullptr, u"line\nnext &\u8868");
    VDescription* comment = new VDescription();
    comment->SetComment(u" note ");
    config->AddChild(comment);
    config->SetPathString(u"deep\\er", u"long", u"a text of more than thirty-two characters");
    std::string text = WriteBytes(root, 0, 2, 1);
    text += "<?pi x?><!DOCTYPE d><e v=bare w=\"\\x41\"/>&#65;&#41H;&lt;&nbsp;&foo;";
    return text;
}

const char kMarkup[] = "<>/&;#=\"'!?-\\ \t\r\nHx.:";

std::string Mutate(std::string text, std::mt19937& random) {
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int step = 0; step < steps; ++step) {
        const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 5) {
            case 0:  // flip bits of a byte
                if (at < text.size()) text[at] = static_cast<char>(text[at] ^ (1 + random() % 255));
                break;
            case 1:  // truncate
                text.resize(at);
                break;
            case 2:  // insert a markup character
                text.insert(at, 1, kMarkup[random() % (sizeof(kMarkup) - 1)]);
                break;
            case 3: {  // repeat a slice, which may open many elements
                const std::size_t length = random() % 24;
                const std::string slice = text.substr(at, length);
                for (int k = static_cast<int>(random() % 40); k > 0; --k) text.insert(at, slice);
                break;
            }
            default:  // drop a slice
                text.erase(at, random() % 16);
                break;
        }
    }
    return text;
}

}  // namespace

TEST(VDescriptionFuzz, MutatedDocumentsReadWithoutHarm) {
    const std::string seed = SeedDocument();
    std::mt19937 random(20240611);
    for (int round = 0; round < 4000; ++round) {
        const std::string text = round == 0 ? seed : Mutate(seed, random);
        const std::int32_t mode = round % 3;
        const std::int32_t encoding = (round / 3) % 5;
        VStreamBuffer queue(text.data(), static_cast<std::uint32_t>(text.size()));
        ASSERT_EQ(queue.GetLength(), text.size());
        VCollectingDescription tree;
        const TZKError result = tree.ReadDescription(queue, mode, encoding);
        ASSERT_TRUE(result == nullptr || result == MakeErrorCode(kErrorCodeGeneral)) << round;
        ASSERT_EQ(result != nullptr, !tree.errors.empty()) << round;
        ASSERT_EQ(queue.GetLength(), 0u) << round;
        if (round == 0) {
            ASSERT_EQ(result, nullptr);
        }

        // Whatever was built writes out and reads in again.
        VMemoryFile file;
        ASSERT_EQ(file.Create(0), 0);
        ASSERT_EQ(tree.WriteDescription(&file, 0, mode, 1), nullptr) << round;
        VStreamBuffer written(file.GetBuffer(), file.GetLength());
        VCollectingDescription again;
        const TZKError reread = again.ReadDescription(written, mode, 1);
        ASSERT_TRUE(reread == nullptr || reread == MakeErrorCode(kErrorCodeGeneral)) << round;
    }
}
