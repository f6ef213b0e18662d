/*
 * Writes the crash log as text straight into an open file object. WriteCrashLog sets the order:
 * module, thread and code, registers, code around RIP, stack, then the memory that registers point
 * at and the memory that words found there point at. Line collects a line in a fixed buffer and
 * empties itself when written, so one object serves many lines. DumpHexLines reads memory through
 * platform::ReadMemorySafely and not by plain dereference, because the addresses come from a
 * faulting context and may be invalid.
 */
#include "foundation/system/crash_log.h"

#include <cstring>

namespace {

// A line of text built in place.
class Line {
public:
    // Text beyond the 512 bytes of the buffer is dropped without notice; the text already
    // collected stays.
    Line& Text(const char* text) {
        while (*text != '\0' && length_ < sizeof buffer_) buffer_[length_++] = *text++;
        return *this;
    }
    // Fixed width with leading zeros: 0x2A in 4 digits gives "002A". Bits above the asked digits
    // are lost, so the width must suit the value.
    Line& Hex(std::uint64_t value, int digits) {
        for (int i = digits - 1; i >= 0 && length_ < sizeof buffer_; --i) {
            buffer_[length_++] = "0123456789ABCDEF"[(value >> (4 * i)) & 15];
        }
        return *this;
    }
    // Right-aligned in the width, as the address of a line is.
    Line& Padded(const char* text, std::size_t width) {
        // "RIP+0000H" has 9 characters, so a width of 17 puts 8 blanks before it; a text as long
        // as the width or longer gets none.
        for (std::size_t n = std::strlen(text); n < width; ++n) Text(" ");
        return Text(text);
    }
    // Setting the length back to 0 is what lets callers start the next line on the same object.
    void WriteTo(TZKFileObject* file) {
        file->Write(buffer_, static_cast<std::uint32_t>(length_));
        length_ = 0;
    }

private:
    char buffer_[512];
    std::size_t length_ = 0;
};

constexpr int kAddressDigits = 16;
constexpr std::uint64_t kSmallValue = 0xFFFF;  // register values up to this are not addresses

// The value is a pointer to a member of the context, so one loop can visit the registers with
// c.*r.value.
struct NamedRegister {
    const char* name;
    const char* label;
    std::uint64_t platform::FaultContext::*value;
};
// RIP and RSP are absent because the code and stack dumps already cover them.
constexpr NamedRegister kDataRegisters[] = {
    {"RAX", "RAX+0000H", &platform::FaultContext::rax}, {"RBX", "RBX+0000H", &platform::FaultContext::rbx},
    {"RCX", "RCX+0000H", &platform::FaultContext::rcx}, {"RDX", "RDX+0000H", &platform::FaultContext::rdx},
    {"RSI", "RSI+0000H", &platform::FaultContext::rsi}, {"RDI", "RDI+0000H", &platform::FaultContext::rdi},
    {"RBP", "RBP+0000H", &platform::FaultContext::rbp}, {"R8", "R8+0000H", &platform::FaultContext::r8},
    {"R9", "R9+0000H", &platform::FaultContext::r9},    {"R10", "R10+0000H", &platform::FaultContext::r10},
    {"R11", "R11+0000H", &platform::FaultContext::r11}, {"R12", "R12+0000H", &platform::FaultContext::r12},
    {"R13", "R13+0000H", &platform::FaultContext::r13}, {"R14", "R14+0000H", &platform::FaultContext::r14},
    {"R15", "R15+0000H", &platform::FaultContext::r15},
};

void WriteText(TZKFileObject* file, const char* text) {
    file->Write(text, static_cast<std::uint32_t>(std::strlen(text)));
}

// Four registers to a line: "RAX = …, RBX = …".
void WriteRegisterLine(TZKFileObject* file, const char* const (&names)[4], const std::uint64_t (&values)[4]) {
    Line line;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) line.Text(", ");
        line.Text(names[i]).Text(" = ").Hex(values[i], kAddressDigits);
    }
    line.Text("\r\n").WriteTo(file);
}

}  // namespace

