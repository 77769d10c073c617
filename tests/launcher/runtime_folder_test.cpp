// Which folder holds the lock and the control socket: $XDG_RUNTIME_DIR only when it is the
// user's own and closed to writers other than the user, else the login manager's folder on the
// same terms, else a private folder under /tmp that is made, narrowed or refused. Each case
// lays out a fresh folder tree and asks the one function the program and the commands share.
#include "launcher/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/support/test_base.h"

using launcher::RuntimeFolder;
using launcher::RuntimeSearch;

namespace {

// A user id other than the test's. Handing a folder to it needs root, and the refusal messages the
// cases expect name it as "user 65534".
constexpr uid_t kOtherUser = 65534;

// The folder the search is expected to settle on, or Refused when it should hand back a problem
// instead of a folder.
enum class Chosen { Xdg, Login, Fallback, Refused };

struct Case {
    const char* name;
    // Lays out the tree under `root`; returns $XDG_RUNTIME_DIR (nullptr: unset).
    std::function<std::string(const std::string& root)> layOut;
    // When true, the search gets nullptr whatever layOut returned. When false, an empty return is
    // passed as "", which is how EmptyXdgCountsAsUnset differs from UnsetMakesTheFallback.
    bool unsetXdg;
    Chosen chosen;
    const char* said;  // in passedOver (or in problem when refused); "" for nothing
    // Set for cases that chown to kOtherUser; they are skipped unless the test runs as root.
    bool needsRoot = false;
};

// chmod after creating, because the mode given at creation is cut by the umask; chmod sets the
// exact bits, sticky bit included. Only the last folder gets `mode`. The result of chmod is not
// checked.
void makeFolder(const std::string& path, mode_t mode) {
    std::filesystem::create_directories(path);
    chmod(path.c_str(), mode);
}

// A folder of 120 characters' path under `root`: its socket path does not fit.
std::string longFolder(const std::string& root) {
    // Pads the path with 'r' to exactly 120 characters: for a root of 10 characters, 11 plus 109
    // 'r'. The folder plus "/soundboard.socket" is then 138 characters, more than sizeof(sun_path)
    // allows.
    std::string path = root + "/";
    path.append(120 - path.size(), 'r');
    makeFolder(path, 0700);
    return path;
}

// lstat, so a link reports its own mode rather than its target's. The mask keeps the permission,
// setuid, setgid and sticky bits. A missing path gives 0, which fails any mode check.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The fixture gives every case a fresh TemporaryDirectory, so no tree carries over between cases.
class RuntimeFolderChoice : public testing::TestWithParam<Case> {
  protected:
    testsupport::TemporaryDirectory temporary;
};

}  // namespace

TEST_P(RuntimeFolderChoice, PicksTheUsersOwnFolder) {
    const Case& c = GetParam();
    if (c.needsRoot) SB_SKIP_UNLESS_ROOT("give a folder to another user");
    const std::string root = temporary.path;
    // layOut runs first, so the run-user and tmp folders some cases build exist before the search
    // looks at them.
    const std::string xdg = c.layOut(root);
    RuntimeSearch search;
    search.xdgRuntimeDir = c.unsetXdg ? nullptr : xdg.c_str();
    search.uid = getuid();
    // Both system roots are moved under the test's tree. The login candidate is
    // <root>/run-user/<uid>, and the fallback is <root>/tmp/soundboard-<uid>, e.g. soundboard-1000
    // for uid 1000.
    search.loginRuntimeRoot = root + "/run-user";
    search.fallbackParent = root + "/tmp";
    // Creating the fallback's parent is a no-op when layOut already made it, as in the cases that
    // give it mode 0755.
    std::filesystem::create_directories(search.fallbackParent);
    const std::string login = search.loginRuntimeRoot + "/" + std::to_string(getuid());
    const std::string fallback = search.fallbackParent + "/soundboard-" + std::to_string(getuid());

    const RuntimeFolder folder = launcher::findRuntimeFolder(search);
    switch (c.chosen) {
        case Chosen::Xdg:
            EXPECT_EQ(folder.directory, xdg);
            break;
        case Chosen::Login:
            EXPECT_EQ(folder.directory, login);
            break;
        case Chosen::Fallback:
            EXPECT_EQ(folder.directory, fallback);
            // Whether made fresh or narrowed from 0777, the fallback must end at exactly 0700.
            EXPECT_EQ(modeOf(fallback), 0700u);
            break;
        case Chosen::Refused:
            EXPECT_NE(folder.problem, "");
            EXPECT_NE(folder.problem.find(c.said), std::string::npos) << folder.problem;
            // Refused cases stop here: there is no folder whose paths could be checked.
            return;
    }
    EXPECT_EQ(folder.problem, "");
    EXPECT_EQ(folder.socketFile, folder.directory + "/soundboard.socket");
    EXPECT_EQ(folder.lockFile, folder.directory + "/soundboard.lock");
    // Strictly less than sun_path's size, so the terminating NUL still fits.
    EXPECT_LT(folder.socketFile.size(), sizeof(sockaddr_un::sun_path));
    // An empty `said` requires an empty passedOver.
    if (std::string(c.said).empty())
        EXPECT_EQ(folder.passedOver, "");
    else
        EXPECT_NE(folder.passedOver.find(c.said), std::string::npos) << folder.passedOver;
    // The command asks the same question and gets the same answer.
    EXPECT_EQ(launcher::findRuntimeFolder(search).socketFile, folder.socketFile);
}

