// Assembling text in a growing buffer.
#include "framework/core/StringBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ostrum;

TEST(StringBuilder, GrowthFollowsTheDoublingRule)
{
    struct Case
    {
        int64_t appended;
        int64_t allocated;
    };
    const Case cases[] = {
        { 0, 128 },   { 127, 128 }, { 128, 255 },  { 200, 255 },
        { 254, 255 }, { 255, 509 }, { 600, 1017 }, { 5000, 8129 }, // 8129 = 2 * 4064 + 1, one append doubling several times
    };
    for (const auto& c : cases)
    {
        StringBuilder builder;
        const std::string bytes(static_cast<size_t>(c.appended), 'x');
        builder.append(bytes.c_str());
        EXPECT_EQ(builder.getLength(), c.appended);
        EXPECT_EQ(builder.getAllocatedSize(), c.allocated) << c.appended;
        EXPECT_EQ(builder.getData()[c.appended], 0) << "the content stays NUL-terminated";
        EXPECT_EQ(std::string(builder.getData()), bytes);
    }

    // Growing step by step runs 128, 255, 509, 1017.
    StringBuilder builder;
    std::vector<int64_t> sizes{ builder.getAllocatedSize() };
    for (int i = 0; i < 1000; ++i)
    {
        builder.append("a");
        if (builder.getAllocatedSize() != sizes.back())
            sizes.push_back(builder.getAllocatedSize());
    }
    EXPECT_EQ(sizes, (std::vector<int64_t>{ 128, 255, 509, 1017 }));
}

TEST(StringBuilder, AppendsAndConversion)
{
    StringBuilder builder;
    builder.append("");
    builder.append(nullptr);
    EXPECT_EQ(builder.getLength(), 0);
    EXPECT_EQ(builder.getAllocatedSize(), 128);
    EXPECT_EQ(builder.toString().getLength(), 0);
    EXPECT_FALSE(builder.toString().isNull());

    builder.append("{\"Name\":");
    builder.appendBytes("\"Cr\xC3\xA8me\"}xyz", 9);
    EXPECT_EQ(std::string(builder.getData()), "{\"Name\":\"Cr\xC3\xA8me\"}");
    EXPECT_EQ(builder.toString().getLength(), 16);

    // toString normalises; the raw route keeps the bytes.
    StringBuilder malformed;
    malformed.append("a\xF8");
    EXPECT_EQ(malformed.toString().toStdString(), "a\xEF\xBF\xBD");
    EXPECT_EQ(String::fromUTF8Bytes(malformed.getData(), malformed.getLength()).toStdString(), "a\xF8");
}

TEST(StringBuilder, TakeStringHandsTheBytesOverAsTheyAre)
{
    StringBuilder builder;
    builder.append("a\xF8");
    builder.appendByte('!');
    const char* assembled = builder.getData();
    const String taken = builder.takeString();
    EXPECT_EQ(taken.toUTF8(), assembled);     // the buffer itself, no copy
    EXPECT_EQ(taken.toStdString(), "a\xF8!"); // no normalisation
    EXPECT_EQ(taken.getLength(), taken.countCodePoints());

    // The builder is empty afterwards and grows again from nothing.
    EXPECT_EQ(builder.getLength(), 0);
    EXPECT_EQ(builder.takeString().toStdString(), "");
    builder.append("next");
    EXPECT_EQ(std::string(builder.getData()), "next");
    EXPECT_EQ(builder.takeString().toStdString(), "next");
}
