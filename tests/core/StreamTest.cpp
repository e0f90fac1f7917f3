#include "TemporaryFolder.h"

#include "framework/core/FileStreams.h"
#include "framework/core/MemoryStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{
using Ostrum::File;
using Ostrum::HeapBlock;
using Ostrum::String;
using testing_support::text;

struct Bytes : HeapBlock<unsigned char>
{
    Bytes() = default;
    explicit Bytes(const std::string& s) { copyFrom(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int64_t>(s.size())); }
    std::string str() const { return std::string(reinterpret_cast<const char*>(getData()), static_cast<size_t>(getSize())); }
};

// Records the size of every read it is asked for.
struct CountingStream : Ostrum::MemoryInputStream
{
    using MemoryInputStream::MemoryInputStream;
    int64_t read(void* buffer, int64_t count) override
    {
        requests.push_back(count);
        return MemoryInputStream::read(buffer, count);
    }
    std::vector<int64_t> requests;
};

class Streams : public testing_support::TemporaryFolderTest
{
};

// The input cases run over a memory stream and over a file stream of the same bytes.
TEST_F(Streams, InputPrimitivesAndText)
{
    const std::string content = "abcdefghij";
    writeBytes("work/ten.bin", content);
    const Bytes memory(content);
    Ostrum::MemoryInputStream memoryStream(memory);
    Ostrum::FileInputStream fileStream(file("work/ten.bin"));
    ASSERT_TRUE(fileStream.openedOk());

    for (Ostrum::InputStream* in : { static_cast<Ostrum::InputStream*>(&memoryStream), static_cast<Ostrum::InputStream*>(&fileStream) })
    {
        EXPECT_EQ(in->getTotalLength(), 10);
        EXPECT_TRUE(in->setPosition(-5));
        EXPECT_EQ(in->getPosition(), 0);
        EXPECT_TRUE(in->setPosition(20));
        EXPECT_EQ(in->getPosition(), 10);
        EXPECT_TRUE(in->isExhausted());
        char byte = 0;
        EXPECT_EQ(in->read(&byte, 1), 0);

        in->setPosition(0);
        EXPECT_EQ(text(in->readString(3)), "abc");
        EXPECT_TRUE(in->isValidUTF8Text());
        EXPECT_EQ(in->getPosition(), 3);
        EXPECT_EQ(text(in->readRemainingAsString()), "defghij");
        EXPECT_TRUE(in->isExhausted());
        EXPECT_TRUE(in->getStatus().ok);
    }

    const Bytes abcd("abcd");
    Ostrum::MemoryInputStream four(abcd);
    EXPECT_EQ(text(four.readString(10)), "abcd");
    EXPECT_EQ(four.getPosition(), 4);

    const Bytes withNul(std::string("ab\0cd", 5));
    Ostrum::MemoryInputStream nul(withNul);
    EXPECT_EQ(text(nul.readString(5)), "ab");

    const Bytes invalid("ok\xC3");
    Ostrum::MemoryInputStream bad(invalid);
    EXPECT_FALSE(bad.isValidUTF8Text());
    EXPECT_EQ(bad.getPosition(), 0);
}

TEST_F(Streams, LineEndings)
{
    const Bytes bytes(std::string("a\r\nb\rc\nd\r\n\r\ne\0f\n\nlast", 22));
    Ostrum::MemoryInputStream in(bytes);
    std::vector<std::string> lines;
    while (!in.isExhausted())
        lines.push_back(text(in.readNextLine()));
    EXPECT_EQ(lines, (std::vector<std::string>{ "a", "b", "c", "d", "", "e", "f", "", "last" }));
    EXPECT_EQ(text(in.readNextLine()), "");

    const Bytes lone("x\r");
    Ostrum::MemoryInputStream endsWithReturn(lone);
    EXPECT_EQ(text(endsWithReturn.readNextLine()), "x");
    EXPECT_TRUE(endsWithReturn.isExhausted());

    const std::string longLine(100000, 'z');
    const Bytes big(longLine + "\n");
    Ostrum::MemoryInputStream longStream(big);
    EXPECT_EQ(text(longStream.readNextLine()), longLine);
}

TEST_F(Streams, ReadIntoBlock)
{
    const Bytes ten("0123456789");
    CountingStream in(ten);
    Bytes block("xy");
    EXPECT_TRUE(in.readIntoBlock(block, 4));
    EXPECT_EQ(block.str(), "xy0123456789");
    EXPECT_EQ(in.requests, (std::vector<int64_t>{ 4, 4, 2 }));

    // A stream that delivers nothing before its end (here: a directory opened as a file, whose
    // reads fail) ends the loop and reports false instead of growing the block for ever.
    makeFolder("work/folder");
    Ostrum::FileInputStream folder(file("work/folder"));
    Bytes nothing;
    EXPECT_FALSE(folder.isExhausted());
    EXPECT_FALSE(folder.readIntoBlock(nothing, 1024));
    EXPECT_EQ(nothing.getSize(), 0);
    EXPECT_FALSE(folder.getStatus().ok);
    EXPECT_FALSE(folder.getStatus().message.isEmpty());
    EXPECT_EQ(text(folder.readNextLine()), "");
}

TEST_F(Streams, FailedOpenDeliversNothingAndSaysWhy)
{
    Ostrum::FileInputStream missing(file("work/missing.txt"));
    EXPECT_FALSE(missing.openedOk());
    EXPECT_FALSE(missing.getStatus().ok);
    EXPECT_EQ(missing.getStatus().code, 0);
    EXPECT_EQ(missing.getTotalLength(), 0);
    EXPECT_TRUE(missing.isExhausted());
    char buffer[4];
    EXPECT_EQ(missing.read(buffer, 4), 0);

    Ostrum::FileOutputStream out(file("work/no-folder/out.txt"));
    EXPECT_FALSE(out.open());
    EXPECT_FALSE(out.getStatus().ok);
    EXPECT_TRUE(out.write("abc", 3)); // buffered
    EXPECT_FALSE(out.flush());        // the first write-out fails
    EXPECT_FALSE(out.close());
    EXPECT_FALSE(out.truncate().ok);
}

