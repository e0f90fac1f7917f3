// The sharing client's two figures:
// - reading a search page of 33 items (JSON reading and the item records) against the JSON
//   reading of the same text alone: the difference is the cost of the records;
// - search requests per second through the client against the local test service (started
//   here with its fixture script), beside the same request sent with JUCE's web stream alone
//   and beside a raw socket request (what the local service itself allows). JUCE's curl back end
//   waits 100 ms before the first step of every transfer, which bounds both JUCE rows.
#include "Source/sharing/AnswerReading.h"
#include "Source/sharing/juce_ext/JuceSharingTransport.h"
#include "Source/sharing/juce_ext/PatchmartSetup.h"

#include "framework/core/JSON.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace Rigvale::Sharing;

namespace
{

/** A search answer as the service writes it: 33 items with full metadata and a user. */
std::string pageOf33()
{
    std::string text = R"({"current_page":2,"page_size":33,"total_pages":3,"items":[)";
    for (int i = 0; i < 33; ++i)
    {
        const std::string n = std::to_string(1001 + i);
        text.append(i > 0 ? "," : "").append(R"({"id":"p)").append(n).append(R"(","name":"Trace )").append(n);
        text.append(R"( Crunch","entity_type":"entity_type_1","download_count":)").append(std::to_string(i * 7));
        text.append(R"(,"like_count":)").append(std::to_string(i));
        text.append(R"(,"entity_metadata":{"TraceType":"Amp + Cab","InstrumentType":"Guitar","GainType":"Crunch",)");
        text.append(R"("Amplifier":"Plexi 1959","Cabinet":"4x12 Greenback","Microphone":"SM57 off-axis","Stomp":"",)");
        text.append(R"("Notes":"Recorded at the rehearsal room, bright channel jumped, master at 7."},)");
        text.append(R"("user_name":"alice","user_type":"regular","created_at":"2024-01-02T10:00:00Z",)");
        text.append(R"("liked":false,"downloaded":true,"belongs":false})");
    }
    return text.append(R"(],"user_info":{"name":"alice","user_type":"regular","num_followers":12,"num_followees":3,"image":"a.jpg",)")
        .append(R"("bio":"Plays loud","image_url":"https://img.example/a.jpg","is_following":false}})");
}

void BM_SearchPageJsonOnly(benchmark::State& state)
{
    const std::string text = pageOf33();
    const Ostrum::String body = Ostrum::String::fromUTF8Bytes(text.data(), static_cast<int64_t>(text.size()));
    for (auto _ : state)
    {
        Ostrum::Variant root;
        benchmark::DoNotOptimize(Ostrum::JSON::parse(body, root).ok);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SearchPageJsonOnly)->Unit(benchmark::kMicrosecond);

void BM_SearchPageRead(benchmark::State& state)
{
    const std::string text = pageOf33();
    for (auto _ : state)
    {
        bool parsed = false;
        PatchmartSearchPage page;
        benchmark::DoNotOptimize(readSearchPage(parseAnswerBody(text, parsed), page));
        benchmark::DoNotOptimize(page.items.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SearchPageRead)->Unit(benchmark::kMicrosecond);

/** The local test service for the whole run: started on first use, stopped at exit. */
class LocalService
{
public:
    static LocalService& get()
    {
        static LocalService service;
        return service;
    }

    ~LocalService() { run("stop"); }

    int port = 0;
    std::string token;

private:
    LocalService()
    {
        run("start");
        std::ifstream(std::string(RIGVALE_BENCH_SERVICE_DIR) + "/port") >> port;
        token = request("POST", "/__control/token", R"({"user":"alice"})");
        token = token.substr(token.find("\"token\": \"") + 10);
        token = token.substr(0, token.find('"'));
    }

    static void run(const char* step)
    {
        const std::string command = std::string("\"") + RIGVALE_PYTHON + "\" \"" + RIGVALE_SHARING_FIXTURE + "\" " + step + " \""
                                    + RIGVALE_BENCH_SERVICE_DIR + "\" > /dev/null";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "the sharing test service did not %s\n", step);
    }

public:
    /** One request over a plain socket: the service's own speed. */
    std::string request(const char* method, const std::string& path, const std::string& body = "") const
    {
        juce::StreamingSocket socket;
        std::string answer;
        if (!socket.connect("127.0.0.1", port, 5000))
            return answer;
        const std::string text = std::string(method) + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: "
                                 + std::to_string(body.size()) + "\r\n\r\n" + body;
        socket.write(text.data(), static_cast<int>(text.size()));
        char buffer[65536];
        for (int n; socket.waitUntilReady(true, 5000) == 1 && (n = socket.read(buffer, sizeof(buffer), false)) > 0;)
            answer.append(buffer, static_cast<size_t>(n));
        return answer;
    }
};

constexpr const char* searchPath = "/v1/presets?product_type=rigvale&page=2&page-size=33";

void BM_SearchOverRawSocket(benchmark::State& state)
{
    LocalService& service = LocalService::get();
    const std::string path = std::string(searchPath);
    for (auto _ : state)
    {
        // Not a valid client request (no product lines): the service answers 400, after the
        // same routing and checks.
        benchmark::DoNotOptimize(service.request("GET", path).size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchOverRawSocket)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

void BM_SearchThroughJuceStream(benchmark::State& state)
{
    LocalService& service = LocalService::get();
    const juce::URL url(juce::String("http://127.0.0.1:" + std::to_string(service.port) + searchPath));
    const juce::String headers = "Korvane-Product-Name: Korvane Rigvale Sola\nKorvane-Product-Version: 2.0.1\n"
                                 "Korvane-System-Information: Undefined||Unknown OS||Unknown\nContent-Type: application/json\n"
                                 "authorization: Bearer "
                                 + juce::String(service.token) + "\norigin: http://127.0.0.1:" + juce::String(service.port);
    for (auto _ : state)
    {
        auto stream = url.createInputStream(juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                                                .withExtraHeaders(headers)
                                                .withConnectionTimeoutMs(10000));
        benchmark::DoNotOptimize(stream != nullptr ? stream->readEntireStreamAsString().length() : 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchThroughJuceStream)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_SearchThroughClient(benchmark::State& state)
{
    LocalService& service = LocalService::get();
    PatchmartClientConfig config = makeClientConfig("rigvale", "http://127.0.0.1:" + std::to_string(service.port), "Korvane Rigvale Sola",
                                                    "2.0.1", currentSystemInformation());
    PatchmartTokenState tokens;
    tokens.store(service.token);
    PatchmartClient client(config, std::make_unique<JuceSharingTransport>(), tokens);
    for (auto _ : state)
    {
        PatchmartSearchPage page;
        if (!client.searchItems({ 2, 33, 0, "", "", "" }, page).empty() || page.items.size() != 33)
            state.SkipWithError("the search failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchThroughClient)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace
