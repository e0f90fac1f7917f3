// The products' host parameters as a workstation meets them: every value text reads back to its
// value. Each product processor on the plug-in base is one line of the table below.
#include "tests/application/juce_ext/ParameterTextChecks.h"
#include "tests/plugin/TestProductProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
struct Product
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioProcessor>()> make;
};

const Product products[] = {
    { "TestProduct", [] { return std::make_unique<RigvaleTestProductProcessor>(); } },
};

class ProductParameters : public ::testing::TestWithParam<Product>
{
};

TEST_P(ProductParameters, EveryValueTextReadsBackToItsValue)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    const std::unique_ptr<juce::AudioProcessor> processor = GetParam().make();
    ASSERT_GT(processor->getParameters().size(), 0);
    parameter_text_checks::expectTextsReadBack(*processor);
}

INSTANTIATE_TEST_SUITE_P(Products, ProductParameters, ::testing::ValuesIn(products),
                         [](const ::testing::TestParamInfo<Product>& info) { return std::string(info.param.name); });
} // namespace
