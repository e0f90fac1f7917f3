#include "framework/application/units/SpecializedAudioProcessor.h"

namespace Ostrum
{

template class BaseSpecializedAudioProcessor<float>;
template class BaseSpecializedAudioProcessor<double>;
template class SpecializedAudioProcessor<float>;
template class SpecializedAudioProcessor<double>;

} // namespace Ostrum
