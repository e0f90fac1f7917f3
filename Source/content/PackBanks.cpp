#include "Source/content/PackBanks.h"

#include <utility>

void PackBanks::put(std::unique_ptr<const Ostrum::ProgramBank> bank)
{
    const std::lock_guard<std::mutex> guard(lock);
    for (auto& held : banks)
    {
        if (held->name.equalsIgnoreCase(bank->name))
        {
            retired.push_back(std::exchange(held, std::move(bank)));
            return;
        }
    }
    banks.push_back(std::move(bank));
    if (defaultBankIndex < 0)
        defaultBankIndex = static_cast<int>(banks.size()) - 1;
}

const Ostrum::ProgramBank* PackBanks::find(const Ostrum::String& name) const
{
    const std::lock_guard<std::mutex> guard(lock);
    for (const auto& held : banks)
        if (held->name.equalsIgnoreCase(name))
            return held.get();
    return nullptr;
}

int PackBanks::getCount() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(banks.size());
}

int PackBanks::getDefaultBankIndex() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return defaultBankIndex;
}
