#pragma once

/** The program a fresh plug-in starts with, as JSON text (UTF-8) in the pack vocabulary: a complete
    factory preset of the core pack. Its values become the host parameters' defaults. */
extern const char* const embeddedDefaultProgramJson;
