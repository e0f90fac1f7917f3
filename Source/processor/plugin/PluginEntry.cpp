// The plug-in wrappers' entry: every format makes its processor here.
#include "host/ProcessorFactory.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return createRigvaleProcessor().release(); }
