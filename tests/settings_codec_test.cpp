// The archive forms of settings.dat: length prefixes, 16-bit strings, faults.
#include "settings/archive.h"
#include "settings/byte_reader.h"

#include "settings_bytes.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace settings {
namespace {

using settings_test::Bytes;
using settings_test::Concat;
using namespace std::literals;

// A failed read leaves the position where it was, so a later, smaller read still gets those bytes;
// the largest 64-bit count must fail the bound check instead of wrapping past it.
TEST(ByteReader, ReadPastTheEndFailsAndMovesNothing)
{
    const Bytes bytes = {0x01, 0x02, 0x03};
    ByteReader reader(bytes);
    EXPECT_FALSE(reader.ReadU32LE());
    EXPECT_FALSE(reader.ReadBytes(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ(reader.position(), 0u);
    // Little-endian: 0x01 then 0x02 read as 0x0201, and the one byte left is too short for another
    // 16-bit read but still serves ReadU8.
    EXPECT_EQ(reader.ReadU16LE(), 0x0201);
    EXPECT_FALSE(reader.ReadU16LE());
    EXPECT_EQ(reader.ReadU8(), 0x03);
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST(ArchiveInteger, IsLittleEndianAndSigned)
{
    const Bytes bytes = Concat({"\x0B\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x00\x00\x80\x01\x02"sv});
    ByteReader reader(bytes);
    std::int32_t value = 7;
    // ReadInt32LE returns an empty result on success and a fault when the bytes run out, hence
    // ASSERT_FALSE for a good read.
    ASSERT_FALSE(ReadInt32LE(reader, value));
    EXPECT_EQ(value, 11);
    ASSERT_FALSE(ReadInt32LE(reader, value));
    EXPECT_EQ(value, -1);
    ASSERT_FALSE(ReadInt32LE(reader, value));
    // Bytes 00 00 00 80 set only the sign bit, which a signed read gives as the lowest int32.
    EXPECT_EQ(value, std::numeric_limits<std::int32_t>::min());
    // With two bytes left the read fails and the target keeps the INT32_MIN from before.
    EXPECT_TRUE(ReadInt32LE(reader, value));  // two bytes left
    EXPECT_EQ(value, std::numeric_limits<std::int32_t>::min());

    Bytes written;
    // Two's complement of -2 is 0xFFFFFFFE, stored lowest byte first.
    WriteInt32LE(written, -2);
    EXPECT_EQ(written, Concat({"\xFE\xFF\xFF\xFF"sv}));
}

// One writer case: the text length and the exact prefix bytes the writer must put before the text.
struct PrefixCase {
    std::size_t length;
    Bytes prefix;
};

// Lets gtest show a case by its length in failure output instead of dumping raw bytes.
void PrintTo(const PrefixCase& c, std::ostream* os)
{
    *os << c.length;
}

class WriterPrefix : public testing::TestWithParam<PrefixCase> {};

// The writer takes the shortest form; 0xFF, 0xFFFE and 0xFFFF are escapes.
TEST_P(WriterPrefix, IsExactAndReadsBack)
{
    const PrefixCase& c = GetParam();
    const std::string text(c.length, 'x');
    Bytes written;
    WriteArchiveString(written, text);
    // The prefix and the text must fill the output exactly, with nothing between or after them.
    ASSERT_EQ(written.size(), c.prefix.size() + c.length);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + c.prefix.size()), c.prefix);
    EXPECT_EQ(std::string(written.begin() + c.prefix.size(), written.end()), text);

    // Reading back must use up every written byte, so the prefix form read matches the one
    // written.
    ByteReader reader(written);
    std::string read;
    ASSERT_FALSE(ReadArchiveString(reader, read));
    EXPECT_EQ(read, text);
    EXPECT_EQ(reader.remaining(), 0u);
}

// 254 fits one byte; 255 cannot, since 0xFF escapes, so it becomes FF then 16-bit 0x00FF; 65534
// would look like the 0xFFFE wide marker, so it takes FF FFFF and a 32-bit length.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, WriterPrefix,
    testing::Values(PrefixCase{0, Concat({"\x00"sv})},  //
                    PrefixCase{254, Concat({"\xFE"sv})},
                    PrefixCase{255, Concat({"\xFF\xFF\x00"sv})},
                    PrefixCase{65533, Concat({"\xFF\xFD\xFF"sv})},
                    PrefixCase{65534, Concat({"\xFF\xFF\xFF\xFE\xFF\x00\x00"sv})}),
    [](const testing::TestParamInfo<PrefixCase>& info) { return "Length" + std::to_string(info.param.length); });

// One reader case: its name also names the test, and text is the expected result.
struct ReadCase {
    const char* name;
    Bytes bytes;
    std::string text;  // Windows-1252
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReaderForm : public testing::TestWithParam<ReadCase> {};

TEST_P(ReaderForm, ReadsTheText)
{
    const ReadCase& c = GetParam();
    ByteReader reader(c.bytes);
    // Starting from "old" shows the read replaces the target, even with an empty string.
    std::string read = "old";
    ASSERT_FALSE(ReadArchiveString(reader, read));
    EXPECT_EQ(read, c.text);
    EXPECT_EQ(reader.remaining(), 0u);
}

// In WideConverted the prefix 6 counts 16-bit units: the surrogate pair uses two of them yet gives
// one '?', so six units make five bytes.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReaderForm,
    testing::Values(
        // Longer prefixes than the writer would use for the same length.
        ReadCase{"Short16BitPrefix", Concat({"\xFF\x05\x00" "Hello"sv}), "Hello"},
        ReadCase{"Short32BitPrefix", Concat({"\xFF\xFF\xFF\x05\x00\x00\x00" "Hello"sv}), "Hello"},
        ReadCase{"Empty32BitPrefix", Concat({"\xFF\xFF\xFF\x00\x00\x00\x00"sv}), ""},
        // 16-bit characters: marker 0xFF 0xFFFE, then a prefix of any form.
        ReadCase{"Wide8BitPrefix", Concat({"\xFF\xFE\xFF\x02H\x00i\x00"sv}), "Hi"},
        ReadCase{"Wide16BitPrefix", Concat({"\xFF\xFE\xFF\xFF\x02\x00H\x00i\x00"sv}), "Hi"},
        ReadCase{"Wide32BitPrefix", Concat({"\xFF\xFE\xFF\xFF\xFF\xFF\x02\x00\x00\x00H\x00i\x00"sv}), "Hi"},
        ReadCase{"WideEmpty", Concat({"\xFF\xFE\xFF\x00"sv}), ""},
        // é, €, the undefined 0x81 kept, a CJK character and an emoji (a
        // surrogate pair, one character) that Windows-1252 cannot hold.
        ReadCase{"WideConverted", Concat({"\xFF\xFE\xFF\x06\xE9\x00\xAC\x20\x81\x00\x2D\x4E\x3D\xD8\x00\xDE"sv}),
                 "\xE9\x80\x81??"},
        // Surrogates without their partner, each one character.
        ReadCase{"WideUnpairedSurrogates", Concat({"\xFF\xFE\xFF\x04\x00\xD8" "A\x00\x00\xDC\x3D\xD8"sv}), "?A??"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// One fault case: the bytes that run short and the exact message expected.
struct FaultCase {
    const char* name;
    Bytes bytes;
    std::string message;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReaderFault : public testing::TestWithParam<FaultCase> {};

// A string that runs past the end is a fault that says why, and the target
// keeps its old value.
TEST_P(ReaderFault, SaysWhyAndKeepsTheOldText)
{
    const FaultCase& c = GetParam();
    ByteReader reader(c.bytes);
    std::string read = "old";
    const auto fault = ReadArchiveString(reader, read);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->message, c.message);
    // neededSize reports how many bytes the string would have needed, which must exceed what the
    // input holds.
    EXPECT_GT(fault->neededSize, c.bytes.size());
    EXPECT_EQ(read, "old");
}

// HugeLength announces 0xFFFFFFFF with 10 bytes behind; WideOddByteCount needs 6 bytes but has 5;
// in WideHugeLength the byte count 2 × 4294967295 = 8589934590 goes beyond 32 bits and is reported
// without wrapping.
INSTANTIATE_TEST_SUITE_P(
    Faults, ReaderFault,
    testing::Values(
        FaultCase{"Nothing", {}, "the file ends before the length prefix is complete"},
        FaultCase{"Cut16BitPrefix", Concat({"\xFF\x05"sv}), "the file ends before the length prefix is complete"},
        FaultCase{"Cut32BitPrefix", Concat({"\xFF\xFF\xFF\x05\x00\x00"sv}),
                  "the file ends before the length prefix is complete"},
        FaultCase{"CutWidePrefix", Concat({"\xFF\xFE\xFF"sv}), "the file ends before the length prefix is complete"},
        FaultCase{"CutText", Concat({"\x05" "Hel"sv}), "the length prefix announces 5 characters, more than the file holds"},
        FaultCase{"HugeLength", Concat({"\xFF\xFF\xFF\xFF\xFF\xFF\xFF" "0123456789"sv}),
                  "the length prefix announces 4294967295 characters, more than the file holds"},
        FaultCase{"WideOddByteCount", Concat({"\xFF\xFE\xFF\x03H\x00i\x00!"sv}),
                  "the length prefix announces 3 16-bit characters (6 bytes), more than the file holds"},
        FaultCase{"WideHugeLength", Concat({"\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF" "0123"sv}),
                  "the length prefix announces 4294967295 16-bit characters (8589934590 bytes), more than the file holds"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace settings
