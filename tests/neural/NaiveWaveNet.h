#pragma once

// An independent reference of a model document, written from the file format and the runtime's
// description with plain loops in double precision: every signal is kept whole (no blocks, no
// history buffers), every tap reads its frame directly, and nothing is shared with the runtime.

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <vector>

namespace NaiveWaveNet
{

enum class Tanh
{
    Exact,
    Rational // the runtime's rational approximation, evaluated in double
};

inline double rationalTanh(double x)
{
    const double a = std::fmin(std::fabs(x), 7.7539053);
    const double s = std::copysign(a, x);
    const double c = a * a;
    return s * (((47.5177116 * c + 12634.8535) * c + 560564.625) * c + 4351839.5)
           / ((((c + 1009.45343) * c + 102790.156) * c + 2011170.0) * c + 4351839.5);
}

using Signal = std::vector<std::vector<double>>; // [row][frame]

struct Layer
{
    int dilation = 1;
    std::vector<double> conv; // [o][i][k]
    std::vector<double> convBias, mixin, out, outBias;
};

struct Array
{
    int input = 1, channels = 1, head = 1, kernel = 1;
    bool headBias = false;
    std::vector<double> rechannel; // [c][i]
    std::vector<Layer> layers;
    std::vector<double> headWeight, headBiasValues; // [h][c]
};

class Model
{
public:
    explicit Model(const nlohmann::json& document)
    {
        const auto& config = document["config"];
        const std::vector<double> w = document["weights"].get<std::vector<double>>();
        std::size_t p = 0;
        auto take = [&](std::size_t n) {
            std::vector<double> v(w.begin() + static_cast<std::ptrdiff_t>(p), w.begin() + static_cast<std::ptrdiff_t>(p + n));
            p += n;
            return v;
        };
        const int preIr = config.value("pre_ir_size", 0), postIr = config.value("post_ir_size", 0);
        preResponse = take(static_cast<std::size_t>(preIr));
        for (const auto& e : config["layers"])
        {
            Array a;
            a.input = e["input_size"];
            a.channels = e["channels"];
            a.head = e["head_size"];
            a.kernel = e["kernel_size"];
            a.headBias = e["head_bias"];
            const auto c = static_cast<std::size_t>(a.channels);
            a.rechannel = take(c * static_cast<std::size_t>(a.input));
            for (int d : e["dilations"])
            {
                Layer l;
                l.dilation = d;
                l.conv = take(c * c * static_cast<std::size_t>(a.kernel));
                l.convBias = take(c);
                l.mixin = take(c);
                l.out = take(c * c);
                l.outBias = take(c);
                a.layers.push_back(l);
            }
            a.headWeight = take(static_cast<std::size_t>(a.head) * c);
            if (a.headBias)
                a.headBiasValues = take(static_cast<std::size_t>(a.head));
            arrays.push_back(a);
        }
        headScale = take(1)[0];
        postResponse = take(static_cast<std::size_t>(postIr));
        rate = document.value("samplerate", 48000.0);
    }

    // The layer arrays and the head over the whole condition signal, history starting at zeros.
    std::vector<double> network(const std::vector<double>& condition, Tanh kind) const
    {
        const std::size_t frames = condition.size();
        Signal input = { condition };
        Signal head(static_cast<std::size_t>(arrays[0].channels), std::vector<double>(frames, 0.0));
        for (std::size_t ai = 0; ai < arrays.size(); ++ai)
        {
            const Array& a = arrays[ai];
            const bool lastArray = ai + 1 == arrays.size();
            const auto c = static_cast<std::size_t>(a.channels);
            Signal x(c, std::vector<double>(frames, 0.0));
            for (std::size_t o = 0; o < c; ++o)
                for (std::size_t t = 0; t < frames; ++t)
                    for (std::size_t i = 0; i < static_cast<std::size_t>(a.input); ++i)
                        x[o][t] += a.rechannel[o * static_cast<std::size_t>(a.input) + i] * input[i][t];

            for (std::size_t li = 0; li < a.layers.size(); ++li)
            {
                const Layer& l = a.layers[li];
                Signal z(c, std::vector<double>(frames, 0.0));
                for (std::size_t o = 0; o < c; ++o)
                    for (std::size_t t = 0; t < frames; ++t)
                    {
                        double v = l.convBias[o] + l.mixin[o] * condition[t];
                        for (std::size_t i = 0; i < c; ++i)
                            for (int k = 0; k < a.kernel; ++k)
                            {
                                // tap k reads (kernel - 1 - k) * dilation frames back
                                const auto back = static_cast<std::ptrdiff_t>(a.kernel - 1 - k) * l.dilation;
                                const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(t) - back;
                                if (at >= 0)
                                    v += l.conv[(o * c + i) * static_cast<std::size_t>(a.kernel) + static_cast<std::size_t>(k)]
                                         * x[i][static_cast<std::size_t>(at)];
                            }
                        z[o][t] = kind == Tanh::Exact ? std::tanh(v) : rationalTanh(v);
                        head[o][t] += z[o][t];
                    }
                if (lastArray && li + 1 == a.layers.size())
                    break; // the model's last layer has no residual output
                Signal y = x;
                for (std::size_t o = 0; o < c; ++o)
                    for (std::size_t t = 0; t < frames; ++t)
                    {
                        double v = l.outBias[o];
                        for (std::size_t i = 0; i < c; ++i)
                            v += l.out[o * c + i] * z[i][t];
                        y[o][t] += v;
                    }
                x = y;
            }

            const double scale = lastArray ? headScale : 1.0;
            Signal nextHead(static_cast<std::size_t>(a.head), std::vector<double>(frames, 0.0));
            for (std::size_t h = 0; h < static_cast<std::size_t>(a.head); ++h)
                for (std::size_t t = 0; t < frames; ++t)
                {
                    double v = a.headBias ? a.headBiasValues[h] : 0.0;
                    for (std::size_t i = 0; i < c; ++i)
                        v += a.headWeight[h * c + i] * head[i][t];
                    nextHead[h][t] = v * scale;
                }
            head = nextHead;
            input = x;
        }
        return head[0];
    }

