#include "framework/dsp/Dynamics.h"

namespace Ostrum
{

template class EnvelopeDetector<float>;
template class EnvelopeDetector<double>;

} // namespace Ostrum
