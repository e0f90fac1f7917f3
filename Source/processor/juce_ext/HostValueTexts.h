#pragma once

#include "Source/processor/HostParameterTable.h"

/** The host parameter table's value texts as the toolkit's host parameters show them; each also
    reads typed text back to its value. */
RigvaleHostParameters::ValueTextFunctions makeHostValueTexts();
