#include "framework/application/units/ProgrammableSpecializedAudioProcessor.h"

namespace Ostrum
{

template class ProgrammableSpecializedAudioProcessor<float>;
template class ProgrammableSpecializedAudioProcessor<double>;

} // namespace Ostrum
