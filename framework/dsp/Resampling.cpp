#include "framework/dsp/Resampling.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace Ostrum
{

namespace
{

template <typename T>
constexpr soxr_datatype_t soxrType()
{
    return sizeof(T) == sizeof(float) ? SOXR_FLOAT32_I : SOXR_FLOAT64_I;
}

struct SoxrDeleter
{
    void operator()(soxr_t s) const noexcept { soxr_delete(s); }
};

// in and out hold `channels` interleaved channels of inCount and outCount frames.
template <typename In, typename Out>
ResampleResult convert(const In* in, int64_t inCount, Out* out, int64_t outCount, double fromRate, double toRate, int channels = 1)
{
    ResampleResult result;
    if (out == nullptr || outCount <= 0)
    {
        result.ok = outCount == 0 && std::isfinite(fromRate) && std::isfinite(toRate) && fromRate > 0 && toRate > 0 && inCount >= 0
                    && (in != nullptr || inCount == 0);
        return result;
    }
    const auto samples = [channels](auto frames) { return static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels); };
    std::fill(out, out + samples(outCount), Out(0));
    if (!std::isfinite(fromRate) || !std::isfinite(toRate) || fromRate <= 0 || toRate <= 0 || inCount < 0 || (in == nullptr && inCount > 0))
        return result;
    if (inCount == 0)
    {
        result.ok = true;
        return result;
    }

    try
    {
        // Linear phase, 28-bit precision, pass band to 98 % of the lower Nyquist frequency (a
        // transition band of 2 %).
        soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
        quality.passband_end = 0.98;
        const soxr_io_spec_t io = soxr_io_spec(soxrType<In>(), soxrType<Out>());
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        std::unique_ptr<soxr, SoxrDeleter> converter(
            soxr_create(fromRate, toRate, static_cast<unsigned>(channels), &error, &io, &quality, &runtime));
        if (error != nullptr || converter == nullptr)
            return result;

        // The converter's output starts at the input's time 0 (its delay is not emitted), so
        // the first outCount samples it gives are the aligned result. Zeros follow the input
        // until that many samples are out.
        constexpr uint64_t feedPiece = 8192;
        std::vector<In> zeros(samples(4096), In(0));
        const In* next = in;
        uint64_t left = static_cast<uint64_t>(inCount);
        int64_t produced = 0;
        int idleTurns = 0;
        while (produced < outCount)
        {
            const In* feed = left > 0 ? next : zeros.data();
            // Fed in small pieces: the converter buffers what it is given, and a large piece
            // costs a copy of its buffer on every turn (a 32 s file at 44.1 kHz converts in
            // 18 ms in pieces of 8192 samples, in 94 ms in pieces of 2^20). The output does not
            // depend on the size of the pieces.
            const size_t feedCount = left > 0 ? static_cast<size_t>(std::min<uint64_t>(left, feedPiece)) : zeros.size() / samples(1);
            size_t used = 0, made = 0;
            error = soxr_process(converter.get(), feed, feedCount, &used, out + samples(produced), static_cast<size_t>(outCount - produced),
                                 &made);
            if (error != nullptr)
            {
                std::fill(out, out + samples(outCount), Out(0));
                return result;
            }
            if (left > 0)
            {
                next += samples(used);
                left -= used;
            }
            produced += static_cast<int64_t>(made);
            // Every turn either takes input or gives output; a converter that does neither for
            // long has failed.
            idleTurns = used == 0 && made == 0 ? idleTurns + 1 : 0;
            if (idleTurns > 64)
            {
                std::fill(out, out + samples(outCount), Out(0));
                return result;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        std::fill(out, out + samples(outCount), Out(0));
        return result;
    }

    result.ok = true;
    result.latency = 0.0;
    return result;
}

} // namespace

ResampleResult resampleBuffer(const float* in, int64_t inCount, float* out, int64_t outCount, double fromRate, double toRate)
{
    return convert(in, inCount, out, outCount, fromRate, toRate);
}

ResampleResult resampleBuffers(const float* const* in, int count, int64_t inCount, float* const* out, int64_t outCount, double fromRate,
                               double toRate)
{
    ResampleResult result;
    if (count <= 0 || inCount < 0 || outCount < 0)
        return result;
    for (int c = 0; c < count; ++c)
        if (out[c] == nullptr || (in[c] == nullptr && inCount > 0))
        {
            for (int d = 0; d < count; ++d)
                if (out[d] != nullptr)
                    std::fill(out[d], out[d] + outCount, 0.0f);
            return result;
        }
    try
    {
        const auto channels = static_cast<std::size_t>(count);
        std::vector<float> interleaved(static_cast<std::size_t>(inCount) * channels),
            converted(static_cast<std::size_t>(outCount) * channels);
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t k = 0; k < static_cast<std::size_t>(inCount); ++k)
                interleaved[k * channels + c] = in[c][k];
        result = convert(interleaved.data(), inCount, converted.data(), outCount, fromRate, toRate, count);
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t k = 0; k < static_cast<std::size_t>(outCount); ++k)
                out[c][k] = converted[k * channels + c];
    }
    catch (const std::bad_alloc&)
    {
        for (int c = 0; c < count; ++c)
            std::fill(out[c], out[c] + outCount, 0.0f);
        result = ResampleResult();
    }
    return result;
}

ResampleResult resampleBuffer(const float* in, int64_t inCount, double* out, int64_t outCount, double fromRate, double toRate)
{
    return convert(in, inCount, out, outCount, fromRate, toRate);
}

ResampleResult resampleBuffer(const double* in, int64_t inCount, double* out, int64_t outCount, double fromRate, double toRate)
{
    return convert(in, inCount, out, outCount, fromRate, toRate);
}

} // namespace Ostrum
