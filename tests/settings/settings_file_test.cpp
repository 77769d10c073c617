// The INI reader and writer: what a read finds, what a write changes (only the one value),
// and that no bad file or failing disk costs the old file.
#include "audio/settings_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

#include "base/gbk.h"
#include "tests/settings/test_files.h"

using namespace settingstest;

namespace {

// UTF-8 text of the fixtures as the GBK bytes the file holds.
std::string G(const char* utf8) { return base::gbk::fromUtf8(utf8); }

const std::string kBom = "\xEF\xBB\xBF";
const std::string kNewFile = "[\xC9\xE8\xD6\xC3]\r\n\xCD\xA8\xB5\xC0=3\r\n";  // [设置] 通道=3

std::string binaryNoise(std::size_t size) {
    std::mt19937 random(12345);
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    return bytes;
}

}  // namespace

// ---- GBK --------------------------------------------------------------------------------

TEST(Gbk, ConvertsTheSettingsNames) {
    EXPECT_EQ(base::gbk::fromUtf8("设置"), "\xC9\xE8\xD6\xC3");
    EXPECT_EQ(base::gbk::fromUtf8("通道"), "\xCD\xA8\xB5\xC0");
    EXPECT_EQ(base::gbk::fromUtf8("配置.ini"), "\xC5\xE4\xD6\xC3.ini");
    EXPECT_EQ(base::gbk::toUtf8("\xC9\xE8\xD6\xC3=3"), "设置=3");
    // Full-width digit and ideographic space.
    EXPECT_EQ(base::gbk::fromUtf8("３　"), "\xA3\xB3\xA1\xA1");
}

// A character with no GBK form becomes a single '?', as does a byte that is not UTF-8. In the
// other direction, a GBK lead byte cut off at the end also becomes '?'.
TEST(Gbk, TextWithoutGbkFormGivesQuestionMarks) {
    EXPECT_EQ(base::gbk::fromUtf8("a😀b"), "a?b");
    EXPECT_EQ(base::gbk::fromUtf8("a\xFF"
                                  "b"),
              "a?b");                             // not UTF-8
    EXPECT_EQ(base::gbk::toUtf8("a\x81"), "a?");  // cut-off GBK character
    // A zero byte passes through unchanged and does not end the conversion.
    EXPECT_EQ(base::gbk::toUtf8(std::string("x\0y", 3)), std::string("x\0y", 3));
}

// ---- Reading ----------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    // Each case runs in a fresh TempDir, so a nullopt file really is missing.
    std::optional<std::string> file;  // nullopt: no file
    std::string section, key;
    std::string expected;
};

