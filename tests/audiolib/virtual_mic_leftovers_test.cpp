// A virtual microphone left on the server by a run that crashed: removed as soon as the library
// first connects, and never taken for the user's microphone when a new one is made. On the
// PulseAudio test server and again on the PipeWire one.
//
// Its own process: the first test must be the library's first connection to the server.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "audiolib/backend.h"
#include "audiolib/pulse/virtual_microphone.h"
#include "tests/support/shell.h"
#include "tests/support/sound_server.h"

namespace audiolib {
namespace {

using namespace std::chrono_literals;

// Stands in for the user's real microphone: a source that is no monitor, carrying sink B.
constexpr const char* kVoice = "test_voice";

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string pactl(const std::string& arguments) {
    return testsupport::shellOutput("pactl " + arguments + " 2>/dev/null");
}

// Loads a module with its argument text exactly as given; returns its index ("" when refused).
std::string load(const std::string& module, const std::string& argument) {
    std::string index = pactl("load-module " + module + " " + quoted(argument));
    while (!index.empty() && (index.back() == '\n' || index.back() == ' ')) index.pop_back();
    return index;
}

std::string ownerTag() { return std::string(kOwnerProperty) + "=" + kOwnerValue; }

// The modules that carry the virtual microphone's tag.
std::vector<std::string> taggedModules() { return testsupport::modulesWith(ownerTag()); }

// The set a crashed run leaves: the mixing sink, the source remapped from its monitor and the
// loopback of the microphone, with the library's names and tag (its display names left out).
void loadCrashedSet(const std::string& microphone) {
    const std::string tag = ownerTag();
    ASSERT_FALSE(load("module-null-sink", std::string("sink_name=") + kVirtualMicSinkName +
                                              " rate=48000 sink_properties='" + tag + "'")
                     .empty());
    ASSERT_FALSE(load("module-remap-source", std::string("master=") + kVirtualMicSinkName +
                                                 ".monitor source_name=" + kVirtualMicSourceName +
                                                 " source_properties='" + tag + "'")
                     .empty());
    ASSERT_FALSE(load("module-loopback", "source=" + microphone + " sink=" + kVirtualMicSinkName +
                                             " latency_msec=20 source_dont_move=true "
                                             "sink_dont_move=true sink_input_properties='" +
                                             tag + "' source_output_properties='" + tag + "'")
                     .empty());
    ASSERT_EQ(taggedModules().size(), 3u);
}

// Waits up to `timeout` for the server to list no tagged module.
bool taggedModulesGone(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!taggedModules().empty()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Sets the server's default source and waits until the server reports it steadily for a
// second: on PipeWire the session manager takes each change over a moment later, an earlier one
// too, and on a busy machine it may also react to a source that appeared just before.
bool setDefaultSource(const std::string& name) {
    pactl("set-default-source " + name);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (int steady = 0; steady < 20;) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
        const bool now = pactl("info").find("Default Source: " + name + "\n") != std::string::npos;
        steady = now ? steady + 1 : 0;
    }
    return true;
}

void removeTaggedModules() {
    for (const std::string& line : taggedModules())
        pactl("unload-module " + line.substr(0, line.find('\t')));
}

TEST(VirtualMicLeftovers, GoWhenTheLibraryFirstConnects) {
    removeTaggedModules();
    // Someone else's module, loaded after ours: it stays.
    const std::string others =
        load("module-null-sink", "sink_name=someone_elses rate=48000 sink_properties='x=y'");
    ASSERT_FALSE(others.empty());
    loadCrashedSet("test_sink_b.monitor");

    // The first question of the library makes its connection; nothing asks for the virtual
    // microphone.
    std::vector<SinkInfo> sinks;
    ASSERT_TRUE(serverBackend().listSinks(sinks, 5000ms));
    EXPECT_TRUE(taggedModulesGone(5000ms)) << pactl("list short modules");
    EXPECT_NE(pactl("list short modules").find("sink_name=someone_elses"), std::string::npos)
        << "a module that is not ours was removed";
    pactl("unload-module " + others);
}

// The default source of the moment is one of ours: the loopback takes the first real source
// instead. A default that is not ours, even a monitor, is kept.
TEST(VirtualMicLeftovers, OwnSourcesAreNeverTakenForTheMicrophone) {
    const std::string voice = load("module-remap-source", std::string("master=test_sink_b.monitor "
                                                                      "source_name=") +
                                                              kVoice);
    ASSERT_FALSE(voice.empty()) << "cannot make the stand-in microphone";
    const std::string ownSource = kVirtualMicSourceName;
    const std::string ownMonitor = std::string(kVirtualMicSinkName) + ".monitor";
    struct Case {
        const char* what;
        bool crashedSet;    // a crashed run's set is on the server
        bool ownSetBefore;  // a set of this run is there (made and not removed)
        std::string defaultSource;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a leftover source as the default", true, false, ownSource, kVoice},
        {"a leftover sink's monitor as the default", true, false, ownMonitor, kVoice},
        {"our own source as the default", false, true, ownSource, kVoice},
        {"our own sink's monitor as the default", false, true, ownMonitor, kVoice},
        {"a monitor of someone else's sink as the default", true, false, "test_sink_a.monitor",
         "test_sink_a.monitor"},
        {"the real microphone as the default", false, false, kVoice, kVoice},
    };
    Backend& backend = serverBackend();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        removeTaggedModules();
        ASSERT_TRUE(setDefaultSource("test_sink_b.monitor"));
        VirtualMicModules before;
        if (c.crashedSet) loadCrashedSet("test_sink_b.monitor");
        if (c.ownSetBefore) {
            ASSERT_TRUE(backend.createVirtualMic(before, 48000, nullptr, 5000ms));
        }
        ASSERT_TRUE(setDefaultSource(c.defaultSource)) << pactl("info");

        VirtualMicModules made;
        std::string microphone;
        ASSERT_TRUE(backend.createVirtualMic(made, 48000, &microphone, 5000ms));
        EXPECT_EQ(microphone, c.expected);
        EXPECT_NE(made.loopback, kNoModule);
        // The server's own word on what the loopback records.
        const std::vector<std::string> tagged = taggedModules();
        EXPECT_EQ(tagged.size(), 3u) << "one set";
        bool loopsExpected = false;
        for (const std::string& line : tagged)
            loopsExpected = loopsExpected || line.find("module-loopback\tsource=" + c.expected +
                                                       " ") != std::string::npos;
        EXPECT_TRUE(loopsExpected) << pactl("list short modules");
        backend.removeVirtualMic(made, 5000ms);
        EXPECT_TRUE(taggedModulesGone(2000ms));
    }
    pactl("set-default-source test_sink_b.monitor");
    pactl("unload-module " + voice);
}

}  // namespace
}  // namespace audiolib
