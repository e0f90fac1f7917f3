#pragma once

#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

namespace Ostrum::JSON
{

/** Objects that read and write themselves as Variants. */
class Convertible
{
public:
    /** Fills target with the object's JSON form. */
    virtual void toJson(Variant& target) = 0;

    /** Reads the object from source. */
    virtual Result fromJson(const Variant& source) = 0;

    virtual ~Convertible() = default;
};

/** Containers nested deeper than this are refused by parse (the text would otherwise exhaust the
    stack of the reader, and of everything that walks the tree later). */
inline constexpr int maximumDepth = 512;

/** The JSON text of value, on one line, for any kind at the root:

    - null, and any kind number outside 1 to 6: null
    - bool: true or false
    - int: its decimal digits ("%i")
    - double: six decimals ("%f", for example 0.500000) when that text reads back as the same
      number; otherwise the shortest text that does (0.1f widened to double gives
      0.10000000149011612, 1e-7 gives 1e-07). Digits are always written in the "C" locale. NaN and
      infinities are never written: they become null.
    - string: the text between double quotes, escaped (see escapeJsonText); a string Variant that
      holds a null String is written as null
    - object: "{ ", the members as "name" : value joined by ", ", then " }"; names are escaped like
      string values (a null name is written as ""). No members: "{  }"
    - array: "[ ", the items joined by ", ", then " ]". No items: "[  ]"

    The text is always well-formed UTF-8: malformed bytes inside strings and names are normalised
    as String::fromUTF8 normalises them, except that bytes that cannot start a sequence and
    surrogate code points become U+FFFD. */
String write(const Variant& value);

/** Reads text into target. The root must be an object or an array; an empty text, or one of blank
    characters only, makes target null and succeeds. On success the result is (true, 0, "OK"); on
    failure it is (false, 0, message) with one of these messages:

    - "Not a valid JSON root." (target is left unchanged)
    - "Unexpected end-of-input in object declaration" (an object at the end of the text)
    - "Unexpected end-of-input in object declaration." (an array at the end of the text)
    - "Expected terminating \" char." (a member name without its closing quote)
    - "Expected object member declaration."
    - "Expected ':' char."
    - "Expected end of array character ']'."
    - "Unexpected value."
    - "Invalid character escaping sequence."
    - "Expected end of string character '\"'."
    - "Number format not valid: " followed by the number's text
    - "Maximum nesting depth exceeded." (containers nested deeper than maximumDepth)

    The container that detects a failure becomes null while the containers around it keep what
    they had read. The reader is lenient: blanks are the space and the characters 9 to 13; a ','
    before a closing bracket is accepted; anything between a member name and its ':' is passed
    over; a repeated member name replaces the earlier value in place; numbers may have leading
    zeros and a '+' sign; raw control characters are accepted inside strings; text after the root
    is not examined; nan, inf and their signed forms (as other writers print non-finite numbers)
    read as null. Strings and member names take the standard escapes (\" \\ \/ \b \f \n \r \t and
    \uXXXX, surrogate pairs joined; a lone surrogate or \u0000 reads as U+FFFD); in names a
    backslash that starts no such escape is kept as it is. An integer beyond the int32 range reads
    as a double of its value. */
Result parse(const String& text, Variant& target);

/** The escaped form of a text as the writer puts it between quotes: backslash and double quote
    preceded by a backslash, the control characters below U+0020 as \b \f \n \r \t or \u00XX, and
    malformed UTF-8 normalised (see write). */
String escapeJsonText(const String& text);

/** The reverse of escapeJsonText: every standard escape is replaced by its character; a backslash
    that starts no valid escape is kept. */
String unescapeJsonText(const String& text);

} // namespace Ostrum::JSON
