#pragma once

// A preamplifier model whose elements are listed once: the model names every element of its
// chains in chainElements() (in any order), and re-rating and reset walk that list, so a new
// element cannot be processed but forgotten at a rate change or a reset.

#include "Source/amp/PreampChain.h"
#include "Source/amp/RigvalePreampModel.h"

#include <tuple>

namespace Ostrum
{

template <typename Model>
class PreampChainModel : public RigvalePreampModel
{
public:
    using RigvalePreampModel::RigvalePreampModel;

protected:
    void onSampleRate(float rate) override
    {
        std::apply([rate](auto&... elements) { setPreampChainSampleRate(rate, elements...); }, model().chainElements());
    }

    void onReset() override
    {
        std::apply([](auto&... elements) { resetPreampChain(elements...); }, model().chainElements());
    }

private:
    Model& model() noexcept { return static_cast<Model&>(*this); }
};

} // namespace Ostrum