TEST(ReadProfileString, Cases) {
    const std::string S = kSection, K = kKey;
    const std::vector<ReadCase> cases = {
        {"missing file", std::nullopt, S, K, ""},
        {"empty file", "", S, K, ""},
        {"CRLF", kNewFile, S, K, "3"},
        {"LF", G("[设置]\n通道=12\n"), S, K, "12"},
        {"no final newline", G("[设置]\r\n通道=6"), S, K, "6"},
        {"a CR ends the file's last line", G("[设置]\r\n通道=6\r"), S, K, "6"},
        {"blanks around names, '=' and value", G(" \t[ 设置 ]  \r\n  通道 \t= 7 8 \t\r\n"), S, K,
         "7 8"},
        {"ASCII case ignored", "[Settings]\r\nChannel=5\r\n", "SETTINGS", "cHANNEL", "5"},
        // 0x81 0x41 and 0x81 0x61 are two GBK characters, not 'A' and 'a'.
        {"second GBK byte is no letter", "[\x81\x61]\r\nk=1\r\n", "\x81\x41", "k", ""},
        {"']' as second GBK byte", "[\x81\x5D]\r\nk=2\r\n", "\x81\x5D", "k", "2"},
        {"missing section", G("[其他]\r\n通道=5\r\n"), S, K, ""},
        {"missing key", G("[设置]\r\n其他=5\r\n"), S, K, ""},
        {"key before any section", G("通道=5\r\n[设置]\r\n"), S, K, ""},
        {"first key wins", G("[设置]\r\n通道=1\r\n通道=2\r\n"), S, K, "1"},
        {"first section wins", G("[设置]\r\na=1\r\n[设置]\r\n通道=2\r\n"), S, K, ""},
        {"comment ignored", G("[设置]\r\n; 通道=9\r\n  ;通道=8\r\n通道=4\r\n"), S, K, "4"},
        {"section commented out", G(";[设置]\r\n通道=9\r\n"), S, K, ""},
        {"empty value", G("[设置]\r\n通道=  \r\n"), S, K, ""},
        {"key without '='", G("[设置]\r\n通道\r\n"), S, K, ""},
        {"header without ']'", G("[设置\r\n通道=3\r\n"), S, K, ""},
        {"value up to a zero byte",
         G("[设置]\r\n通道=1") + std::string("\0"
                                             "2\r\n",
                                             4),
         S, K, "1"},
        {"UTF-8 with byte-order mark", kBom + "[设置]\r\n通道=8\r\n", S, K, "8"},
        {"GBK after a byte-order mark is not UTF-8", kBom + kNewFile, S, K, ""},
        {"binary file", binaryNoise(100000), S, K, ""},
        {"900 kB of binary around the key",
         binaryNoise(900 << 10) + "\n" + kNewFile + binaryNoise(1000), S, K, "3"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("配置.ini");
        if (c.file) writeFile(path, *c.file);
        EXPECT_EQ(audio::readProfileString(path, c.section, c.key), c.expected) << c.name;
        if (c.file) {
            EXPECT_EQ(readFile(path), *c.file) << c.name << ": reading changed the file";
        }
    }
}

TEST(ReadProfileString, ValueIsCutToTheBuffer) {
    TempDir dir;
    const std::string path = dir.file("配置.ini");
    const std::string longValue(20000, '7');
    writeFile(path, G("[设置]\r\n通道=") + longValue + "\r\n");
    // A buffer of size n keeps at most n - 1 bytes of the value. The default keeps 10239, 4 keeps
    // "777", and 1 or 0 keep nothing.
    EXPECT_EQ(audio::readProfileString(path, kSection, kKey), std::string(10239, '7'));
    EXPECT_EQ(audio::readProfileString(path, kSection, kKey, 4), "777");
    EXPECT_EQ(audio::readProfileString(path, kSection, kKey, 1), "");
    EXPECT_EQ(audio::readProfileString(path, kSection, kKey, 0), "");
}

TEST(ReadProfileString, UnreadableFileReadsEmpty) {
    TempDir dir;
    const std::string path = dir.file("配置.ini");
    // A directory in the file's place reads as empty rather than failing.
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);  // a directory in the file's place
    EXPECT_EQ(audio::readProfileString(path, kSection, kKey), "");
    // std::remove also removes an empty directory, making room for the FIFO.
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);  // a FIFO must not hang the read
    EXPECT_EQ(audio::readProfileString(path, kSection, kKey), "");
}

// ---- Writing ----------------------------------------------------------------------------

struct WriteCase {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    std::string after;
};

