#include "VariantTestHelpers.h"

#include "framework/core/JSON.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace Ostrum::test
{
namespace
{

/** Builds documents of nested objects and arrays holding every kind of value, with texts in many
    scripts, control characters, quotes and backslashes. */
class DocumentGenerator
{
public:
    explicit DocumentGenerator(uint32_t seed) : random(seed) {}

    Variant document()
    {
        Variant root = Variant::makeEmpty(Variant::objectKind);
        root.getObject()->setProperty(text(""), str("the empty name"));
        for (int i = 0; i < 8; ++i)
            root.getObject()->setProperty(name(i), container(0));
        return root;
    }

private:
    static constexpr int maximumDepth = 6;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    std::string words(int count)
    {
        static const char* const pieces[] = {
            "Clean",       "Grüße aus Köln",
            "Ελληνικά",    "Русский текст",
            "Հայերեն",     "עברית",
            "العربية",     "हिन्दी",
            "ไทย",         "ქართული",
            "中文字符",    "日本語のテキスト",
            "한국어",      "🎸🔊",
            "e\u0301",     "Ⅻ ①",
            "\U0001D11E",  "𐍈",
            "Ꭰ Cherokee",  "ᚠᚢᚦ",
            "say \"hi\"",  "C:\\Presets\\",
            "a/b",         "line\nbreak",
            "tab\there",   "\r\n",
            "\x01\x1f",    "\x7f",
            "{ [ , : ] }", "null",
            "0.5",
        };
        std::string out;
        for (int i = 0; i < count; ++i)
        {
            if (i > 0)
                out += ' ';
            out += pieces[pick(static_cast<int>(std::size(pieces)))];
        }
        return out;
    }

    String name(int index) { return String::fromUTF8((words(1 + pick(2)) + " " + std::to_string(index)).c_str()); }

    double number()
    {
        static const double specials[] = {
            0.0,
            -0.0,
            0.5,
            1.0,
            -1.0,
            1e20,
            1e-7,
            1.0 / 3.0,
            static_cast<double>(0.1f),
            static_cast<double>(0.7f),
            2147483648.0,
            std::numeric_limits<double>::denorm_min(),
            std::numeric_limits<double>::min(),
            std::numeric_limits<double>::max(),
            std::numeric_limits<double>::lowest(),
            std::numeric_limits<double>::epsilon(),
        };
        switch (pick(4))
        {
            case 0: return specials[pick(static_cast<int>(std::size(specials)))];
            case 1: return static_cast<double>(std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
            case 2: return std::uniform_real_distribution<double>(-1e6, 1e6)(random);
            default:
            {
                // Any finite bit pattern.
                for (;;)
                {
                    const uint64_t bits = (static_cast<uint64_t>(random()) << 32) | random();
                    double x;
                    std::memcpy(&x, &bits, sizeof(x));
                    if (std::isfinite(x))
                        return x;
                }
            }
        }
    }

    Variant scalar()
    {
        switch (pick(6))
        {
            case 0: return Variant();
            case 1: return Variant::fromBool(pick(2) == 1);
            case 2:
            {
                static const int32_t specials[] = { 0, -1, 1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() };
                if (pick(2) == 0)
                    return Variant(specials[pick(5)]);
                return Variant(static_cast<int32_t>(random()));
            }
            case 3: return Variant::fromDouble(number());
            default: return Variant::fromUTF8(words(pick(4)).c_str());
        }
    }

    Variant container(int depth)
    {
        const bool isObject = pick(2) == 0;
        Variant v = Variant::makeEmpty(isObject ? Variant::objectKind : Variant::arrayKind);
        const int n = pick(7);
        for (int i = 0; i < n; ++i)
        {
            Variant item = depth < maximumDepth && pick(3) == 0 ? container(depth + 1) : scalar();
            if (isObject)
                v.getObject()->setProperty(name(i), item);
            else
                v.getArray()->add(item);
        }
        return v;
    }

    std::mt19937 random;
};

/** Whether nlohmann-json's tree holds the same values (its objects keep their keys sorted, so
    members are matched by name). */
bool sameValues(const Variant& v, const nlohmann::json& j)
{
    switch (v.getKind())
    {
        case Variant::nullKind: return j.is_null();
        case Variant::boolKind: return j.is_boolean() && j.get<bool>() == v.getBool();
        case Variant::intKind: return j.is_number_integer() && j.get<int64_t>() == v.getInt();
        case Variant::doubleKind:
        {
            if (!j.is_number_float())
                return false;
            const double x = v.getDouble();
            const double y = j.get<double>();
            return std::memcmp(&x, &y, sizeof(double)) == 0;
        }
        case Variant::stringKind: return j.is_string() && j.get_ref<const std::string&>() == v.getString().toStdString();
        case Variant::objectKind:
        {
            const NamedVariantArray& members = *v.getObject();
            if (!j.is_object() || j.size() != static_cast<size_t>(members.getCount()))
                return false;
            for (int i = 0; i < members.getCount(); ++i)
            {
                const auto found = j.find(members[i].name.toStdString());
                if (found == j.end() || !sameValues(members[i].value, *found))
                    return false;
            }
            return true;
        }
        case Variant::arrayKind:
        {
            const VariantArray& items = *v.getArray();
            if (!j.is_array() || j.size() != static_cast<size_t>(items.getCount()))
                return false;
            for (int i = 0; i < items.getCount(); ++i)
                if (!sameValues(items[i], j[static_cast<size_t>(i)]))
                    return false;
            return true;
        }
        default: return false;
    }
}

TEST(JSONRoundTrip, GeneratedDocumentsSurviveWritingAndReading)
{
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        DocumentGenerator generator(seed);
        const Variant original = generator.document();
        const String text = JSON::write(original);

        Variant back;
        const Result result = JSON::parse(text, back);
        ASSERT_TRUE(result.ok) << "seed " << seed << ": " << result.message.toStdString();
        ASSERT_TRUE(sameTree(original, back)) << "seed " << seed;
        EXPECT_EQ(JSON::write(back).toStdString(), text.toStdString()) << "seed " << seed;
    }
}

TEST(JSONRoundTrip, WrittenTextReadsToTheSameValuesInNlohmannJson)
{
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        DocumentGenerator generator(seed);
        const Variant original = generator.document();
        const std::string text = JSON::write(original).toStdString();

        nlohmann::json j;
        ASSERT_NO_THROW(j = nlohmann::json::parse(text)) << "seed " << seed;
        EXPECT_TRUE(sameValues(original, j)) << "seed " << seed;
    }
}

TEST(JSONRoundTrip, ReadsWhatNlohmannJsonWrites)
{
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        DocumentGenerator generator(seed);
        const nlohmann::json j = nlohmann::json::parse(JSON::write(generator.document()).toStdString());

        for (const int indent : { -1, 4 })
        {
            Variant back;
            const Result result = JSON::parse(String::fromUTF8(j.dump(indent).c_str()), back);
            ASSERT_TRUE(result.ok) << "seed " << seed << ": " << result.message.toStdString();
            EXPECT_TRUE(sameValues(back, j)) << "seed " << seed << ", indent " << indent;
        }
    }
}

} // namespace
} // namespace Ostrum::test
