// The built VST3 bundle driven as a workstation drives it, through the format's own interfaces and
// nothing of the toolkit's hosting classes: the module loaded and entered by hand, the component
// initialised with a host context, its controller made, connected and given its state, the buses
// laid out and switched on and off in the orders workstations use (a layout asked for before the
// buses are switched on, buses switched off and on again around a new layout, activation cycles),
// then seconds of guitar. Both output channels must carry the guitar in every second, a mono
// track's included, also when the host asks for a mono input and passes two channels anyway.
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int seconds = 10;

bool sameIid(const TUID a, const TUID b) { return std::memcmp(a, b, sizeof(TUID)) == 0; }

/** An object of the host's that lives as long as the test (counting references is the plug-in's
    business only), answering for FUnknown and its one interface. */
template <typename Interface>
class HostObject : public Interface
{
public:
    explicit HostObject(const TUID& interfaceIid) : ownIid(interfaceIid) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
    {
        if (sameIid(iid, FUnknown_iid) || sameIid(iid, ownIid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    const int8* ownIid;
};

/** The host context a workstation hands the component and its controller: a name, and no
    objects of its own. */
class HostContext : public HostObject<Vst::IHostApplication>
{
public:
    HostContext() : HostObject(Vst::IHostApplication_iid) {}

    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        const char* text = "Rigvale raw host";
        for (int i = 0;; ++i)
        {
            name[i] = static_cast<Vst::TChar>(text[i]);
            if (text[i] == 0)
                return kResultOk;
        }
    }
    tresult PLUGIN_API createInstance(TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNotImplemented;
    }
};

/** The controller's handler: edits and restart requests are taken and ignored. */
class ComponentHandler : public HostObject<Vst::IComponentHandler>
{
public:
    ComponentHandler() : HostObject(Vst::IComponentHandler_iid) {}

    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
};

/** The component's state as a workstation carries it to the controller. */
class MemoryStream : public HostObject<IBStream>
{
public:
    MemoryStream() : HostObject(IBStream_iid) {}

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = static_cast<int32>(std::min<size_t>(static_cast<size_t>(std::max(numBytes, 0)), bytes.size() - position));
        std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
        position += static_cast<size_t>(n);
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto* data = static_cast<const char*>(buffer);
        bytes.resize(std::max(bytes.size(), position + static_cast<size_t>(numBytes)));
        std::memcpy(bytes.data() + position, data, static_cast<size_t>(numBytes));
        position += static_cast<size_t>(numBytes);
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? static_cast<int64>(position) : static_cast<int64>(bytes.size());
        position = static_cast<size_t>(std::clamp<int64>(base + pos, 0, static_cast<int64>(bytes.size())));
        if (result != nullptr)
            *result = static_cast<int64>(position);
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override
    {
        *pos = static_cast<int64>(position);
        return kResultOk;
    }

private:
    std::vector<char> bytes;
    size_t position = 0;
};

/** The bundle's module, entered once for the whole run and left at its end. */
class Module
{
public:
    Module()
    {
        // The factory pack the default program comes from, as an installed plug-in finds it.
        setenv("RIGVALE_DATA_DIR", RIGVALE_BUILD_DATA_ROOT, 1);
        const std::string path = std::string(RIGVALE_RIG_VST3) + "/Contents/x86_64-linux/RigvaleSola.so";
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            problem = dlerror();
            return;
        }
        using Entry = bool (*)(void*);
        using Factory = IPluginFactory* (*)();
        auto* entry = reinterpret_cast<Entry>(dlsym(handle, "ModuleEntry"));
        auto* getFactory = reinterpret_cast<Factory>(dlsym(handle, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || !entry(handle))
        {
            problem = "the module has no usable entry points";
            return;
        }
        entered = true;
        factory = getFactory();
    }
    ~Module()
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (auto* exit = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit")))
                exit();
        // The module stays mapped: its threads and static objects may outlive the exit call.
    }

    /** The class id of the audio effect the factory makes. */
    bool findEffect(TUID cid) const
    {
        for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            {
                std::memcpy(cid, info.cid, sizeof(TUID));
                return true;
            }
        }
        return false;
    }

    void* handle = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
    std::string problem;
};

Module& module()
{
    static Module instance;
    return instance;
}

HostContext hostContext;
ComponentHandler componentHandler;

Vst::SpeakerArrangement arrangementOf(int channels) { return channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo; }

/** A guitar-like pluck every half second: two decaying partials. */
float guitar(long i)
{
    const double t = static_cast<double>(i) / rate;
    const double envelope = 0.25 * std::exp(-4.0 * std::fmod(t, 0.5));
    return static_cast<float>(envelope * (std::sin(2.0 * M_PI * 196.0 * t) + 0.4 * std::sin(2.0 * M_PI * 392.0 * t)));
}

/** One instance of the effect, as a workstation holds it. */
class Instance
{
public:
    Instance()
    {
        TUID cid;
        if (!module().findEffect(cid))
            return;
        void* object = nullptr;
        if (module().factory->createInstance(cid, Vst::IComponent_iid, &object) != kResultOk || object == nullptr)
            return;
        component = static_cast<Vst::IComponent*>(object);
        if (component->initialize(&hostContext) != kResultOk)
            return;
        initialised = true;
        if (component->queryInterface(Vst::IAudioProcessor_iid, &object) == kResultOk)
            processor = static_cast<Vst::IAudioProcessor*>(object);
        makeController();
    }
    ~Instance()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        for (Vst::IConnectionPoint* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (processor != nullptr)
            processor->release();
        if (component != nullptr)
        {
            if (initialised)
                component->terminate();
            component->release();
        }
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool usable() const { return processor != nullptr && controller != nullptr; }

    /** The layout as it is asked for: true when the plug-in takes it. */
    bool arrange(int inputs, int outputs)
    {
        Vst::SpeakerArrangement in = arrangementOf(inputs), out = arrangementOf(outputs);
        return processor->setBusArrangements(&in, 1, &out, 1) == kResultTrue;
    }

    void activateBuses(bool on)
    {
        component->activateBus(Vst::kAudio, Vst::kInput, 0, on);
        component->activateBus(Vst::kAudio, Vst::kOutput, 0, on);
        component->activateBus(Vst::kEvent, Vst::kInput, 0, on);
    }

    void setUp()
    {
        Vst::ProcessSetup setup{ Vst::kRealtime, Vst::kSample32, blockSize, rate };
        processor->setupProcessing(setup);
    }

    void start()
    {
        component->setActive(true);
        processor->setProcessing(true);
    }

    void stop()
    {
        processor->setProcessing(false);
        component->setActive(false);
    }

    /** The channels of the plug-in's main bus as it reports them now. */
    int channelsOf(Vst::BusDirection direction)
    {
        Vst::SpeakerArrangement arrangement = 0;
        if (processor->getBusArrangement(direction, 0, arrangement) != kResultTrue)
            return -1;
        return Vst::SpeakerArr::getChannelCount(arrangement);
    }

    /** The RMS level of each output channel in each second of `length` seconds of guitar on the
        first `fed` input channels, in blocks of the set-up size, as a workstation calls process. */
    std::vector<std::vector<double>> play(int inputs, int fed, int outputs, int length)
    {
        std::vector<std::vector<float>> in(static_cast<size_t>(inputs), std::vector<float>(blockSize));
        std::vector<std::vector<float>> out(static_cast<size_t>(outputs), std::vector<float>(blockSize));
        std::vector<float*> inPointers, outPointers;
        for (auto& c : in)
            inPointers.push_back(c.data());
        for (auto& c : out)
            outPointers.push_back(c.data());
        Vst::AudioBusBuffers inputBus, outputBus;
        inputBus.numChannels = inputs;
        inputBus.channelBuffers32 = inPointers.data();
        outputBus.numChannels = outputs;
        outputBus.channelBuffers32 = outPointers.data();

        std::vector<std::vector<double>> levels(static_cast<size_t>(outputs), std::vector<double>(static_cast<size_t>(length), 0.0));
        const long total = static_cast<long>(rate) * length;
        for (long done = 0; done < total; done += blockSize)
        {
            // The channels past `fed` are unconnected: silence.
            for (size_t c = 0; c < in.size(); ++c)
                for (int s = 0; s < blockSize; ++s)
                    in[c][static_cast<size_t>(s)] = static_cast<int>(c) < fed ? guitar(done + s) : 0.0f;
            // A workstation's output buffers hold whatever was there before.
            for (auto& c : out)
                std::fill(c.begin(), c.end(), 0.5f);
            // A playing transport at 120 BPM, as a workstation reports it with every block.
            Vst::ProcessContext context{};
            context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid;
            context.sampleRate = rate;
            context.projectTimeSamples = done;
            context.tempo = 120.0;
            context.timeSigNumerator = 4;
            context.timeSigDenominator = 4;
            Vst::ProcessData data;
            data.processContext = &context;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = blockSize;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &inputBus;
            data.outputs = &outputBus;
            if (processor->process(data) != kResultOk)
                ADD_FAILURE() << "process refused a block at sample " << done;
            for (size_t c = 0; c < out.size(); ++c)
                for (int s = 0; s < blockSize && done + s < total; ++s)
                {
                    const double y = out[c][static_cast<size_t>(s)];
                    levels[c][static_cast<size_t>((done + s) / static_cast<long>(rate))] += y * y;
                }
        }
        for (auto& channel : levels)
            for (double& level : channel)
                level = std::sqrt(level / rate);
        return levels;
    }

private:
    /** The edit controller as a workstation sets it up: made from its class, given the host
        context and the handler, connected to the component both ways, and given the
        component's state. */
    void makeController()
    {
        TUID cid;
        void* object = nullptr;
        if (component->getControllerClassId(cid) != kResultTrue
            || module().factory->createInstance(cid, Vst::IEditController_iid, &object) != kResultOk || object == nullptr)
            return;
        auto* made = static_cast<Vst::IEditController*>(object);
        if (made->initialize(&hostContext) != kResultOk)
        {
            made->release();
            return;
        }
        controller = made;
        controller->setComponentHandler(&componentHandler);
        if (component->queryInterface(Vst::IConnectionPoint_iid, &object) == kResultOk)
            componentPoint = static_cast<Vst::IConnectionPoint*>(object);
        if (controller->queryInterface(Vst::IConnectionPoint_iid, &object) == kResultOk)
            controllerPoint = static_cast<Vst::IConnectionPoint*>(object);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect(controllerPoint);
            controllerPoint->connect(componentPoint);
        }
        MemoryStream state;
        if (component->getState(&state) == kResultOk)
        {
            state.seek(0, IBStream::kIBSeekSet, nullptr);
            controller->setComponentState(&state);
        }
    }

    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    bool initialised = false;
};

/** How a workstation brings an instance to its layout before it plays it. */
enum class Order
{
    arrangeThenActivate,  // the layout, then the buses on, then activation (most workstations)
    activateThenArrange,  // the buses on at the plug-in's own layout, then the layout asked for
    relayoutAfterPlaying, // played first, then stopped, buses off, the layout again, buses on
    monoTrackOnStereoBus, // the plug-in's stereo input kept, its second channel unconnected (silent)
    monoAskedTwoPassed    // on a mono track: stereo asked for, then a mono input whatever the answer,
                          // and the two channels the plug-in declared passed in every block anyway
                          // (one workstation does this on every mono track)
};

struct Case
{
    const char* name;
    Order order;
    int seconds;
};

// By its name: the test's name in CTest, which otherwise carries the case's bytes (a pointer among
// them) and changes from one build to the next.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// A guitar through the default program is far above this; silence and a lone click are not.
constexpr double audible = 1.0e-3;

void expectAudibleEverySecond(const std::vector<std::vector<double>>& levels, size_t channels)
{
    for (size_t c = 0; c < std::min(channels, levels.size()); ++c)
        for (size_t second = 0; second < levels[c].size(); ++second)
            EXPECT_GT(levels[c][second], audible) << "output " << c << " is silent in second " << second;
}

class RawVst3Host : public testing::TestWithParam<Case>
{
};
} // namespace