// The offsets are relative to base and start may be negative. The label appears only if the steps
// of 16 hit offset 0, so start should be a multiple of 16: from -256 the labelled line is the
// 17th.
void DumpHexLines(TZKFileObject* file, std::uintptr_t base, const char* label, std::int64_t start,
                  std::int64_t end) {
    for (std::int64_t offset = start; offset < end; offset += 16) {
        // The cast wraps a negative offset around, and the unsigned addition wraps it back: adding
        // -256 this way gives base - 256.
        const std::uintptr_t at = base + static_cast<std::uintptr_t>(offset);
        std::uint8_t bytes[16];
        // Fewer than 16 bytes may come back, as at the end of a mapped region. The rest of the
        // array is then uninitialised, so both loops below compare with this count before they use
        // a byte.
        const std::size_t readable = platform::ReadMemorySafely(bytes, at, sizeof bytes);
        Line line;
        if (offset == 0) {
            // One more than the digits, for the "H" that ends the address on the other lines; this
            // keeps the columns aligned.
            line.Padded(label, kAddressDigits + 1);
        } else {
            line.Hex(at, kAddressDigits).Text("H");
        }
        line.Text(" : ");
        for (std::size_t i = 0; i < 16; ++i) {
            if (i < readable) {
                line.Hex(bytes[i], 2).Text(" ");
            } else {
                line.Text("?? ");
            }
        }
        line.Text("    ");
        for (std::size_t i = 0; i < 16; ++i) {
            // Control codes become dots, since a raw CR or LF from memory would break the line.
            // Bytes from 32 up are written unchanged.
            const char c[2] = {i >= readable ? '?' : bytes[i] < 32 ? '.' : static_cast<char>(bytes[i]), '\0'};
            line.Text(c);
        }
        line.Text(" \r\n").WriteTo(file);
    }
    WriteText(file, "\r\n\r\n");
}

void WriteCrashLog(TZKFileObject* file, const platform::FaultContext& c, const char* moduleName,
                   const char* exceptionName) {
    Line line;
    line.Text("モジュール：").Text(moduleName).Text("\r\n").WriteTo(file);
    line.Text("例外エラーがスレッド ").Hex(c.thread, 8).Text("H で発生しました。\r\n").WriteTo(file);
    line.Text("例外エラーコード：").Hex(c.code, 8).Text("H\r\n").WriteTo(file);
    line.Text("例外エラーの種類：").Text(exceptionName).Text("\r\n\r\n\r\n").WriteTo(file);
    WriteText(file, "レジスタダンプ；\r\n");
    line.Text("CS:RIP  = ").Hex(c.cs, 4).Text(":").Hex(c.rip, kAddressDigits).Text("\r\n").WriteTo(file);
    WriteRegisterLine(file, {"RAX", "RBX", "RCX", "RDX"}, {c.rax, c.rbx, c.rcx, c.rdx});
    WriteRegisterLine(file, {"RSI", "RDI", "RBP", "RSP"}, {c.rsi, c.rdi, c.rbp, c.rsp});
    // The blank after "R8" and "R9" lines these names up with the three-letter ones.
    WriteRegisterLine(file, {"R8 ", "R9 ", "R10", "R11"}, {c.r8, c.r9, c.r10, c.r11});
    WriteRegisterLine(file, {"R12", "R13", "R14", "R15"}, {c.r12, c.r13, c.r14, c.r15});
    // Not written yet: the segment registers continue in the next statement and leave as a single
    // line.
    line.Text("DS = ").Hex(c.ds, 4).Text(", ES = ").Hex(c.es, 4).Text(", FS = ").Hex(c.fs, 4);
    line.Text(", GS = ").Hex(c.gs, 4).Text(", SS = ").Hex(c.ss, 4).Text("\r\n\r\n\r\n").WriteTo(file);

    WriteText(file, "コードダンプ；\r\n");
    // 32 lines, 16 of them before the faulting instruction, to show the code that led to it.
    DumpHexLines(file, c.rip, "RIP+0000H", -256, 256);
    WriteText(file, "スタックダンプ；\r\n");
    // Starts at RSP and goes up only, because the stack grows down and the frames in use lie
    // above.
    DumpHexLines(file, c.rsp, "RSP+0000H", 0, 512);
    WriteText(file, "データダンプ；\r\n");
    for (const NamedRegister& r : kDataRegisters) {
        if (c.*r.value > kSmallValue) DumpHexLines(file, c.*r.value, r.label, 0, 256);
    }
    // Words at those addresses that point at readable memory themselves.
    for (const NamedRegister& r : kDataRegisters) {
        if (c.*r.value <= kSmallValue) continue;
        std::uint64_t words[8];
        // The division keeps whole words only: 20 readable bytes give 2 words, and the 4 bytes
        // left over are ignored.
        const std::size_t readable = platform::ReadMemorySafely(words, c.*r.value, sizeof words) / 8;
        for (std::size_t i = 0; i < readable; ++i) {
            std::uint8_t probe;
            if (words[i] <= kSmallValue || platform::ReadMemorySafely(&probe, words[i], 1) == 0) continue;
            // Room for 16 digits, the "H" and the terminator. The address itself serves as the
            // label, as these targets have no register name.
            char label[kAddressDigits + 2];
            for (int d = 0; d < kAddressDigits; ++d)
                label[d] = "0123456789ABCDEF"[(words[i] >> (4 * (15 - d))) & 15];
            label[kAddressDigits] = 'H';
            label[kAddressDigits + 1] = '\0';
            DumpHexLines(file, words[i], label, 0, 128);
        }
    }
}
