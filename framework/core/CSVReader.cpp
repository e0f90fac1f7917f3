#include "framework/core/CSVReader.h"

#include "framework/core/UTF8.h"

namespace Ostrum
{

CSVReader::CSVReader() : status(false, String::fromUTF8("Ready to read")) {}

Result CSVReader::read(InputStream& in)
{
    while (!in.isExhausted())
    {
        const int64_t before = in.getPosition();
        const String line = in.readNextLine();
        if (in.getPosition() == before)
        {
            // Nothing was delivered although the stream is not at its end: a failed open or a
            // read error. Report it instead of reading the same nothing for ever.
            const Result streamStatus = in.getStatus();
            status = streamStatus.ok ? Result(false, String::fromUTF8("Cannot read the stream")) : streamStatus;
            return status;
        }
        if (line.isEmpty())
            continue;

        // One walk over the line's code points; a cell is the text between two separators
        // (blanks included), and a line ending with the separator has an empty last cell.
        Row row;
        const char* text = line.toUTF8();
        const char* cellStart = text;
        const char* p = text;
        for (; *p != 0; p = nextCodePoint(p))
        {
            if (*p == separator)
            {
                row.values.add(String::fromUTF8Bytes(cellStart, p - cellStart));
                cellStart = p + 1;
            }
        }
        row.values.add(String::fromUTF8Bytes(cellStart, p - cellStart));

        if (rows.getCount() > 0 && row.values.getCount() != rows[0].values.getCount())
        {
            status = Result(false, String::fromUTF8("Number of values mismatch at line: ").concatenateInt(rows.getCount()));
            return status;
        }
        rows.add(row);
    }

    const Result streamStatus = in.getStatus();
    status = streamStatus.ok ? Result(true, String::fromUTF8("OK")) : streamStatus;
    return status;
}

std::FILE* createTemporaryFileFromMemory(const char* data, uint64_t n)
{
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
        return nullptr;
    if ((n > 0 && std::fwrite(data, 1, n, file) != n) || std::fflush(file) != 0)
    {
        std::fclose(file);
        return nullptr;
    }
    std::rewind(file);
    return file;
}

} // namespace Ostrum