// Apart from the value, every byte must stay as it was. A key goes after the section's last key,
// before blank and comment lines; a missing section goes at the end; a last line without an end
// gets one first. The file's line-end style is kept: LF, CRLF, or a final lone CR.
TEST(WriteProfileString, ChangesOnlyTheValue) {
    const std::string big = binaryNoise(900 << 10);
    const std::size_t firstLf = big.find('\n');
    ASSERT_TRUE(firstLf != std::string::npos && big[firstLf - 1] != '\r' && big.back() != '\n');
    const std::vector<WriteCase> cases = {
        {"new file", std::nullopt, kNewFile},
        {"empty file", "", kNewFile},
        {"value replaced, everything else kept",
         G("; 配置\r\n[其他]\r\na = 1\r\n\r\n[设置]\r\n  x=y\r\n  通道 =  12 \t\r\nz=w\r\n"),
         G("; 配置\r\n[其他]\r\na = 1\r\n\r\n[设置]\r\n  x=y\r\n  通道 =  3 \t\r\nz=w\r\n")},
        {"empty value filled", G("[设置]\r\n通道=\r\n"), kNewFile},
        {"key without '='", G("[设置]\r\n通道\r\n"), kNewFile},
        {"LF file keeps LF", G("[其他]\na=1\n"), G("[其他]\na=1\n[设置]\n通道=3\n")},
        {"key added after the section's last key",
         G("[设置]\r\na=1\r\n; c\r\nb=2\r\n\r\n; next\r\n[其他]\r\n"),
         G("[设置]\r\na=1\r\n; c\r\nb=2\r\n通道=3\r\n\r\n; next\r\n[其他]\r\n")},
        {"key added under a header with no line end", G("[设置]"), kNewFile},
        {"section added after a last line without newline", G("[其他]\r\na=1"),
         G("[其他]\r\na=1\r\n") + kNewFile},
        // A lone CR that ends the file is its last line's end: it stays that line's end.
        {"key added after a last line ending in CR", G("[设置]\na=1\r"),
         G("[设置]\na=1\r\n通道=3\n")},
        {"key without '=' on a last line ending in CR", G("[设置]\n通道\r"), G("[设置]\n通道=3\r")},
        {"section added after a last line ending in CR", G("[其他]\r\na=1\r"),
         G("[其他]\r\na=1\r\n") + kNewFile},
        {"first of two sections", G("[设置]\r\na=1\r\n[设置]\r\n通道=1\r\n"),
         G("[设置]\r\na=1\r\n通道=3\r\n[设置]\r\n通道=1\r\n")},
        {"header without ']' is no section", G("[设置\r\n通道=1\r\n"),
         G("[设置\r\n通道=1\r\n") + kNewFile},
        {"UTF-8 file stays UTF-8", kBom + "[其他]\r\n", kBom + "[其他]\r\n[设置]\r\n通道=3\r\n"},
        {"UTF-8 file: value replaced", kBom + "[设置]\n通道=1\n", kBom + "[设置]\n通道=3\n"},
        // The noise's first line end is LF, and it does not end in one.
        {"binary 900 kB file", big, big + "\n" + G("[设置]\n通道=3\n")},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("配置.ini");
        if (c.before) writeFile(path, *c.before);
        EXPECT_TRUE(audio::writeProfileString(path, kSection, kKey, "3")) << c.name;
        EXPECT_TRUE(readFile(path) == c.after) << c.name;
        EXPECT_EQ(audio::readProfileString(path, kSection, kKey), "3") << c.name;
        // After a successful write only the file remains, so no temporary file is left beside it.
        EXPECT_EQ(dir.listing(), "配置.ini") << c.name << ": something left behind";
    }
}

// The match ignores ASCII case, but the file keeps its own spelling of the section and key.
TEST(WriteProfileString, NamesMatchInAnyCaseAndKeepTheirSpelling) {
    TempDir dir;
    const std::string path = dir.file("a.ini");
    writeFile(path, "[Settings]\r\nCHANNEL=1\r\n");
    EXPECT_TRUE(audio::writeProfileString(path, "settings", "Channel", "3"));
    EXPECT_EQ(readFile(path), "[Settings]\r\nCHANNEL=3\r\n");
}

