#pragma once

#include "framework/application/ProgramBank.h"
#include "framework/core/String.h"
#include "framework/core/Uncopyable.h"

#include <memory>
#include <mutex>
#include <vector>

/** The loaded pack banks, each found by its name ignoring letter case.

    Banks stay at one address for the life of the set and are never changed once put in: a bank
    that a later load replaces is retired, not freed, since a caller may still hold it. Putting a
    bank in and looking one up may happen on any threads at once. */
class PackBanks : private Ostrum::Uncopyable
{
public:
    /** Replaces the bank named like bank (ignoring case) in its place, or appends it; the first
        bank appended becomes the default bank. */
    void put(std::unique_ptr<const Ostrum::ProgramBank> bank);

    /** The bank named like name ignoring case, or null. */
    const Ostrum::ProgramBank* find(const Ostrum::String& name) const;

    int getCount() const;

    /** The position of the default bank, -1 while the set is empty. */
    int getDefaultBankIndex() const;

private:
    mutable std::mutex lock;
    std::vector<std::unique_ptr<const Ostrum::ProgramBank>> banks;
    std::vector<std::unique_ptr<const Ostrum::ProgramBank>> retired;
    int defaultBankIndex = -1;
};
