// Must not compile: the DSP library does not depend on the application framework, so its code
// cannot see the framework's headers (the include-rule test builds this file as DSP code and
// expects the include to fail).
#include "framework/application/MidiBinding.h"
