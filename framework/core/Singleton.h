#pragma once

#include <type_traits>

namespace Ostrum
{

/** Mix-in base of a class that has one process-wide instance, built on first use as a
    function-local static (thread-safe one-time initialisation) and destroyed at program exit.

        class MyComparator : public AbstractComparator<File>, public Singleton<MyComparator>,
                             public Uncopyable { ... };
        MyComparator::getInstance().compare(a, b);

    T may be const-qualified (Singleton<const X>): getInstance then hands out a const reference.
    A class with a private constructor declares `friend class Singleton<X>;`. */
template <typename T>
class Singleton
{
public:
    static T& getInstance()
    {
        static std::remove_const_t<T> instance;
        return instance;
    }

protected:
    Singleton() = default;
    ~Singleton() = default;
};

} // namespace Ostrum
