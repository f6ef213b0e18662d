// The context-tree byte code: its output is byte for byte that of a plain transcription of the
// encoder's decisions (literal, copy or run by estimated bits), and its tree, end mark and copies
// behave at their edges.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "codec/context/context_tree.h"
#include "foundation/file/memory_file.h"
#include "tests/codec/codec_corpus.h"

namespace {

// Doublings of the symbol's frequency until it reaches the total.
std::int32_t PlainCost(const JVKOPFrequencyModel& model, std::int32_t symbol) {
    const std::int32_t index = model.FindSymbol(symbol);
    EXPECT_GE(index, 0);
    std::uint32_t frequency = model.GetEntry(index).frequency;
    std::int32_t bits = 0;
    // Rounds up: frequency 3 of total 20 goes 6, 12, 24 and costs 3 bits; a frequency equal to the
    // total costs 0. A zero frequency would never end the loop.
    while (frequency < model.GetTotal()) {
        frequency *= 2;
        ++bits;
    }
    return bits;
}

// The encoder written out step by step, slowly, over the arithmetic coder of a context prepared
// for the plain arithmetic code (whose own models it leaves alone).
class PlainContextTreeEncoder {
public:
    // Bit 0 of options allows copies, bit 1 runs. The tree and the three side models live as long
    // as the encoder, so what one Encode call teaches them carries into the next.
    PlainContextTreeEncoder(std::uint32_t options, TZKFileObject* file) : options_(options), context_(65536) {
        context_.SetOutputFile(file);
        EXPECT_EQ(context_.PrepareArithmeticEncoding(), 0);
        EXPECT_TRUE(tree_.Prepare());
        kinds_.Initialize();
        copyLengths_.Initialize();
        runLengths_.Initialize();
    }

    // Each step takes the model of the current context, looks for the longest copy and run, and
    // codes one only if its estimated bits do not exceed those of the same bytes as literals. No
    // match looks past count, so the output can depend on where the calls are split.
    void Encode(const std::uint8_t* in, std::uint32_t count) {
        const std::uint8_t* history = tree_.GetHistory();
        JVKOPFrequencyModel* root = tree_.GetRoot();
        std::uint32_t i = 0;
        while (i < count) {
            std::int32_t depth;
            JVKOPFrequencyModel* model = tree_.FindModel(&depth);
            // The last stored byte, at length - 1 in the 65536-byte ring: length 5 gives 65540 &
            // 0xFFFF = 4, and length 0 wraps to the last slot.
            const std::uint8_t g = history[(tree_.GetHistoryLength() + 0xFFFF) & 0xFFFF];
            const std::uint32_t limit = count - i < 256 ? count - i : 255;
            std::uint32_t run = 0;
            // A run repeats the byte before it, so its value need not be coded, only its length.
            if ((options_ & 2) != 0) {
                while (run < limit && in[i + run] == g) ++run;
            }
            std::uint32_t bestLength = 0;
            std::uint32_t bestKind = 0;
            if ((options_ & 1) != 0) {
                // Kind 0 means a run, so occurrences of g count from 1; the first slot that does
                // not hold g ends the search.
                for (std::uint32_t j = 1; j <= 255; ++j) {
                    const std::uint32_t p = tree_.GetOccurrence(g, j);
                    if (history[p] != g) break;
                    // Only bytes already stored after p can be copied: with length 8 and p = 4
                    // that is 3. The mask keeps the difference right after the ring wraps.
                    std::uint32_t most = (tree_.GetHistoryLength() - p - 1) & 0xFFFF;
                    if (most > limit) most = limit;
                    std::uint32_t t = 0;
                    while (t < most && in[i + t] == history[(p + 1 + t) & 0xFFFF]) ++t;
                    // Strictly greater, so among equal lengths the lowest kind stays.
                    if (t > bestLength) {
                        bestLength = t;
                        bestKind = j;
                    }
                }
            }
            if (bestLength >= 2 || run >= 2) {
                // An escape followed by a byte from the root is a literal new to this model; a
                // copy or run is told apart by a second escape, in the root. In the root context
                // one escape is enough.
                std::int32_t escape = PlainCost(*model, -1);
                if (model != root) escape += PlainCost(*root, -1);
                const std::int32_t copyCost =
                    bestLength < 2 ? INT_MAX
                                   : PlainCost(kinds_, static_cast<std::int32_t>(bestKind)) + escape +
                                         PlainCost(copyLengths_, static_cast<std::int32_t>(bestLength));
                const std::int32_t runCost = run < 2
                                                 ? INT_MAX
                                                 : PlainCost(kinds_, 0) + escape +
                                                       PlainCost(runLengths_, static_cast<std::int32_t>(run));
                // INT_MAX rules out a missing choice, and a tie goes to the run.
                const bool takeRun = !(copyCost < runCost);
                const std::uint32_t length = takeRun ? run : bestLength;
                // The literal price walks a private copy of the four context bytes, so each byte
                // is priced in the context it would meet while the tree stays untouched. The
                // frequencies are the present ones, not updated along the way.
                std::uint8_t ring[4];
                std::memcpy(ring, tree_.GetRing(), 4);
                std::uint32_t position = tree_.GetRingPosition();
                std::int32_t literal = 0;
                for (std::uint32_t t = 0; t < length; ++t) {
                    std::int32_t d;
                    const JVKOPFrequencyModel* s = tree_.FindModel(ring, position, &d);
                    literal += s->FindSymbol(in[i + t]) >= 0
                                   ? PlainCost(*s, in[i + t])
                                   : PlainCost(*s, -1) + PlainCost(*root, in[i + t]);
                    ring[position] = in[i + t];
                    position = (position + 1) & 3;
                }
                // A tie with the literals goes to the copy or run.
                if (!(literal < (takeRun ? runCost : copyCost))) {
                    context_.EncodeArithmeticValue(model, -1);
                    if (model != root) context_.EncodeArithmeticValue(root, -1);
                    context_.EncodeArithmeticValue(&kinds_,
                                                   takeRun ? 0 : static_cast<std::int32_t>(bestKind));
                    context_.EncodeArithmeticValue(takeRun ? &runLengths_ : &copyLengths_,
                                                   static_cast<std::int32_t>(length));
                    // These bytes enter the history but are not passed to Grow; only literals are.
                    for (std::uint32_t t = 0; t < length; ++t) tree_.Append(in[i + t]);
                    i += length;
                    continue;
                }
            }
            const std::uint8_t c = in[i++];
            // model and depth were looked up before this Append, so c is still coded and grown
            // under the bytes that precede it.
            tree_.Append(c);
            if (model->FindSymbol(c) >= 0) {
                context_.EncodeArithmeticValue(model, c);
            } else {
                context_.EncodeArithmeticValue(model, -1);
                context_.EncodeArithmeticValue(root, c);
                // Added after coding, since a decoder knows c only once it has read it; the next c
                // in this context can then be coded without the escape.
                model->AddSymbol(c);
            }
            tree_.Grow(model, depth, c);
        }
    }