// The VST3 declares stereo buses and takes no narrower arrangement: hosts pass the width a bus
// was declared with, whatever arrangement they asked for later, and a block wider than the
// arrangement reaches the processor blank. A refused arrangement leaves both buses stereo.
TEST(RawVst3Layouts, OnlyStereoBusesAreTakenAndANarrowerAskKeepsThem)
{
    ASSERT_TRUE(module().factory != nullptr) << module().problem;
    struct Layout
    {
        int inputs, outputs;
        bool taken;
    };
    const Layout layouts[] = { { 2, 2, true }, { 1, 2, false }, { 1, 1, false }, { 2, 1, false } };
    for (const Layout layout : layouts)
    {
        SCOPED_TRACE(testing::Message() << layout.inputs << " in, " << layout.outputs << " out");
        Instance instance;
        ASSERT_TRUE(instance.usable());
        EXPECT_EQ(instance.arrange(layout.inputs, layout.outputs), layout.taken);
        EXPECT_EQ(instance.channelsOf(Vst::kInput), 2);
        EXPECT_EQ(instance.channelsOf(Vst::kOutput), 2);
    }
}

TEST_P(RawVst3Host, TheStereoBusesPassAudioInEveryHostOrder)
{
    ASSERT_TRUE(module().factory != nullptr) << module().problem;
    const Case c = GetParam();
    Instance instance;
    ASSERT_TRUE(instance.usable());
    instance.setUp();
    int fed = 2;
    switch (c.order)
    {
        case Order::arrangeThenActivate:
            ASSERT_TRUE(instance.arrange(2, 2));
            instance.activateBuses(true);
            break;
        case Order::activateThenArrange:
            instance.activateBuses(true);
            ASSERT_TRUE(instance.arrange(2, 2));
            break;
        case Order::relayoutAfterPlaying:
            ASSERT_TRUE(instance.arrange(2, 2));
            instance.activateBuses(true);
            instance.start();
            expectAudibleEverySecond(instance.play(2, 2, 2, 1), 2);
            instance.stop();
            instance.activateBuses(false);
            ASSERT_TRUE(instance.arrange(2, 2));
            instance.activateBuses(true);
            instance.setUp();
            break;
        case Order::monoTrackOnStereoBus:
            ASSERT_TRUE(instance.arrange(2, 2));
            instance.activateBuses(true);
            fed = 1;
            break;
        case Order::monoAskedTwoPassed:
            ASSERT_TRUE(instance.arrange(2, 2));
            instance.activateBuses(true);
            instance.arrange(1, 2); // the answer is not looked at
            fed = 1;
            break;
    }
    instance.start();
    // The guitar of a mono track is heard on both outputs (the default program's routing is mono).
    expectAudibleEverySecond(instance.play(2, fed, 2, c.seconds), 2);
    EXPECT_EQ(instance.channelsOf(Vst::kInput), 2);
    EXPECT_EQ(instance.channelsOf(Vst::kOutput), 2);
    // Switched off and on again as a workstation does when playback stops and starts.
    instance.stop();
    instance.start();
    expectAudibleEverySecond(instance.play(2, fed, 2, 2), 2);
    instance.stop();
}

INSTANTIATE_TEST_SUITE_P(BusOrders, RawVst3Host,
                         testing::Values(Case{ "LayoutThenBusesOn", Order::arrangeThenActivate, seconds },
                                         Case{ "BusesOnThenLayout", Order::activateThenArrange, 3 },
                                         Case{ "LaidOutAgainAfterPlaying", Order::relayoutAfterPlaying, 3 },
                                         Case{ "MonoTrackOnStereoBus", Order::monoTrackOnStereoBus, seconds },
                                         Case{ "MonoAskedTwoChannelsPassed", Order::monoAskedTwoPassed, seconds }),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
