#pragma once

namespace Ostrum
{

/** Base of classes whose objects must never be copied or assigned. */
class Uncopyable
{
protected:
    Uncopyable() = default;
    ~Uncopyable() = default;

public:
    Uncopyable(const Uncopyable&) = delete;
    Uncopyable& operator=(const Uncopyable&) = delete;
};

} // namespace Ostrum