    std::int32_t Finish() { return context_.Finish(); }

private:
    std::uint32_t options_;
    JVKOPEncodeContext context_;
    JVKOPContextTree tree_;
    JVKOPFrequencyModel kinds_;
    JVKOPFrequencyModel copyLengths_;
    JVKOPFrequencyModel runLengths_;
};

Bytes PlainEncode(const Bytes& data, const std::vector<std::uint32_t>& calls, std::uint32_t options) {
    VMemoryFile file;
    file.Create(0);
    {
        PlainContextTreeEncoder encoder(options, &file);
        std::size_t done = 0;
        for (const std::uint32_t size : calls) {
            encoder.Encode(data.data() + done, size);
            done += size;
        }
        EXPECT_EQ(encoder.Finish(), 0);
    }
    Bytes coded(file.GetLength());
    file.Seek(0, kSeekBegin);
    file.Read(coded.data(), static_cast<std::uint32_t>(coded.size()));
    return coded;
}

struct IdentityCase {
    const char* name;
    Bytes (*make)(std::size_t, std::uint32_t);
    std::size_t size;
    std::uint32_t options;
};

TEST(ContextTreeCode, OutputIsThatOfThePlainDecisionProcedure) {
    const IdentityCase kCases[] = {
        {"text, copies", TextBytes, 300000, kJVKOPCodeCopies},
        {"text, copies and runs", TextBytes, 200000, kJVKOPCodeCopies | kJVKOPCodeRuns},
        {"structured, copies", StructuredBytes, 300000, kJVKOPCodeCopies},
        {"structured, runs", StructuredBytes, 200000, kJVKOPCodeRuns},
        {"repetitive, copies and runs", RepetitiveBytes, 200000, kJVKOPCodeCopies | kJVKOPCodeRuns},
        {"random, copies", RandomBytes, 100000, kJVKOPCodeCopies},
        {"structured, literals only", StructuredBytes, 100000, 0},
    };
    std::uint32_t seed = 81;
    for (const IdentityCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both encoders get the same data and the same splits, because a match cannot cross the
        // end of a call. Seeds 81 and 82 serve the first case, 83 and 84 the second.
        const Bytes data = c.make(c.size, seed++);
        const std::vector<std::uint32_t> calls = RandomSplits(data.size(), 20000, seed++);
        const std::uint32_t options = c.options;
        const Bytes fast = EncodeInCalls(
            data, calls, 65536, [&](JVKOPEncodeContext& e) { return e.PrepareJVKOPCodeEncoding(options); });
        EXPECT_TRUE(fast == PlainEncode(data, calls, options));
    }
}

TEST(ContextTreeCode, CompressesWhatRepeats) {
    const Bytes data = RepetitiveBytes(100000, 91);
    const Bytes coded = EncodeInCalls(data, {100000}, 65536, [](JVKOPEncodeContext& e) {
        return e.PrepareJVKOPCodeEncoding(kJVKOPCodeCopies);
    });
    // The limit is 100000 / 20, so the coded form must stay under 5000 bytes.
    EXPECT_LT(coded.size(), data.size() / 20);
}

TEST(ContextTreeCode, TheEndMarkEndsDecoding) {
    const Bytes data = TextBytes(5000, 93);
    VMemoryFile file;
    file.Create(0);
    JVKOPEncodeContext encoder(4096);
    encoder.SetOutputFile(&file);
    ASSERT_EQ(encoder.PrepareJVKOPCodeEncoding(kJVKOPCodeCopies), 0);
    ASSERT_EQ(encoder.Encode(data.data(), 5000), 5000u);
    // The mark goes after the last data and before Finish.
    encoder.EncodeJVKOPCodeEnd();
    ASSERT_EQ(encoder.Finish(), 0);

    file.Seek(0, kSeekBegin);
    JVKOPDecodeContext decoder(4096);
    decoder.SetInputFile(&file);
    ASSERT_EQ(decoder.PrepareJVKOPCodeDecoding(), 0);
    Bytes out(8000);
    // Asking for 3000 more than was coded shows that the mark, not the request, sets the count; a
    // later call then gives 0.
    EXPECT_EQ(decoder.Decode(out.data(), 8000), 5000u);
    EXPECT_TRUE(decoder.IsEndOfCode());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    EXPECT_EQ(decoder.Decode(out.data(), 10), 0u);
}

TEST(ContextTree, GrowsANodePerBucketAtTheThresholdOfItsDepth) {
    JVKOPContextTree tree;
    ASSERT_TRUE(tree.Prepare());
    std::int32_t depth;
    // The first byte in a depth-0 bucket already creates its node.
    JVKOPFrequencyModel* model = tree.FindModel(&depth);
    EXPECT_EQ(model, tree.GetRoot());
    tree.Append('a');
    tree.Grow(model, depth, 'a');
    // One node besides the root, which the count leaves out.
    EXPECT_EQ(tree.GetNodeCount(), 1u);
    // 'a' (0x61) and '`' (0x60) share the bucket 0x30: the next context is the new node.
    model = tree.FindModel(&depth);
    EXPECT_EQ(depth, 1);
    EXPECT_NE(model, tree.GetRoot());
    // Its entries came from a root with nothing frequent: the escape alone.
    EXPECT_EQ(model->GetCount(), 1u);
    // At depth 1 a bucket needs 8 bytes before a node appears under it.
    for (int i = 0; i < 7; ++i) {
        // Seven calls, one short of the threshold, so the count stays at 1.
        tree.Grow(model, depth, 'b');
        EXPECT_EQ(tree.GetNodeCount(), 1u);
    }
}

TEST(ContextTree, TheLastByteItselfGivesNoCopy) {
    JVKOPContextTree tree;
    ASSERT_TRUE(tree.Prepare());
    for (const char c : std::string("abcabcab")) tree.Append(static_cast<std::uint8_t>(c));
    const std::uint8_t input[] = {'c', 'a', 'b', 'x'};
    // Kind 1 is the 'b' just stored, with no history after it; kind 2 the 'b' that "cab" follows.
    const JVKOPMatch match = FindLongestCopy(tree, input, 4);
    // The 'b's sit at 1, 4 and 7. Position 1 also matches three bytes before 'x' differs, but the
    // lower kind wins the tie.
    EXPECT_EQ(match.kind, 2u);
    EXPECT_EQ(match.length, 3u);
    // Never beyond the limit, and never past the end of the history.
    EXPECT_EQ(FindLongestCopy(tree, input, 2).length, 2u);
    // Six bytes follow position 1, "cabcab", and all match; only three follow position 4, so the
    // longest copy is 6 of the 9 asked.
    const std::uint8_t longer[] = {'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b'};
    EXPECT_EQ(FindLongestCopy(tree, longer, 9).length, 6u);
}

}  // namespace
