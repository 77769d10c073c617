// The virtual microphone's modules on a real sound server: made as one set, found again after
// a crash, removed without a trace, refused cleanly by a server that loads no modules.

#include "audiolib/pulse/virtual_microphone.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/shell.h"

namespace audiolib {
namespace {

// One connection to the server named by PULSE_SERVER (or `server`), on a loop of its own.
class Connection {
  public:
    explicit Connection(const char* server = nullptr) {
        loop_ = pa_threaded_mainloop_new();
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "virtual mic test");
        pa_context_set_state_callback(
            context_,
            [](pa_context*, void* loop) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
            },
            loop_);
        pa_threaded_mainloop_lock(loop_);
        pa_threaded_mainloop_start(loop_);
        if (pa_context_connect(context_, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0) {
            while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) &&
                   pa_context_get_state(context_) != PA_CONTEXT_READY)
                pa_threaded_mainloop_wait(loop_);
        }
        ready_ = pa_context_get_state(context_) == PA_CONTEXT_READY;
    }
    ~Connection() {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
    bool ready() const { return ready_; }
    VirtualMicrophone microphone() { return VirtualMicrophone(loop_, context_); }

  private:
    pa_threaded_mainloop* loop_;
    pa_context* context_;
    bool ready_ = false;
};

std::string pactl(const std::string& arguments, const char* server = nullptr) {
    std::string command = server ? std::string("PULSE_SERVER=") + server + " " : "";
    command += "pactl " + arguments;
    return testsupport::shellOutput(command);
}

// The module list without the index column's changing numbers is what "left as it was" means.
std::string moduleNames(const char* server = nullptr) {
    return pactl("list short modules | cut -f2,3", server);
}

TEST(VirtualMicrophone, MakesOneSetAndRemovesItWithoutTrace) {
    Connection connection;
    ASSERT_TRUE(connection.ready());
    pactl("set-default-source test_sink_b.monitor");
    const std::string before = moduleNames();
    VirtualMicrophone microphone = connection.microphone();

    VirtualMicModules made;
    ASSERT_TRUE(microphone.create(made, 48000));
    EXPECT_NE(made.loopback, PA_INVALID_INDEX) << "the default source is mixed in";
    EXPECT_EQ(microphone.taggedModules().size(), 3u);
    // Listed as an input source by its description, not as a monitor.
    const std::string sources = pactl("list sources");
    EXPECT_NE(sources.find(std::string("Description: ") + kVirtualMicSourceDescription),
              std::string::npos);
    EXPECT_NE(pactl("list short sources").find(std::string(kVirtualMicSourceName) + "\t"),
              std::string::npos);
    // The voice path reads the microphone of the moment.
    EXPECT_NE(pactl("list short modules").find("source=test_sink_b.monitor"), std::string::npos);

    microphone.remove(made);
    EXPECT_TRUE(microphone.taggedModules().empty());
    EXPECT_EQ(moduleNames(), before);
}

TEST(VirtualMicrophone, SetOfACrashedRunIsReplacedNotDoubled) {
    const std::string before = moduleNames();
    {
        // A run that ends without removing its modules, as a crash would.
        Connection crashed;
        ASSERT_TRUE(crashed.ready());
        VirtualMicModules made;
        ASSERT_TRUE(crashed.microphone().create(made, 48000));
    }
    Connection next;
    ASSERT_TRUE(next.ready());
    VirtualMicrophone microphone = next.microphone();
    EXPECT_EQ(microphone.taggedModules().size(), 3u) << "left behind by the first connection";
    VirtualMicModules made;
    ASSERT_TRUE(microphone.create(made, 48000));
    EXPECT_EQ(microphone.taggedModules().size(), 3u) << "one set, not two";
    EXPECT_EQ(microphone.removeLeftovers(), 3);
    EXPECT_EQ(moduleNames(), before);
}

TEST(VirtualMicrophone, WithoutAMicrophoneTheClipsStillReachTheCall) {
    Connection connection;
    ASSERT_TRUE(connection.ready());
    // Our own source as the default must not be looped into itself.
    VirtualMicrophone microphone = connection.microphone();
    VirtualMicModules first;
    ASSERT_TRUE(microphone.create(first, 48000));
    pactl(std::string("set-default-source ") + kVirtualMicSourceName);
    VirtualMicModules second;
    ASSERT_TRUE(microphone.create(second, 48000));
    EXPECT_EQ(second.loopback, PA_INVALID_INDEX);
    EXPECT_EQ(microphone.taggedModules().size(), 2u);
    microphone.remove(second);
    pactl("set-default-source test_sink_b.monitor");
    EXPECT_TRUE(microphone.taggedModules().empty());
}

TEST(VirtualMicrophone, IndicesFromAnEarlierServerUnloadNothingOfAnyoneElse) {
    // Module numbers kept from before a server restart may name other modules now: here the
    // ones of the fixture's sinks.
    Connection connection;
    ASSERT_TRUE(connection.ready());
    const std::string before = moduleNames();
    const std::string list = pactl("list short modules");
    std::vector<std::uint32_t> others;
    for (const char* sink : {"sink_name=test_sink_a", "sink_name=test_sink_b"}) {
        const std::size_t at = list.find(sink);
        ASSERT_NE(at, std::string::npos);
        const std::size_t line = list.rfind('\n', at) + 1;  // npos + 1 is the first line
        others.push_back(std::uint32_t(std::stoul(list.substr(line))));
    }
    VirtualMicModules stale;
    stale.sink = others[0];
    stale.source = others[1];
    connection.microphone().remove(stale);
    EXPECT_EQ(moduleNames(), before);
}

TEST(VirtualMicrophone, ServerThatLoadsNoModulesRefusesCleanly) {
    // A second server of our own that takes no module loads from clients.
    const char* source = std::getenv("SB_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path dir =
        std::filesystem::path(std::getenv("SB_BUILD_DIR")) / "test-state" / "pulse-locked";
    const std::string fixture = std::string(source) + "/tests/fixtures/pulse.sh";
    ASSERT_EQ(std::system(("SB_PULSE_ARGS=--disallow-module-loading " + fixture + " start " +
                           dir.string() + " >/dev/null")
                              .c_str()),
              0);
    const std::string server = "unix:" + (dir / "native").string();
    {
        const std::string before = moduleNames(server.c_str());
        Connection connection(server.c_str());
        ASSERT_TRUE(connection.ready());
        VirtualMicrophone microphone = connection.microphone();
        VirtualMicModules made;
        EXPECT_FALSE(microphone.create(made, 48000));
        EXPECT_FALSE(made.complete());
        EXPECT_EQ(moduleNames(server.c_str()), before);
    }
    EXPECT_EQ(std::system((fixture + " stop " + dir.string()).c_str()), 0);
}

}  // namespace
}  // namespace audiolib
