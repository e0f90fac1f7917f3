#include "framework/application/units/ParameterBinder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Ostrum;

namespace
{

TEST(ParameterBinder, LooksUpBothWays)
{
    ParameterBinder binder;
    binder.bind(3, 1);
    binder.bind(4, 2);
    EXPECT_EQ(binder.target(3), 1);
    EXPECT_EQ(binder.target(4), 2);
    EXPECT_EQ(binder.source(2), 4);
    EXPECT_EQ(binder.source(1), 3);
    EXPECT_EQ(binder.targetOf(5, -1), -1);
    EXPECT_EQ(binder.sourceOf(9, 77), 77);
    EXPECT_TRUE(binder.isSourceBound(3));
    EXPECT_FALSE(binder.isSourceBound(1));
    EXPECT_TRUE(binder.isTargetBound(1));
    EXPECT_FALSE(binder.isTargetBound(3));
    EXPECT_EQ(binder.bindingCount(), 2);
}

TEST(ParameterBinder, RebindingKeepsTheDirectionsApart)
{
    struct Step
    {
        bool bind;
        int source;
        int target;
    };
    struct Lookup
    {
        bool forward;
        int key;
        int expected; // -100: not bound
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        std::vector<Lookup> lookups;
        int count;
    };
    const Case cases[] = {
        { "a source re-bound to another target: the old target still names it",
          { { true, 3, 1 }, { true, 3, 7 } },
          { { true, 3, 7 }, { false, 1, 3 }, { false, 7, 3 } },
          1 },
        { "a second source bound to a target: the target names the second only",
          { { true, 3, 1 }, { true, 5, 1 } },
          { { true, 3, 1 }, { true, 5, 1 }, { false, 1, 5 } },
          2 },
        { "unbind removes exactly the keys it is given",
          { { true, 3, 1 }, { false, 3, 9 } },
          { { true, 3, -100 }, { false, 1, 3 }, { false, 9, -100 } },
          0 },
        { "unbind of a pair never bound is no error", { { true, 2, 4 }, { false, 8, 8 } }, { { true, 2, 4 }, { false, 4, 2 } }, 1 },
        { "negative indices are ordinary keys",
          { { true, -1, -5 }, { true, 0, -1 } },
          { { true, -1, -5 }, { false, -5, -1 }, { true, 0, -1 }, { false, -1, 0 } },
          2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParameterBinder binder;
        for (const auto& s : c.steps)
        {
            if (s.bind)
                binder.bind(s.source, s.target);
            else
                binder.unbind(s.source, s.target);
        }
        for (const auto& l : c.lookups)
        {
            const int found = l.forward ? binder.targetOf(l.key, -100) : binder.sourceOf(l.key, -100);
            EXPECT_EQ(found, l.expected) << (l.forward ? "forward " : "backward ") << l.key;
            EXPECT_EQ(l.forward ? binder.isSourceBound(l.key) : binder.isTargetBound(l.key), l.expected != -100);
        }
        EXPECT_EQ(binder.bindingCount(), c.count);
    }
}

TEST(ParameterBinder, ManyBindingsSurviveTheMapsGrowing)
{
    // 180 host parameters onto the units' own indices, as the rig binds them.
    ParameterBinder binder;
    for (int h = 0; h < 180; ++h)
        binder.bind(h, h % 37);
    EXPECT_EQ(binder.bindingCount(), 180);
    for (int h = 0; h < 180; ++h)
        EXPECT_EQ(binder.target(h), h % 37);
    // Each target names the last source bound to it.
    for (int t = 0; t < 37; ++t)
        EXPECT_EQ(binder.source(t), t + 37 * ((179 - t) / 37));
}

TEST(ParameterBinder, NamesAreBoundAndMatchedExactly)
{
    ParameterBinder binder;
    const String noiseGate = String::fromUTF8("Noise Gate Threshold");
    const String threshold = String::fromUTF8("Threshold");
    const String fallback = String::fromUTF8("none");
    binder.bindNames(noiseGate, threshold);

    EXPECT_EQ(binder.targetName(noiseGate).toStdString(), "Threshold");
    EXPECT_EQ(binder.sourceName(threshold).toStdString(), "Noise Gate Threshold");
    EXPECT_TRUE(binder.isSourceNameBound(noiseGate));
    EXPECT_TRUE(binder.isTargetNameBound(threshold));
    EXPECT_FALSE(binder.isSourceNameBound(String::fromUTF8("noise gate threshold")));
    EXPECT_EQ(&binder.targetNameOf(String::fromUTF8("noise gate threshold"), fallback), &fallback);
    EXPECT_TRUE(binder.targetName(threshold).isNull());
    EXPECT_EQ(binder.nameBindingCount(), 1);

    binder.unbindNames(noiseGate, threshold);
    EXPECT_EQ(binder.nameBindingCount(), 0);
    EXPECT_FALSE(binder.isTargetNameBound(threshold));
    // The index maps are separate.
    EXPECT_EQ(binder.bindingCount(), 0);
}

} // namespace
