#pragma once

namespace Ostrum
{

/** An ordering of elements of type T, used by Array::sort. Concrete comparators have no fields
    and exist once per process (they also derive from Singleton of themselves and Uncopyable). */
template <typename T>
class AbstractComparator
{
public:
    virtual ~AbstractComparator() = default;

    /** Negative when a sorts before b, 0 when they are equivalent, positive when a sorts after b. */
    virtual int compare(const T& a, const T& b) const = 0;

    /** True when the comparator considers a and b the same. */
    virtual bool equals(const T& a, const T& b) const = 0;
};

} // namespace Ostrum
