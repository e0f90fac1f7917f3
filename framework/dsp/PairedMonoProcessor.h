#pragma once

// A mono unit that can process its own block and its twin's in one pass. Two channels of the
// same unit type run the same code on independent state; running both in one loop lets the CPU
// overlap their dependency chains (a valve stage's recurrence, a filter's feedback) instead of
// waiting on each in turn. The oversampler wrapper pairs its two units through this interface
// when both implement it and are of the same type.

namespace Ostrum
{

class PairedMonoProcessor
{
public:
    virtual ~PairedMonoProcessor() = default;

    /** Audio thread. right is an object of this object's own type. Either processes both blocks
        with exactly the result (outputs and state) of processMono (inL, outL, n) on this unit and
        then processMono (inR, outR, n) on right, and returns true; or processes neither and
        returns false, and the caller runs the two itself. Each output may be its own channel's
        input, but the left channel's buffers must not overlap the right's (the pair interleaves
        the two channels' steps). Allocates nothing, takes no lock. */
    virtual bool processMonoPair(PairedMonoProcessor& right, const double* inL, double* outL, const double* inR, double* outR,
                                 int n) noexcept = 0;
};

} // namespace Ostrum
