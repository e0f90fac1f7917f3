#include "Source/neural/RadialIR4DCabinetProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Ostrum
{

namespace
{

std::size_t tableSize(int rings, int angles, int zLayers, int wLayers)
{
    if (rings <= 0 || angles <= 0 || zLayers <= 0 || wLayers <= 0)
        return 0;
    const long long n = static_cast<long long>(rings) * angles * zLayers * wLayers;
    // A table of more entries than an int indexes is no grid this processor plays.
    return n > std::numeric_limits<int>::max() / 2 ? 0 : static_cast<std::size_t>(n);
}

RadialIRCabinetProcessor::Shape shapeOf(const RadialIR4DCabinetProcessor::IRHandler& set)
{
    return RadialIRCabinetProcessor::Shape{ set.rings, set.angles, set.zLayers, set.wLayers };
}

} // namespace

// ---- IRHandler -------------------------------------------------------------------------------

RadialIR4DCabinetProcessor::IRHandler::IRHandler(int ringCount, int angleCount, int zLayerCount, int wLayerCount, int responseLength,
                                                 float rate)
    : rings(ringCount)
    , angles(angleCount)
    , zLayers(zLayerCount)
    , wLayers(wLayerCount)
    , length(responseLength)
    , sampleRate(rate)
    , responses(tableSize(ringCount, angleCount, zLayerCount, wLayerCount), nullptr)
{
}

RadialIR4DCabinetProcessor::IRHandler::~IRHandler() = default;

bool RadialIR4DCabinetProcessor::IRHandler::isUsable() const noexcept
{
    if (rings < 2 || zLayers < 2 || wLayers < 2 || angles < 1 || responses.empty())
        return false;
    if (!(sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate))
        return false;
    if (length < 1 || static_cast<float>(length) > maximumResponseSeconds * sampleRate)
        return false;
    for (float v : { zMin, zMax, radiusGainSlope, zGainSlope, wGainSlope, gainOffset })
        if (!std::isfinite(v))
            return false;
    for (const float* r : responses)
        if (r == nullptr)
            return false;
    return true;
}

// ---- processor -------------------------------------------------------------------------------

int RadialIR4DCabinetProcessor::roomAt(float rate) noexcept { return static_cast<int>(std::ceil(maximumResponseSeconds * rate)) + 2; }

std::shared_ptr<const RadialResponseTable> RadialIR4DCabinetProcessor::prepare(const IRHandler& set, float rate)
{
    return RadialResponseTable::build(set.responses.data(), static_cast<int>(set.responses.size()), set.length, set.sampleRate, rate,
                                      set.filterResponse);
}

RadialIR4DCabinetProcessor::RadialIR4DCabinetProcessor(const IRHandler& set, float rate, float areaSize, float originX, float originY)
    : RadialIRCabinetProcessor(rate, areaSize, originX, originY, true), irSet(&set), offers(Offer{ &set, nullptr }), offerRate(rate)
{
    if (!set.isUsable())
        throw std::invalid_argument("RadialIR4DCabinetProcessor: unusable impulse-response grid");
    getCabinet().setInterpolatingDelay(true);
    configuredTable = prepare(set, rate);
    irSet = nullptr; // adopt takes the set as a new one
    adopt(set, *configuredTable);
}

RadialIR4DCabinetProcessor::~RadialIR4DCabinetProcessor() = default;

bool RadialIR4DCabinetProcessor::offerIRHandler(const IRHandler& set)
{
    if (!set.isUsable())
        return false;
    std::lock_guard<std::mutex> lock(offerLock);
    Offer offer;
    offer.set = &set;
    offer.table = prepare(set, offerRate.load(std::memory_order_relaxed));
    offers.publish(offer);
    return true;
}

void RadialIR4DCabinetProcessor::adopt(const IRHandler& set, const RadialResponseTable& table)
{
    // The same grid offered again comes with a table of its own: the one in use lives in the
    // offer cell that taking just gave back to the producer, which frees it with its next offer,
    // so only the very table in use may be skipped.
    if (&set == irSet && &table == tableInUse())
        return;
    irSet = &set;
    useTable(&table, shapeOf(set), roomAt(getSampleRate()));
    updateGridPosition();
}

void RadialIR4DCabinetProcessor::takeOffer()
{
    if (!offers.take())
        return;
    const Offer& offer = offers.getCurrent();
    // Offers and rate changes are serialised, so an offer at another rate is never waiting here;
    // should one be, it could not be converted on this thread.
    if (offer.table != nullptr && offer.table->getUnitRate() == getSampleRate())
        adopt(*offer.set, *offer.table);
}

void RadialIR4DCabinetProcessor::onSampleRateChange(float, float newRate)
{
    // An offer being prepared meanwhile finishes first and is converted anew below; a later one
    // is prepared at the new rate, so no grid offered around a rate change is lost.
    std::lock_guard<std::mutex> lock(offerLock);
    offerRate.store(newRate, std::memory_order_relaxed);
    getCabinet().setSampleRate(newRate);
    // Configuration: a waiting offer is taken here, then the grid in use is converted anew.
    if (offers.take() && offers.getCurrent().set != nullptr)
        irSet = offers.getCurrent().set;
    configuredTable = prepare(*irSet, newRate);
    useTable(configuredTable.get(), shapeOf(*irSet), roomAt(newRate));
    updateGridPosition();
}

void RadialIR4DCabinetProcessor::runMono(const float* in, float* out, int n)
{
    takeOffer();
    RadialIRCabinetProcessor::runMono(in, out, n);
}

void RadialIR4DCabinetProcessor::responseHandedOver()
{
    IRCabinetProcessor<float, 1>& cabinet = getCabinet();
    const IRHandler& set = *irSet;
    float delayMs = 0.0f;
    if (set.distanceDelay)
    {
        const float d = set.zMin + (set.zMax - set.zMin) * getZValue();
        const float samples = std::max(0.0f, d / speedOfSound * 44100.0f);
        delayMs = std::max(0.0f, samples * 1000.0f / 44100.0f);
    }
    cabinet.setDelayTime(delayMs);
    const float radius = getCell().radius;
    const float db = set.gainOffset - (set.radiusGainSlope * radius + set.zGainSlope * getZValue() + set.wGainSlope * wValue);
    const float gain = std::pow(10.0f, db * 0.05f);
    cabinet.setInputGain(cabinet.isPhaseInverted() ? -gain : gain);
}

} // namespace Ostrum