    // The whole runtime for constant gains and gate settings given from the first block on:
    // input gain ramp, pre response, network, output gain ramp, post response, gate, high-pass.
    std::vector<double> runtime(const std::vector<double>& in, Tanh kind, double inputGain, double outputGain, bool gateOn,
                                double thresholdDb) const
    {
        const std::size_t frames = in.size();
        // The gain ramps move by a constant single-precision factor per sample, as the runtime's
        // smoother does (a product of 2400 rounded factors drifts by about 1e-4 from the exact
        // power, so the ramp is followed step by step rather than taken as a power).
        const auto ramp = static_cast<int>(std::floor(0.05 * rate));
        auto rampGains = [&](double target) {
            std::vector<double> g(frames, target);
            float current = 0.001f;
            const float step = std::exp((std::log(static_cast<float>(target)) - std::log(current)) / static_cast<float>(ramp));
            for (std::size_t t = 0; t + 1 < static_cast<std::size_t>(ramp) && t < frames; ++t)
                g[t] = current *= step;
            return g;
        };
        const std::vector<double> inputRamp = rampGains(inputGain), outputRamp = rampGains(outputGain);
        std::vector<double> condition(frames);
        for (std::size_t t = 0; t < frames; ++t)
            condition[t] = static_cast<double>(static_cast<float>(in[t]) * static_cast<float>(inputRamp[t]));
        condition = convolve(condition, preResponse);
        std::vector<double> y = network(condition, kind);
        for (std::size_t t = 0; t < frames; ++t)
            y[t] *= outputRamp[t];
        y = convolve(y, postResponse);
        if (gateOn)
        {
            const double threshold = std::pow(10.0, thresholdDb / 20.0);
            const double attack = 1.0 - std::exp(-1000.0 / (4.0 * rate));
            const double release = 1.0 - std::exp(-1000.0 / (9.0 * rate));
            double gain = 1.0;
            for (std::size_t t = 0; t < frames; ++t)
            {
                const double target = std::fabs(in[t]) > threshold ? 1.0 : 0.0;
                gain += (target - gain) * (target > gain ? attack : release);
                y[t] *= gain;
            }
        }
        // 15 Hz second-order Butterworth high-pass, bilinear with prewarping.
        const double k = std::tan(M_PI * 15.0 / rate);
        const double norm = 1.0 / (1.0 + std::sqrt(2.0) * k + k * k);
        const double b0 = norm, b1 = -2.0 * norm, b2 = norm;
        const double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - std::sqrt(2.0) * k + k * k) * norm;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (std::size_t t = 0; t < frames; ++t)
        {
            const double x0 = y[t];
            const double out = b0 * x0 + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x0;
            y2 = y1;
            y1 = out;
            y[t] = out;
        }
        return y;
    }

    double sampleRate() const { return rate; }

private:
    static std::vector<double> convolve(const std::vector<double>& x, const std::vector<double>& h)
    {
        if (h.empty())
            return x;
        std::vector<double> y(x.size(), 0.0);
        for (std::size_t t = 0; t < x.size(); ++t)
            for (std::size_t j = 0; j < h.size() && j <= t; ++j)
                y[t] += h[j] * x[t - j];
        return y;
    }

    std::vector<double> preResponse, postResponse;
    std::vector<Array> arrays;
    double headScale = 1.0;
    double rate = 48000.0;
};

} // namespace NaiveWaveNet
