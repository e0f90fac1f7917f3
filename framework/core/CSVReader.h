#pragma once

#include "framework/core/Array.h"
#include "framework/core/InputStream.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"

#include <cstdint>
#include <cstdio>

namespace Ostrum
{

/** Reads a delimited text into a table of Strings: one row per non-empty line, one cell per
    field. One separator character (';'), no quoting, no escapes, no header. Every row must have
    as many cells as the first row ever stored. */
class CSVReader
{
public:
    struct Row
    {
        Array<String> values;

        /** Same cell count and cells equal as Strings, in order. */
        bool operator==(const Row& other) const { return values.equals(other.values); }
    };

    CSVReader();

    /** Reads lines until the stream is exhausted and appends their rows to those of earlier
        reads. The result, also kept in status: "OK"; "Number of values mismatch at line: N"
        (N the number of rows stored so far; the rows before stay, the mismatching one is
        dropped); or the stream's failure when it could not be read to its end (the rows
        delivered before stay). */
    Result read(InputStream& in);

    Array<Row> rows;
    char separator = ';';
    Result status;
};

/** A new anonymous temporary file (removed when closed) holding the n bytes, positioned at its
    start; null when it cannot be made. The caller closes it. */
std::FILE* createTemporaryFileFromMemory(const char* data, uint64_t n);

} // namespace Ostrum
