#include "Source/neural/Zephal4CabinetHandler.h"

namespace Ostrum
{

namespace
{

// The neutral response: 1.0 followed by 63 zeros.
constexpr float unitImpulse[64] = { 1.0f };

} // namespace

Zephal4CabinetHandler& Zephal4CabinetHandler::getInstance()
{
    // Built once, by the first caller; a concurrent first caller waits for it.
    static Zephal4CabinetHandler* const instance = new Zephal4CabinetHandler();
    return *instance;
}

Zephal4CabinetHandler::Zephal4CabinetHandler()
    : irSet(std::make_unique<RadialIR4DCabinetProcessor::IRHandler>(2, 2, 2, 2, 64, 44100.0f)), status(true, "Transparent Cabinet")
{
    for (const float*& entry : irSet->responses)
        entry = unitImpulse;
}

Zephal4CabinetHandler::~Zephal4CabinetHandler() = default;

} // namespace Ostrum
