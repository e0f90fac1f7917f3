#pragma once

// For the tests that run the push-pull loops both ways, with the curves four samples at a time
// (AVX2, where the processor has it) and one sample at a time: a table's case beside the choice,
// and the name the pair gives the test.

#include <string>
#include <tuple>

namespace QuadsTestKit
{

// A parameter of testing::Combine(testing::ValuesIn(cases), testing::Bool()).
template <typename Case>
using WithQuads = std::tuple<Case, bool>;

// The case's name, with "Quads" after it where the loops of four samples run.
struct CaseName
{
    template <typename Info>
    std::string operator()(const Info& info) const
    {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Quads" : "");
    }
};

} // namespace QuadsTestKit
