#include "VariantTestHelpers.h"

#include "framework/core/Event.h"
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Ostrum::test
{
namespace
{

TEST(Variant, EqualityFollowsKindsAndTreatsNullAsUnequal)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Variant null;
    const Variant otherNull;

    struct Case
    {
        const char* what;
        Variant a;
        Variant b;
        bool equal;
    };
    const Case cases[] = {
        { "two nulls", Variant(), Variant(), false },
        { "bool true and int 1", Variant::fromBool(true), Variant(1), false },
        { "bools", Variant::fromBool(true), Variant::fromBool(true), true },
        { "ints", Variant(7), Variant(7), true },
        { "0.0 and -0.0", dbl(0.0), dbl(-0.0), true },
        { "NaN and NaN", dbl(nan), dbl(nan), false },
        { "int 1 and double 1.0", Variant(1), dbl(1.0), false },
        { "same texts", str("abc"), str("abc"), true },
        { "different texts", str("abc"), str("abd"), false },
        { "null Strings", Variant::makeEmpty(Variant::stringKind), Variant::makeEmpty(Variant::stringKind), false },
        { "same members", object({ { "a", 1 }, { "b", str("x") } }), object({ { "a", 1 }, { "b", str("x") } }), true },
        { "members in another order", object({ { "a", 1 }, { "b", 2 } }), object({ { "b", 2 }, { "a", 1 } }), false },
        { "objects holding a null member", object({ { "a", Variant() } }), object({ { "a", Variant() } }), false },
        { "same items", array({ 1, str("x"), dbl(0.5) }), array({ 1, str("x"), dbl(0.5) }), true },
        { "items of different counts", array({ 1 }), array({ 1, 1 }), false },
        { "unknown kind numbers", Variant::makeEmpty(9), Variant::makeEmpty(9), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;

    EXPECT_FALSE(null == null);
    EXPECT_FALSE(null == otherNull);
    const Variant nanValue = dbl(nan);
    EXPECT_FALSE(nanValue == nanValue);

    // An object is equal to itself through the same member list, even with null members; an
    // array has no such shortcut.
    const Variant withNullMember = object({ { "a", Variant() } });
    EXPECT_TRUE(withNullMember == withNullMember);
    const Variant withNullItem = array({ 1, Variant() });
    EXPECT_FALSE(withNullItem == withNullItem);
    EXPECT_FALSE(withNullItem == Variant(withNullItem));
}

TEST(Variant, MakeEmptyGivesTheEmptyValueOfEachKind)
{
    EXPECT_EQ(Variant::makeEmpty(Variant::nullKind).getKind(), Variant::nullKind);
    EXPECT_TRUE(Variant::makeEmpty(Variant::boolKind).isBool());
    EXPECT_FALSE(Variant::makeEmpty(Variant::boolKind).getBool());
    EXPECT_TRUE(Variant::makeEmpty(Variant::intKind).isInt());
    EXPECT_EQ(Variant::makeEmpty(Variant::intKind).getInt(), 0);
    EXPECT_TRUE(Variant::makeEmpty(Variant::doubleKind).isDouble());
    EXPECT_EQ(Variant::makeEmpty(Variant::doubleKind).getDouble(), 0.0);

    const Variant s = Variant::makeEmpty(Variant::stringKind);
    EXPECT_TRUE(s.isString());
    EXPECT_TRUE(s.getString().isNull());
    EXPECT_EQ(written(s), "null");

    EXPECT_EQ(Variant::makeEmpty(Variant::objectKind).getObject()->getCount(), 0);
    EXPECT_EQ(Variant::makeEmpty(Variant::arrayKind).getArray()->getCount(), 0);

    const Variant unknown = Variant::makeEmpty(42);
    EXPECT_EQ(unknown.getKind(), 42);
    EXPECT_EQ(written(unknown), "null");
}

TEST(Variant, ToStringTexts)
{
    struct Case
    {
        Variant value;
        const char* text;
    };
    const Case cases[] = {
        { Variant(), "<var::null>" },
        { Variant::fromBool(true), "true" },
        { Variant::fromBool(false), "false" },
        { Variant(7), "7" },
        { Variant(-5), "-5" },
        { dbl(0.25), "0.250000" },
        { dbl(0.0), "0" },
        { dbl(-0.0), "0" },
        { str("A b"), "A b" },
        { object({}), "<var::Object>" },
        { array({}), "<var::Array>" },
        { Variant::makeEmpty(9), "<Unsupported Variant type>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.toString().toStdString(), c.text);

    EXPECT_TRUE(Variant::makeEmpty(Variant::stringKind).toString().isNull());
    const Variant shared = str("shared");
    EXPECT_EQ(shared.toString().getCharPointer(), shared.getString().getCharPointer());
}

TEST(Variant, SetPropertyReplacesInPlaceOrAppends)
{
    Variant v = object({ { "a", 1 }, { "b", 2 } });
    NamedVariantArray& members = *v.getObject();

    members.setProperty(text("a"), str("x"));
    ASSERT_EQ(members.getCount(), 2);
    EXPECT_EQ(members[0].name.toStdString(), "a");
    EXPECT_EQ(members[0].value.getString().toStdString(), "x");

    members.setProperty(text("c"), 3);
    members.setProperty(text("c"), 4);
    ASSERT_EQ(members.getCount(), 3);
    EXPECT_EQ(members[2].name.toStdString(), "c");
    EXPECT_EQ(members[2].value.getInt(), 4);

    EXPECT_TRUE(members.hasProperty(text("b")));
    EXPECT_TRUE(members.hasProperty("b"));
    EXPECT_FALSE(members.hasProperty(text("d")));
    EXPECT_FALSE(members.hasProperty(String()));
}

TEST(Variant, GetPropertyAnswersTheNullSentinelForMissingMembers)
{
    const Variant v = object({ { "present", Variant() }, { "n", 5 } });
    const NamedVariantArray& members = *v.getObject();

    EXPECT_EQ(members.getProperty(text("missing")), &Variant::nullValue);
    EXPECT_EQ(members.getProperty("missing"), &Variant::nullValue);
    EXPECT_EQ(members.getProperty(String()), &Variant::nullValue);

    const Variant* present = members.getProperty(text("present"));
    EXPECT_NE(present, &Variant::nullValue);
    EXPECT_TRUE(present->isNull());
    EXPECT_EQ(present, &members[0].value);
    EXPECT_EQ(members.getProperty("n")->getInt(), 5);
    EXPECT_TRUE(Variant::nullValue.isNull());
}

TEST(Variant, CopiesAreDeepButShareTexts)
{
    const Variant source = object({ { "name", str("Clean") }, { "list", array({ 1, object({ { "x", 2 } }) }) } });
    Variant copy(source);

    // The texts are shared...
    EXPECT_EQ(copy.getObject()->getProperty("name")->getString().getCharPointer(),
              source.getObject()->getProperty("name")->getString().getCharPointer());
    EXPECT_EQ(copy.getObject()->getProperty("name")->getString().getCharPointer()->getReferenceCount(), 2);

    // ...the member and item lists are not.
    copy.getObject()->setProperty(text("name"), str("Crunch"));
    (*copy.getObject())[1].value.getArray()->add(3);
    (*(*copy.getObject())[1].value.getArray())[1].getObject()->setProperty(text("x"), 9);

    EXPECT_EQ(written(source), "{ \"name\" : \"Clean\", \"list\" : [ 1, { \"x\" : 2 } ] }");
    EXPECT_EQ(written(copy), "{ \"name\" : \"Crunch\", \"list\" : [ 1, { \"x\" : 9 }, 3 ] }");

    Variant assigned;
    assigned = source;
    EXPECT_TRUE(sameTree(assigned, source));
    EXPECT_NE(assigned.getObject(), source.getObject());
}

TEST(Variant, ListCopiesKeepTheCountAndTheRoom)
{
    Variant v = Variant::makeObject(3);
    v.getObject()->setProperty(text("a"), 1);
    v.getObject()->setProperty(text("b"), 2);
    const Variant copy(v);
    EXPECT_EQ(copy.getObject()->getCount(), 2);
    EXPECT_EQ(copy.getObject()->getAllocatedSize(), 3);
    EXPECT_EQ(Variant(object({})).getObject()->getAllocatedSize(), 16);

    Variant items = Variant::makeArray(0);
    EXPECT_EQ(items.getArray()->getAllocatedSize(), 0);
    items.getArray()->add(1);
    EXPECT_EQ(Variant(items).getArray()->getAllocatedSize(), items.getArray()->getAllocatedSize());
    EXPECT_EQ(written(Variant(items)), "[ 1 ]");
}

TEST(Variant, AssigningAPartOfTheTreeToItsRootKeepsThePart)
{
    Variant v = object({ { "inner", object({ { "deep", array({ str("kept") }) } }) } });
    v = *v.getObject()->getProperty("inner");
    EXPECT_EQ(written(v), "{ \"deep\" : [ \"kept\" ] }");

    Variant w = array({ array({ 1, 2 }) });
    w = std::move((*w.getArray())[0]);
    EXPECT_EQ(written(w), "[ 1, 2 ]");

    Variant self = object({ { "a", 1 } });
    Variant& same = self;
    self = same;
    EXPECT_EQ(written(self), "{ \"a\" : 1 }");
}

TEST(Variant, SettersReplaceTheValueAndKeepAStringHolder)
{
    Variant v = object({ { "a", 1 } });
    v.setBool(true);
    EXPECT_TRUE(v.isBool());
    EXPECT_TRUE(v.getBool());

    v.setString(text("first"));
    const String* holder = &v.getString();
    v.setString(text("second"));
    EXPECT_EQ(&v.getString(), holder);
    EXPECT_EQ(v.getString().toStdString(), "second");

    v.setInt(3);
    EXPECT_EQ(v.getInt(), 3);
    v.setDouble(0.5);
    EXPECT_EQ(v.getDouble(), 0.5);
    EXPECT_EQ(v.getInt(), 0);
    EXPECT_EQ(v.getObject(), nullptr);

    v.destroyValue();
    EXPECT_TRUE(v.isNull());
}

class CountingPayload : public Event::Payload
{
public:
    explicit CountingPayload(int& releasesSeen) : releases(releasesSeen) {}
    void lastReleased() override { ++releases; }

private:
    int& releases;
};

TEST(Event, ReleasesItsPayloadOnceWhenDestroyed)
{
    int releases = 0;
    auto* payload = new CountingPayload(releases);
    payload->incReferenceCount(); // the test's own reference
    {
        Event event("Model Loaded", payload);
        EXPECT_STREQ(event.getName(), "Model Loaded");
        EXPECT_EQ(event.getPayload(), payload);
        EXPECT_EQ(payload->getReferenceCount(), 2);
    }
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(payload->getReferenceCount(), 1);
    Event::Payload::release(payload);
    EXPECT_EQ(releases, 1);

    const Event bare("Bare");
    EXPECT_EQ(bare.getPayload(), nullptr);
}

} // namespace
} // namespace Ostrum::test