// The last argument names each instantiation after Case::name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeFolderChoice,
    testing::Values(
        Case{"XdgPrivate",
             [](const std::string& r) {
                 makeFolder(r + "/xdg", 0700);
                 return r + "/xdg";
             },
             false, Chosen::Xdg, ""},
        Case{"XdgReadableByOthers",
             [](const std::string& r) {
                 // Readable by others is accepted; only being writable by others disqualifies the
                 // folder.
                 makeFolder(r + "/xdg", 0755);
                 return r + "/xdg";
             },
             false, Chosen::Xdg, ""},
        Case{"XdgMissingIsMade", [](const std::string& r) { return r + "/xdg"; }, false,
             Chosen::Xdg, ""},
        Case{"XdgSharedLikeTmp",
             [](const std::string& r) {
                 // Sticky and writable by everyone, like /tmp: passed over, and the mode is named
                 // in the message.
                 makeFolder(r + "/xdg", 01777);
                 return r + "/xdg";
             },
             false, Chosen::Fallback, "mode 1777, open to other users"},
        Case{"XdgWritableByGroup",
             [](const std::string& r) {
                 makeFolder(r + "/xdg", 0770);
                 return r + "/xdg";
             },
             false, Chosen::Fallback, "mode 0770"},
        Case{"XdgOfAnotherUser",
             [](const std::string& r) {
                 makeFolder(r + "/xdg", 0700);
                 // chown only succeeds as root. When it fails, the case hands back the tree's root
                 // instead.
                 if (chown((r + "/xdg").c_str(), kOtherUser, kOtherUser) != 0) return r;
                 return r + "/xdg";
             },
             false, Chosen::Fallback, "owned by user 65534", true},
        Case{"XdgALink",
             [](const std::string& r) {
                 makeFolder(r + "/real", 0700);
                 // The link's target is private and owned by the user, yet the link itself is
                 // passed over.
                 std::filesystem::create_directory_symlink(r + "/real", r + "/xdg");
                 return r + "/xdg";
             },
             false, Chosen::Fallback, "a symbolic link"},
        Case{"XdgAFile",
             [](const std::string& r) {
                 testsupport::writeFile(r + "/xdg", "");
                 return r + "/xdg";
             },
             false, Chosen::Fallback, "not a folder"},
        Case{"XdgUnderAMissingFolder", [](const std::string& r) { return r + "/gone/xdg"; }, false,
             Chosen::Fallback, "No such file or directory"},
        Case{"XdgRelative", [](const std::string&) { return std::string("run/user"); }, false,
             Chosen::Fallback, "not an absolute path"},
        Case{"XdgTooLongForASocket", longFolder, false, Chosen::Fallback,
             "too long a path for a socket"},
        Case{"XdgTakesPrecedenceOverLogin",
             [](const std::string& r) {
                 // Both candidates are usable; $XDG_RUNTIME_DIR comes first.
                 makeFolder(r + "/run-user/" + std::to_string(getuid()), 0700);
                 makeFolder(r + "/xdg", 0700);
                 return r + "/xdg";
             },
             false, Chosen::Xdg, ""},
        Case{"UnsetUsesTheLoginFolder",
             [](const std::string& r) {
                 makeFolder(r + "/run-user/" + std::to_string(getuid()), 0700);
                 return std::string();
             },
             true, Chosen::Login, ""},
        Case{"UntrustedXdgUsesTheLoginFolder",
             [](const std::string& r) {
                 makeFolder(r + "/run-user/" + std::to_string(getuid()), 0700);
                 // The rejected XDG folder shows up in passedOver while the login folder is
                 // chosen.
                 makeFolder(r + "/xdg", 01777);
                 return r + "/xdg";
             },
             false, Chosen::Login, "open to other users"},
        Case{"SharedLoginFolderIsPassedOver",
             [](const std::string& r) {
                 makeFolder(r + "/run-user/" + std::to_string(getuid()), 0777);
                 return std::string();
             },
             true, Chosen::Fallback, ""},
        Case{"UnsetMakesTheFallback", [](const std::string&) { return std::string(); }, true,
             Chosen::Fallback, ""},
        Case{"EmptyXdgCountsAsUnset", [](const std::string&) { return std::string(); }, false,
             Chosen::Fallback, ""},
        Case{"OwnFallbackOpenToOthersIsNarrowed",
             [](const std::string& r) {
                 // A fallback the user already owns but left open to others is narrowed to 0700,
                 // not refused.
                 makeFolder(r + "/tmp/soundboard-" + std::to_string(getuid()), 0777);
                 return std::string();
             },
             true, Chosen::Fallback, ""},
        Case{"FallbackALinkIsRefused",
             [](const std::string& r) {
                 makeFolder(r + "/elsewhere", 0700);
                 makeFolder(r + "/tmp", 0755);
                 // A link at the fallback path is refused outright, even though it points at a
                 // private folder.
                 std::filesystem::create_directory_symlink(
                     r + "/elsewhere", r + "/tmp/soundboard-" + std::to_string(getuid()));
                 return std::string();
             },
             true, Chosen::Refused, "(a symbolic link): remove it, or set XDG_RUNTIME_DIR"},
        Case{"FallbackAFileIsRefused",
             [](const std::string& r) {
                 makeFolder(r + "/tmp", 0755);
                 testsupport::writeFile(r + "/tmp/soundboard-" + std::to_string(getuid()), "");
                 return std::string();
             },
             true, Chosen::Refused, "(not a folder)"},
        Case{"FallbackOfAnotherUserIsRefused",
             [](const std::string& r) {
                 const std::string dir = r + "/tmp/soundboard-" + std::to_string(getuid());
                 makeFolder(dir, 0700);
                 // The other user's fallback, as opposed to an XDG folder, is refused rather than
                 // passed over.
                 if (chown(dir.c_str(), kOtherUser, kOtherUser) != 0) return r;
                 return std::string();
             },
             true, Chosen::Refused, "(owned by user 65534)", true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Only the fallback is set up: its parent is the 120-character folder, so
// "<parent>/soundboard-<uid>" cannot fit a socket path. The login root is never created.
TEST(RuntimeFolderChoice, FallbackTooLongForASocketIsRefused) {
    testsupport::TemporaryDirectory temporary;
    RuntimeSearch search;
    search.uid = getuid();
    search.loginRuntimeRoot = temporary.path + "/run-user";
    search.fallbackParent = longFolder(temporary.path);
    const RuntimeFolder folder = launcher::findRuntimeFolder(search);
    EXPECT_NE(folder.problem.find("too long a path for a socket"), std::string::npos)
        << folder.problem;
}

TEST(SocketPath, AnythingButASocketIsInTheWay) {
    testsupport::TemporaryDirectory temporary;
    const std::string path = temporary.file("soundboard.socket");
    EXPECT_EQ(launcher::socketPathProblem(path), "");  // nothing there
    // A socket is bound and closed without unlinking, leaving a stale socket file at the path.
    // That must count as no problem, so a restart can reuse it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most sun_path's size minus one; the zeroed address keeps a terminating NUL.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    EXPECT_EQ(launcher::socketPathProblem(path), "");  // a socket left by a killed copy
    // The socket file goes before the rows, so each row starts from an empty path.
    unlink(path.c_str());

    struct Row {
        std::function<void()> make;
        const char* said;
    };
    const Row rows[] = {
        {[&] { makeFolder(path, 0700); }, "a folder is in the way of the control socket "},
        {[&] { testsupport::writeFile(path, "x"); }, "a file that is not a socket is in the way"},
        {[&] { std::filesystem::create_symlink("/nonexistent", path); },
         "a symbolic link is in the way"},
    };
    for (const Row& row : rows) {
        // remove_all clears whatever the previous row left, a folder included. For the link it
        // removes the link, not "/nonexistent".
        std::filesystem::remove_all(path);
        row.make();
        const std::string problem = launcher::socketPathProblem(path);
        EXPECT_NE(problem.find(row.said), std::string::npos) << problem;
        // Whatever is in the way, the message names the path followed by "; remove it".
        EXPECT_NE(problem.find(path + "; remove it"), std::string::npos) << problem;
    }
}