TEST_F(Streams, TextWriting)
{
    const struct
    {
        const char* text;
        bool utf16;
        bool mark;
        std::string bytes;
    } cases[] = {
        { "a\nb\r\nc\rd", false, false, "a\r\nb\r\nc\rd" },
        { "\n\n", false, false, "\r\n\r\n" },
        { "x\n", true, true,
          std::string("\xFF\xFE"
                      "x\0\r\0\n\0",
                      8) },
        { "\r\n", true, false, std::string("\r\0\n\0", 4) },
        { "\xC3\xA9", true, false, std::string("\xE9\0", 2) },
        { "\xF0\x9F\x98\x80", true, false, std::string("\x3D\xD8\x00\xDE", 4) },
        { "", true, true, "\xFF\xFE" },
    };
    for (const auto& c : cases)
    {
        Bytes target;
        Ostrum::MemoryOutputStream out(target);
        EXPECT_TRUE(out.writeText(String::fromUTF8(c.text), c.utf16, c.mark));
        EXPECT_EQ(target.str(), c.bytes) << c.text;
    }

    // A raw text whose sequence decodes above U+10FFFF (lead 0xF4 with a large second byte) has
    // no UTF-16 form: it is written as U+FFFD, as everywhere else, not as a bogus surrogate.
    {
        Bytes target;
        Ostrum::MemoryOutputStream out(target);
        EXPECT_TRUE(out.writeText(String::fromUTF8Bytes("a\xF4\x90\x80\x80", 5), true, false));
        EXPECT_EQ(target.str(), std::string("a\0\xFD\xFF", 4));
    }

    Bytes target;
    Ostrum::MemoryOutputStream out(target);
    out << 0.0 << " " << 1.5 << " " << true << " " << static_cast<char>(65) << static_cast<char>(0xE9) << " " << static_cast<int16_t>(-5)
        << " " << static_cast<uint64_t>(18446744073709551615ull) << " " << static_cast<char16_t>(65) << " " << 2.5f << " "
        << String::fromUTF8("s\n");
    EXPECT_EQ(target.str(), "0 1.500000 true A\xC3\xA9 -5 18446744073709551615 65 2.500000 s\r\n");

    Bytes values;
    Ostrum::MemoryOutputStream valueOut(values);
    valueOut.writeInt(0x01020304);
    valueOut.writeShort(-2);
    valueOut.writeBool(true);
    valueOut.writeDouble(1.0);
    valueOut.writeUTF8("r\n");
    EXPECT_EQ(values.str(), std::string("\x04\x03\x02\x01\xFE\xFF\x01\0\0\0\0\0\0\xF0\x3Fr\n", 17));
}

TEST_F(Streams, MemoryOutput)
{
    Bytes target;
    Ostrum::MemoryOutputStream out(target);
    EXPECT_TRUE(out.write("ab", 2));
    EXPECT_TRUE(out.write("cd", 2));
    EXPECT_EQ(target.str(), "abcd");
    EXPECT_EQ(out.getPosition(), 4);
    EXPECT_FALSE(out.setPosition(-1));
    EXPECT_TRUE(out.setPosition(1));
    out.write("X", 1);
    EXPECT_EQ(target.str(), "aXcd");
    EXPECT_TRUE(out.setPosition(6));
    out.write("Z", 1);
    EXPECT_EQ(target.str(), std::string("aXcd\0\0Z", 7));
}

TEST_F(Streams, FileOutputAppendsUnlessRewound)
{
    writeBytes("work/hundred.bin", std::string(100, 'h'));
    {
        Ostrum::FileOutputStream out(file("work/hundred.bin"));
        ASSERT_TRUE(out.open());
        EXPECT_EQ(out.getPosition(), 100);
        EXPECT_TRUE(out.setPosition(0));
        EXPECT_TRUE(out.truncate().ok);
        EXPECT_TRUE(out.write("1", 1));
    }
    EXPECT_EQ(readBytes("work/hundred.bin"), "1");

    writeBytes("work/append.txt", "abc");
    {
        Ostrum::FileOutputStream out(file("work/append.txt"));
        out.open();
        out.writeUTF8("d\ne");
        EXPECT_TRUE(out.close());
        EXPECT_TRUE(out.getStatus().ok);
    }
    EXPECT_EQ(readBytes("work/append.txt"), "abcd\r\ne");

    // Writes of at least the buffer size go straight to the file once the buffer is written out.
    Ostrum::FileOutputStream out(file("work/big.bin"));
    ASSERT_TRUE(out.open());
    out.write("0123456789", 10);
    EXPECT_EQ(file("work/big.bin").getSize(), 0);
    const std::string big(20000, 'b');
    EXPECT_TRUE(out.write(big.data(), 20000));
    EXPECT_EQ(file("work/big.bin").getSize(), 20010);
    EXPECT_EQ(out.getPosition(), 20010);
    out.write("e", 1);
    EXPECT_EQ(file("work/big.bin").getSize(), 20010);
    EXPECT_TRUE(out.close());
    EXPECT_EQ(file("work/big.bin").getSize(), 20011);
    EXPECT_EQ(readBytes("work/big.bin"), "0123456789" + big + "e");
}
} // namespace