TEST(WriteProfileString, KeepsTheFileMode) {
    TempDir dir;
    const std::string path = dir.file("配置.ini");
    writeFile(path, kNewFile);
    // A file that already exists keeps its mode (0600) across the write. A file the write creates
    // is expected to get 0644.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(audio::writeProfileString(path, kSection, kKey, "-4"));
    EXPECT_EQ(readFile(path), G("[设置]\r\n通道=-4\r\n"));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A new file gets the usual mode.
    const std::string other = dir.file("new.ini");
    ASSERT_TRUE(audio::writeProfileString(other, kSection, kKey, "1"));
    ASSERT_EQ(stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A save cut short by a kill leaves its temporary file; the next save removes it, and only it.
TEST(WriteProfileString, RemovesTheTemporaryFileOfASaveCutShort) {
    TempDir dir;
    const std::string path = dir.file("配置.ini");
    writeFile(path, kNewFile);
    writeFile(dir.file(".配置.ini.Ab3xYz"), "half a settings file");
    writeFile(dir.file(".配置.ini.keep"), "not ours: another length");
    writeFile(dir.file(".其他.ini.Ab3xYz"), "another file's");
    std::filesystem::create_directory(dir.file(".配置.ini.Dir123"));
    ASSERT_TRUE(audio::writeProfileString(path, kSection, kKey, "2"));
    EXPECT_EQ(dir.listing(), ".其他.ini.Ab3xYz .配置.ini.Dir123 .配置.ini.keep 配置.ini");
    EXPECT_EQ(audio::readProfileString(path, kSection, kKey), "2");
}

// ---- Encodings: GBK, and UTF-8 as Linux editors save it ------------------------------------

struct EncodingCase {
    const char* name;
    std::string before;  // the file's bytes
    std::string section, key;
    std::string read;   // what a read of the key gives before the write (GBK)
    std::string value;  // written (GBK)
    std::string after;  // the file's bytes after the write
};

// Each case reads before and after the write. Only a file that is entirely valid UTF-8 with
// non-ASCII text is treated as UTF-8: new names and values are then written in UTF-8, otherwise in
// GBK. Overlong forms, surrogates and cut-off characters make a file GBK.
TEST(SettingsEncoding, ReadAndWriteKeepTheFilesEncoding) {
    const std::string S = G("设置"), stop = G("停止键"), server = G("通道名");
    // GBK C3 A9 is 茅; the same bytes are UTF-8 for é.
    const std::string utf8Look = "\xC3\xA9";
    const std::vector<EncodingCase> cases = {
        {"GBK", G("[设置]\r\n停止键=19\r\n"), S, stop, "19", "0", G("[设置]\r\n停止键=0\r\n")},
        {"GBK, name added in GBK", G("[设置]\r\n停止键=19\r\n"), S, server, "", G("扬声器"),
         G("[设置]\r\n停止键=19\r\n通道名=扬声器\r\n")},
        {"UTF-8 without byte-order mark", "[设置]\r\n停止键=19\r\n", S, stop, "19", "0",
         "[设置]\r\n停止键=0\r\n"},
        {"UTF-8 with byte-order mark", kBom + "[设置]\n停止键=19\n", S, stop, "19", "0",
         kBom + "[设置]\n停止键=0\n"},
        {"UTF-8 value", "[设置]\n通道名=耳机\n", S, server, G("耳机"), G("扬声器"),
         "[设置]\n通道名=扬声器\n"},
        {"UTF-8, key added in UTF-8", "[设置]\n通道=2\n", S, server, "", G("扬声器"),
         "[设置]\n通道=2\n通道名=扬声器\n"},
        {"UTF-8, section added in UTF-8", "; 我的\n[其他]\na=1\n", S, stop, "", "0",
         "; 我的\n[其他]\na=1\n[设置]\n停止键=0\n"},
        {"UTF-8 with a four-byte character", "; 🎵\n[设置]\n停止键=7\n", S, stop, "7", "0",
         "; 🎵\n[设置]\n停止键=0\n"},
        {"ASCII is written as GBK", "[x]\r\na=1\r\n", S, stop, "", "0",
         "[x]\r\na=1\r\n" + G("[设置]\r\n停止键=0\r\n")},
        {"ASCII, value in ASCII", "[s]\r\nk=1\r\n", "s", "k", "1", "22", "[s]\r\nk=22\r\n"},
        // In GBK the file would read as UTF-8 afterwards.
        {"ASCII, GBK value that looks like UTF-8 goes in as UTF-8", "[s]\r\nk=1\r\n", "s", "k", "1",
         utf8Look, "[s]\r\nk=茅\r\n"},
        {"mixed: GBK names, a UTF-8 comment", "; 我的\r\n" + G("[设置]\r\n停止键=5\r\n"), S, stop,
         "5", "0", "; 我的\r\n" + G("[设置]\r\n停止键=0\r\n")},
        {"mixed: UTF-8 names, a GBK comment", "[设置]\r\n停止键=5\r\n; " + G("注释") + "\r\n", S,
         stop, "", "0",
         "[设置]\r\n停止键=5\r\n; " + G("注释") + "\r\n" + G("[设置]\r\n停止键=0\r\n")},
        {"overlong UTF-8 form is GBK", "[s]\r\nk=\xC0\xAF\r\n", "s", "k", "\xC0\xAF", "\xB0\xA1",
         "[s]\r\nk=\xB0\xA1\r\n"},
        {"UTF-16 surrogate is GBK", "[s]\r\nk=\xED\xA0\x80\r\n", "s", "k", "\xED\xA0\x80", "1",
         "[s]\r\nk=1\r\n"},
        {"character cut off at the end is GBK", "[s]\r\nk=\xE4\xBD", "s", "k", "\xE4\xBD", "2",
         "[s]\r\nk=2"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("配置.ini");
        writeFile(path, c.before);
        EXPECT_EQ(audio::readProfileString(path, c.section, c.key), c.read) << c.name;
        EXPECT_TRUE(audio::writeProfileString(path, c.section, c.key, c.value)) << c.name;
        EXPECT_TRUE(readFile(path) == c.after) << c.name << ": the file is\n"
                                               << readFile(path) << "\ninstead of\n"
                                               << c.after;
        EXPECT_EQ(audio::readProfileString(path, c.section, c.key), c.value) << c.name;
    }
}

// ---- Faults: the old file always survives -------------------------------------------------

namespace {

// A file with a comment and two sections, so a failed write can be checked byte for byte against
// it.
const std::string kOld = G("; mine\r\n[设置]\r\n通道=2\r\n[其他]\r\nx=1\r\n");

// Clears the immutable flag again, so the directory can be removed.
struct Immutable {
    std::string path;
    bool set;
    explicit Immutable(std::string p)
        : path(std::move(p)), set(testsupport::setImmutable(path, true)) {}
    ~Immutable() {
        if (set) testsupport::setImmutable(path, false);
    }
};

// The write as run by an unprivileged user (nobody): true / false, or nullopt when the child
// failed otherwise.
std::optional<bool> writeAsNobody(const std::string& path) {
    // In the child, exit code 1 means the write succeeded, 0 that it failed, and 3 that the
    // privileges could not be dropped. The parent maps anything above 1, or an abnormal end, to
    // nullopt.
    pid_t pid = fork();
    if (pid == 0) {
        // Supplementary groups go first, then the group and then the user; once the user changes,
        // the process can no longer change its groups. 65534 is the user and group the comment
        // above calls nobody.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        _exit(audio::writeProfileString(path, kSection, kKey, "3") ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return std::nullopt;
    if (WEXITSTATUS(status) > 1) return std::nullopt;
    return WEXITSTATUS(status) == 1;
}

// Mounts made by this test process stay in a mount namespace of its own.
bool privateMounts() {
    // The static runs unshare once per process. Recursive MS_PRIVATE keeps the tmpfs mounts of
    // these tests out of the host's mount table.
    static const bool done = unshare(CLONE_NEWNS) == 0 &&
                             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return done;
}

struct Tmpfs {
    std::string path;
    bool mounted;
    Tmpfs(std::string p, const char* options)
        : path(std::move(p)), mounted(mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0) {}
    ~Tmpfs() {
        // MNT_DETACH unmounts even while something still holds the file system.
        if (mounted) umount2(path.c_str(), MNT_DETACH);
    }
};

// The old bytes must be there, and nothing else (no temporary file) may be in the directory.
void expectOldFileWhole(const TempDir& dir, const std::string& path, const char* what) {
    EXPECT_EQ(readFile(path), kOld) << what;
    EXPECT_EQ(dir.listing(), "配置.ini") << what << ": something left behind";
}

}  // namespace

TEST(WriteProfileStringFaults, ReadOnlyFile) {
    SB_SKIP_UNLESS_ROOT("set the immutable flag and hand files to another user");
    {
        TempDir dir;
        const std::string path = dir.file("配置.ini");
        writeFile(path, kOld);
        Immutable guard(path);  // chattr +i: refused even to root
        ASSERT_TRUE(guard.set) << "cannot set the immutable flag here";
        EXPECT_FALSE(audio::writeProfileString(path, kSection, kKey, "3"));
        expectOldFileWhole(dir, path, "immutable file");
    }
    {
        TempDir dir;
        const std::string path = dir.file("配置.ini");
        writeFile(path, kOld);
        // The directory also belongs to nobody and is writable, so only the file's mode 0444 can
        // stop a replace by rename.
        ASSERT_EQ(chown(dir.path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        // The directory is writable, so a rename would go through; the file's own write
        // protection must stop it.
        EXPECT_EQ(writeAsNobody(path), std::optional<bool>(false));
        expectOldFileWhole(dir, path, "mode 0444 file");
    }
}

TEST(WriteProfileStringFaults, ReadOnlyDirectory) {
    SB_SKIP_UNLESS_ROOT("set the immutable flag, hand files to another user and mount");
    {
        TempDir dir;
        const std::string path = dir.file("配置.ini");
        writeFile(path, kOld);
        // The immutable flag on the directory forbids new entries, so neither a temporary file
        // beside the old one nor a new file can be made.
        Immutable guard(dir.path);  // no new entries, the file itself stays writable
        ASSERT_TRUE(guard.set) << "cannot set the immutable flag here";
        EXPECT_FALSE(audio::writeProfileString(path, kSection, kKey, "3"));
        EXPECT_FALSE(audio::writeProfileString(dir.file("new.ini"), kSection, kKey, "3"));
        expectOldFileWhole(dir, path, "immutable directory");
    }
    {
        TempDir dir;
        const std::string path = dir.file("配置.ini");
        writeFile(path, kOld);
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        // The file is mode 0666 but the directory is 0555, so nobody can change the file but
        // cannot create an entry next to it.
        ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
        EXPECT_EQ(writeAsNobody(path), std::optional<bool>(false));
        expectOldFileWhole(dir, path, "mode 0555 directory");
    }
    {
        ASSERT_TRUE(privateMounts()) << "no mount namespace: " << strerror(errno);
        TempDir dir;
        Tmpfs fs(dir.path, "size=64k");
        ASSERT_TRUE(fs.mounted) << strerror(errno);
        const std::string path = dir.file("配置.ini");
        writeFile(path, kOld);
        // Once remounted read-only, neither replacing 配置.ini nor creating new.ini may succeed.
        ASSERT_EQ(mount(nullptr, dir.path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        EXPECT_FALSE(audio::writeProfileString(path, kSection, kKey, "3"));
        EXPECT_FALSE(audio::writeProfileString(dir.file("new.ini"), kSection, kKey, "3"));
        expectOldFileWhole(dir, path, "read-only file system");
    }
}

TEST(WriteProfileStringFaults, FullDisk) {
    SB_SKIP_UNLESS_ROOT("mount a small file system");
    ASSERT_TRUE(privateMounts()) << "no mount namespace: " << strerror(errno);
    TempDir dir;
    Tmpfs fs(dir.path, "size=64k");
    ASSERT_TRUE(fs.mounted) << strerror(errno);
    const std::string path = dir.file("配置.ini");
    writeFile(path, kOld);
    ASSERT_EQ(readFile(path), kOld);
    // Fill the rest of the disk.
    const std::string filler = dir.file("filler");
    {
        int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        std::string block(4096, 'x');
        // Writes 4096-byte blocks until they fail, then single bytes, so not even one byte of the
        // 64k file system stays free.
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, "x", 1) > 0) {
        }
        close(fd);
    }
    EXPECT_FALSE(audio::writeProfileString(path, kSection, kKey, "3"));
    EXPECT_EQ(readFile(path), kOld);
    // The failed write must remove its own partly written temporary file.
    EXPECT_EQ(dir.listing(), "filler 配置.ini") << "a temporary file was left behind";
    // With room again the same write goes through.
    ASSERT_EQ(unlink(filler.c_str()), 0);
    EXPECT_TRUE(audio::writeProfileString(path, kSection, kKey, "3"));
    EXPECT_EQ(readFile(path), G("; mine\r\n[设置]\r\n通道=3\r\n[其他]\r\nx=1\r\n"));
}

TEST(WriteProfileStringFaults, UnreadableOldFileIsNotReplaced) {
    TempDir dir;
    const std::string path = dir.file("配置.ini");
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    // The directory in the file's place is neither replaced nor removed.
    EXPECT_FALSE(audio::writeProfileString(path, kSection, kKey, "3"));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(dir.listing(), "配置.ini");
}

// ---- Size limit: a file over 1 MiB is no settings file -----------------------------------

namespace {

// The settings file's stored number, then comment lines up to `size` bytes.
std::string paddedFile(const std::string& number, std::size_t size) {
    std::string text = G("[设置]\r\n通道=") + number + "\r\n";
    while (text.size() < size) text += ";" + std::string(78, '-') + "\r\n";
    text.resize(size);
    return text;
}

// A sparse file of `size` bytes that starts with the stored number 3.
void writeSparse(const std::string& path, off_t size) {
    writeFile(path, kNewFile);
    // truncate makes the file `size` bytes long without writing the rest, so it stays sparse.
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

off_t sizeOf(const std::string& path) {
    struct stat st {};
    // -1 when stat fails.
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace

TEST(SettingsSizeLimit, LargerFileReadsEmpty) {
    const std::size_t limit = audio::kMaxSettingsFileSize;
    ASSERT_EQ(limit, 1u << 20);
    struct SizeCase {
        const char* name;
        std::size_t size;
        std::string expected;
    };
    // The limit is inclusive: exactly 1 MiB still reads "3", while one byte more reads as empty.
    const SizeCase cases[] = {
        {"just under the limit", limit - 1, "3"},
        {"exactly the limit", limit, "3"},
        {"one byte over", limit + 1, ""},
        {"2 MiB", 2 * limit, ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("配置.ini");
        const std::string text = paddedFile("3", c.size);
        writeFile(path, text);
        EXPECT_EQ(audio::readProfileString(path, kSection, kKey), c.expected) << c.name;
        EXPECT_TRUE(readFile(path) == text) << c.name << ": reading changed the file";
    }
    // A 1 GiB sparse file is turned down by its size, before anything is read.
    TempDir dir;
    const std::string path = dir.file("配置.ini");
    writeSparse(path, off_t(1) << 30);
    EXPECT_EQ(audio::readProfileString(path, kSection, kKey), "");
}

TEST(SettingsSizeLimit, WriteToALargerFileIsRefusedAndLeavesIt) {
    const std::size_t limit = audio::kMaxSettingsFileSize;
    for (const std::size_t size : {limit + 1, 2 * limit}) {
        TempDir dir;
        const std::string path = dir.file("配置.ini");
        const std::string text = paddedFile("2", size);
        writeFile(path, text);
        // writeProfileString's result carries EFBIG here, and the file is left as it was.
        EXPECT_EQ(audio::writeProfileString(path, kSection, kKey, "3").error(), EFBIG) << size;
        EXPECT_TRUE(readFile(path) == text) << size << ": the file changed";
        EXPECT_EQ(dir.listing(), "配置.ini") << size << ": something left behind";
    }
    TempDir dir;
    const std::string path = dir.file("配置.ini");
    writeSparse(path, off_t(1) << 30);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_EQ(audio::writeProfileString(path, kSection, kKey, "4").error(), EFBIG);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_size, before.st_size);
    // Same inode, size and block count: the refused write neither replaced the sparse file nor
    // filled it in.
    EXPECT_EQ(after.st_blocks, before.st_blocks) << "the sparse file was filled in";
    EXPECT_EQ(dir.listing(), "配置.ini");
}

TEST(SettingsSizeLimit, WriteThatWouldPassTheLimitIsRefused) {
    const std::size_t limit = audio::kMaxSettingsFileSize;
    TempDir dir;
    const std::string path = dir.file("配置.ini");
    // At the limit, a value of the same length still fits; a longer one would make a file
    // that could not be read back.
    writeFile(path, paddedFile("2", limit));
    EXPECT_TRUE(audio::writeProfileString(path, kSection, kKey, "3"));
    EXPECT_EQ(sizeOf(path), off_t(limit));
    EXPECT_EQ(audio::readProfileString(path, kSection, kKey), "3");
    // "2" to "3" keeps the file at exactly the limit, but "12" would make it limit + 1 bytes. That
    // write is refused with EFBIG, and the file keeps the "3".
    EXPECT_EQ(audio::writeProfileString(path, kSection, kKey, "12").error(), EFBIG);
    EXPECT_TRUE(readFile(path) == paddedFile("3", limit));
}

// ---- Symbolic links: written through, the link stays ---------------------------------------

namespace {

std::string linkOf(const std::string& path) {
    char buffer[4096];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    // readlink does not add a terminating zero, so its count n is used. A path that is not a link
    // gives "".
    return n < 0 ? "" : std::string(buffer, size_t(n));
}

}  // namespace

// For every kind of link, the link itself must stay unchanged and the file it leads to must be
// rewritten. An existing target keeps its mode 0600; a dangling link's target is created with
// kNewFile and mode 0644.
TEST(WriteProfileStringLinks, WritesThroughToTheTarget) {
    struct LinkCase {
        const char* name;
        // Makes 配置.ini in `run` lead to `store`/settings.ini; what the link says.
        std::string (*make)(const TempDir& run, const TempDir& store);
        bool targetExists;
    };
    const LinkCase cases[] = {
        {"absolute link",
         [](const TempDir& run, const TempDir& store) {
             std::filesystem::create_symlink(store.file("settings.ini"), run.file("配置.ini"));
             return store.file("settings.ini");
         },
         true},
        {"relative link",
         [](const TempDir& run, const TempDir& store) {
             const std::string relative = "../" + store.path.substr(5) + "/settings.ini";
             std::filesystem::create_symlink(relative, run.file("配置.ini"));
             return relative;
         },
         true},
        {"link to a link",
         [](const TempDir& run, const TempDir& store) {
             // The link in run leads to current.ini, which leads on to settings.ini, so the write
             // has to follow both links.
             std::filesystem::create_symlink("settings.ini", store.file("current.ini"));
             std::filesystem::create_symlink(store.file("current.ini"), run.file("配置.ini"));
             return store.file("current.ini");
         },
         true},
        {"dangling link",
         [](const TempDir& run, const TempDir& store) {
             std::filesystem::create_symlink(store.file("settings.ini"), run.file("配置.ini"));
             return store.file("settings.ini");
         },
         false},
    };
    for (const auto& c : cases) {
        TempDir run, store;
        ASSERT_EQ(run.path.rfind("/tmp/", 0), 0u);
        ASSERT_EQ(store.path.rfind("/tmp/", 0), 0u);
        if (c.targetExists) {
            writeFile(store.file("settings.ini"), kOld);
            ASSERT_EQ(chmod(store.file("settings.ini").c_str(), 0600), 0);
        }
        const std::string link = c.make(run, store);
        const std::string storeBefore = store.listing();
        ASSERT_TRUE(audio::writeProfileString(run.file("配置.ini"), kSection, kKey, "3")) << c.name;
        EXPECT_EQ(linkOf(run.file("配置.ini")), link) << c.name << ": the link was replaced";
        EXPECT_EQ(run.listing(), "配置.ini") << c.name;
        EXPECT_EQ(readFile(store.file("settings.ini")),
                  c.targetExists ? G("; mine\r\n[设置]\r\n通道=3\r\n[其他]\r\nx=1\r\n") : kNewFile)
            << c.name;
        EXPECT_EQ(audio::readProfileString(run.file("配置.ini"), kSection, kKey), "3") << c.name;
        struct stat st {};
        ASSERT_EQ(lstat(store.file("settings.ini").c_str(), &st), 0) << c.name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
        EXPECT_EQ(st.st_mode & 07777, c.targetExists ? 0600u : 0644u) << c.name;
        // No temporary file may be left beside the target. The store directory is unchanged, or
        // holds just the new settings.ini for the dangling link.
        EXPECT_EQ(store.listing(), c.targetExists ? storeBefore : std::string("settings.ini"))
            << c.name << ": a temporary file was left behind";
    }
}

TEST(WriteProfileStringLinks, LinksThatLeadNowhereAreRefused) {
    {
        TempDir dir;
        const std::string path = dir.file("配置.ini");
        ASSERT_EQ(symlink("other.ini", path.c_str()), 0);
        ASSERT_EQ(symlink("配置.ini", dir.file("other.ini").c_str()), 0);
        // Two links pointing at each other lead to no file. The write fails and neither link is
        // replaced.
        EXPECT_FALSE(audio::writeProfileString(path, kSection, kKey, "3"));
        EXPECT_EQ(linkOf(path), "other.ini");
        EXPECT_EQ(dir.listing(), "other.ini 配置.ini") << "links in a circle";
    }
    {
        // Deeper than any path lookup would follow.
        TempDir dir;
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(symlink(("l" + std::to_string(i + 1)).c_str(),
                              dir.file("l" + std::to_string(i)).c_str()),
                      0);
        // l0 leads through sixty links to l60, which must not be created at the end of the chain.
        EXPECT_FALSE(audio::writeProfileString(dir.file("l0"), kSection, kKey, "3"));
        EXPECT_FALSE(exists(dir.file("l60")));
    }
    {
        TempDir dir;
        ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
        ASSERT_EQ(symlink("folder", dir.file("配置.ini").c_str()), 0);
        // A link to a directory is refused, and both the link and the directory stay.
        EXPECT_FALSE(audio::writeProfileString(dir.file("配置.ini"), kSection, kKey, "3"));
        EXPECT_EQ(linkOf(dir.file("配置.ini")), "folder");
        EXPECT_EQ(dir.listing(), "folder 配置.ini");
    }
}

// ---- Line breaks in names and values are refused -------------------------------------------

TEST(WriteProfileString, LineBreakInANameOrValueIsRefused) {
    // A line break in the section, key or value would let one write produce extra lines. Each such
    // write must fail with EINVAL, leave an existing file whole, and create no file when there was
    // none.
    struct BreakCase {
        const char* name;
        std::string section, key, value;
    };
    const BreakCase cases[] = {
        {"LF in the value", kSection, kKey, "3\n[其他]"},
        {"CR in the value", kSection, kKey, "3\r"},
        {"CRLF in the value", kSection, kKey, "3\r\nx=1"},
        {"LF in the key", kSection, "a\nb", "3"},
        {"CR in the key", kSection, "\rk", "3"},
        {"LF in the section", "s]\n[t", kKey, "3"},
        {"CR in the section", "s\r", kKey, "3"},
    };
    for (const auto& c : cases) {
        for (const bool fileThere : {true, false}) {
            TempDir dir;
            const std::string path = dir.file("配置.ini");
            if (fileThere) writeFile(path, kOld);
            EXPECT_EQ(audio::writeProfileString(path, c.section, c.key, c.value).error(), EINVAL)
                << c.name << (fileThere ? "" : ", no file");
            if (fileThere) {
                expectOldFileWhole(dir, path, c.name);
            } else {
                EXPECT_EQ(dir.listing(), "") << c.name << ": a file was made";
            }
        }
    }
}
