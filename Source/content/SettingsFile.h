#pragma once

// The JSON settings files of the product (the global settings file and the per-pack settings
// files) hold one object whose members belong to different owners. They are updated one member at
// a time: the whole file is read and parsed again, the one member is replaced in its place (or
// appended), and the whole text is written back, so that members written by others, or by a
// newer version of the product, stay as they were.
//
// The text is written to a temporary file in the same folder and renamed over the old one: a
// crash or a full disk during the write leaves the previous file intact, so a file is only ever
// invalid when something else made it so. An invalid file is never overwritten.

#include "framework/core/File.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstdint>

namespace SettingsFile
{

/** Reads the whole file and parses it into root, which starts as an empty object (an empty text,
    or one of blank characters only, parses as null). The stream's status is not looked at: a file
    that cannot be opened reads as an empty text. A parse failure is the reader's result with the
    ok flag cleared. */
Ostrum::Result readRoot(const Ostrum::File& file, Ostrum::Variant& root);

/** The member of root named name, checked against the kind it must have: fails with "JSON root is
    not an Object", "Expected Variant object not found" or "Expected Variant object type not
    matching"; on success member points at the value inside root. */
Ostrum::Result findMember(const Ostrum::Variant& root, const Ostrum::String& name, int32_t expectedKind, const Ostrum::Variant*& member);

/** Sets the member name of the file's root object to value and writes the file back, keeping every
    other member in its place.

    - The file must be readable: otherwise the stream's failure is returned and nothing is written.
    - An empty text (or one of blank characters only) counts as an empty object.
    - A text that is not valid JSON fails with parseErrorMessage; a root that is not an object (an
      array) fails with "JSON root is not an Object". Neither file is overwritten.
    - A failed write gives "KO" and leaves the old file as it was. */
Ostrum::Result replaceMember(const Ostrum::File& file, const Ostrum::String& name, Ostrum::Variant value, const char* parseErrorMessage);

} // namespace SettingsFile
