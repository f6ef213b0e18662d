/*
 * Checks the text of a crash log by writing it into a memory file and comparing or searching the
 * result. The first tests call the hex dumper directly on known bytes and on address 0. The later
 * ones fill a fault context by hand, with registers that point at local arrays, so no real fault
 * is needed to see which sections and addresses the log contains.
 */
#include "foundation/system/crash_log.h"

#include <string>

#include <gtest/gtest.h>

#include "foundation/system/crash_handler.h"
#include "foundation/file/memory_file.h"

namespace {

// What was written into a memory file.
std::string TextOf(VMemoryFile& file) {
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), file.GetLength());
}

// Writes the highest digit first: i = 0 shifts by 60 bits and i = 15 by none. Leading zeros stay,
// as the log's addresses have a fixed width.
std::string Hex16(std::uintptr_t value) {
    char text[17];
    for (int i = 0; i < 16; ++i) text[i] = "0123456789ABCDEF"[(value >> (4 * (15 - i))) & 15];
    text[16] = '\0';
    return text;
}

}  // namespace

TEST(DumpHexLines, LabelsTheBaseLineAndShowsBytesAsHexAndCharacters) {
    alignas(16) unsigned char memory[48];
    // Bytes 0 to 15 become 'A' to 'P', byte 16 is 0x1F and the others hold their own index. The
    // three lines thus cover letters, control codes shown as dots, and the change to printable
    // characters at 0x20, the space.
    for (int i = 0; i < 48; ++i)
        memory[i] = static_cast<unsigned char>(i < 16 ? 'A' + i : i == 16 ? 0x1F : i);
    VMemoryFile out;
    out.Create(0);
    const auto base = reinterpret_cast<std::uintptr_t>(memory + 16);
    // Offsets -16 up to 32 around the base give three lines of 16 bytes. Only the line at offset 0
    // carries the label; its neighbours show their address.
    DumpHexLines(&out, base, "RSP+0000H", -16, 32);
    const std::string expected =
        Hex16(base - 16) + "H : 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50     ABCDEFGHIJKLMNOP \r\n" +
        "        RSP+0000H : 1F 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F     ................ \r\n" +
        Hex16(base + 16) + "H : 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F      !\"#$%&'()*+,-./ \r\n" +
        "\r\n\r\n";
    EXPECT_EQ(TextOf(out), expected);
}

TEST(DumpHexLines, UnreadableMemoryShowsAsQuestionMarks) {
    VMemoryFile out;
    out.Create(0);
    // Address 0 cannot be read, yet the line must keep its full width, with a mark for each byte,
    // instead of faulting.
    DumpHexLines(&out, 0, "RAX+0000H", 0, 16);
    EXPECT_EQ(TextOf(out),
              "        RAX+0000H : ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??     ???????????????? "
              "\r\n\r\n\r\n");
}

TEST(CrashLog, HeaderAndRegistersComeFirstAndSmallRegistersHaveNoDataDump) {
    alignas(16) unsigned char stack[512] = {};
    alignas(16) unsigned char data[256] = {};
    platform::FaultContext c{};
    c.code = 0xC0000005;
    c.thread = 0x1234;
    c.rip = reinterpret_cast<std::uintptr_t>(&stack[256]);
    c.rsp = reinterpret_cast<std::uintptr_t>(stack);
    c.rax = 0x1234;  // too small to be an address
    c.rbx = reinterpret_cast<std::uintptr_t>(data);
    c.cs = 0x33;
    c.ss = 0x2B;
    VMemoryFile out;
    out.Create(0);
    WriteCrashLog(&out, c, "/opt/game/dravel", GetExceptionName(c.code));
    const std::string t = TextOf(out);
    const std::string header =
        std::string("モジュール：/opt/game/dravel\r\n") +
        "例外エラーがスレッド 00001234H で発生しました。\r\n" + "例外エラーコード：C0000005H\r\n" +
        "例外エラーの種類：ページアクセス例外\r\n\r\n\r\n" + "レジスタダンプ；\r\n" +
        "CS:RIP  = 0033:" + Hex16(c.rip) + "\r\n" + "RAX = 0000000000001234, RBX = " + Hex16(c.rbx) +
        ", RCX = 0000000000000000, RDX = 0000000000000000\r\n";
    // Only the start is compared as a whole; the sections after it are searched for by their
    // headings and labels.
    EXPECT_EQ(t.substr(0, header.size()), header);
    EXPECT_NE(t.find("DS = "), std::string::npos);
    EXPECT_NE(t.find(", SS = 002B\r\n\r\n\r\nコードダンプ；\r\n"), std::string::npos);
    EXPECT_NE(t.find("\r\nスタックダンプ；\r\n        RSP+0000H : "), std::string::npos);
    EXPECT_NE(t.find("\r\nデータダンプ；\r\n        RBX+0000H : "), std::string::npos);
    EXPECT_EQ(t.find("RAX+0000H"), std::string::npos);
    EXPECT_EQ(t.substr(t.size() - 4), "\r\n\r\n");
}

TEST(CrashLog, WordsThatPointAtReadableMemoryAreDumpedToo) {
    alignas(16) unsigned char target[128] = {'T'};
    // The first word is a real address, 0x10 is too small to be one, and 0x1000000 is large enough
    // but expected to be unmapped. The other five words are zero.
    alignas(16) std::uint64_t words[8] = {reinterpret_cast<std::uintptr_t>(target), 0x10, 0x1000000};
    platform::FaultContext c{};
    c.rsi = reinterpret_cast<std::uintptr_t>(words);
    VMemoryFile out;
    out.Create(0);
    WriteCrashLog(&out, c, "m", "n");
    EXPECT_NE(TextOf(out).find("RSI+0000H : "), std::string::npos);
    // 0x54 is 'T', the first byte of target, so a match shows that the line starts at the address
    // held in the word and not at the word itself.
    const std::string label = Hex16(reinterpret_cast<std::uintptr_t>(target)) + "H : 54 ";
    EXPECT_NE(TextOf(out).find(label), std::string::npos);
    EXPECT_EQ(TextOf(out).find("0000000001000000H : "), std::string::npos);  // not readable
}
