#include "platform/posix/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <vector>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Refusal {
    long call;
    int error;
};

// Runs `body` in a child process in which the given system calls fail with
// their error, as on a file system that lacks them (vfat, exFAT and some FUSE
// file systems have no hard links). The child's exit status: 0 when `body`
// returned true.
int run_without(std::initializer_list<Refusal> refusals, const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<sock_filter> filter = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        };
        for (const Refusal& refusal : refusals) {
            filter.push_back(
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(refusal.call), 0, 1));
            filter.push_back(
                BPF_STMT(BPF_RET | BPF_K,
                         SECCOMP_RET_ERRNO | (static_cast<unsigned>(refusal.error) & 0xffff)));
        }
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            ::_exit(3);
        }
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(Files, ARewriteKeepsTheFilesModeAndANewFileFollowsTheUmask) {
    TempDir dir;
    struct Case {
        const char* what;
        std::optional<mode_t> existing;
        mode_t umask;
        mode_t expected;
    };
    const Case cases[] = {
        {"a private file stays private", 0600, 022, 0600},
        {"a group-readable file stays so", 0640, 077, 0640},
        {"a new file under umask 022", std::nullopt, 022, 0644},
        {"a new file under umask 077", std::nullopt, 077, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir.path() / "settings.json";
        fs::remove(path);
        if (c.existing) {
            write_text(path, "old");
            ASSERT_EQ(::chmod(path.c_str(), *c.existing), 0);
        }
        const mode_t saved = ::umask(c.umask);
        EXPECT_TRUE(files::replace(path, "new"));
        ::umask(saved);
        EXPECT_EQ(mode_of(path), c.expected);
        EXPECT_EQ(read_text(path), "new");
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.json"});
    }
    const mode_t saved = ::umask(027);
    EXPECT_TRUE(files::create_new(dir.path() / "bg-1.png", "picture"));
    ::umask(saved);
    EXPECT_EQ(mode_of(dir.path() / "bg-1.png"), 0640u);
}

TEST(Files, CreateNewWorksWithoutHardLinksAndNeverReplacesAPicture) {
    struct Filesystem {
        const char* what;
        std::initializer_list<Refusal> refusals;
    };
    // EPERM is what link() answers on vfat; EINVAL what renameat2() answers
    // where the file system cannot refuse to replace.
    const Filesystem filesystems[] = {
        {"no hard links", {{SYS_link, EPERM}, {SYS_linkat, EPERM}}},
        {"no hard links, no renameat2 flags",
         {{SYS_link, EPERM}, {SYS_linkat, EPERM}, {SYS_renameat2, EINVAL}}},
    };
    for (const Filesystem& filesystem : filesystems) {
        SCOPED_TRACE(filesystem.what);
        TempDir dir;
        const fs::path fresh = dir.path() / "bg-1.png";
        const fs::path existing = dir.path() / "bg-2.png";
        const fs::path claimed = dir.path() / "bg-3.png";
        write_text(existing, "the first picture");
        write_text(claimed, "");  // what a process cut short left
        const int status = run_without(filesystem.refusals, [&] {
            // The calls really fail here, as on such a file system.
            const bool link_refused = ::link(existing.c_str(), (dir.path() / "x").c_str()) != 0;
            return link_refused && files::create_new(fresh, "new picture") &&
                   files::create_new(existing, "another picture") &&
                   files::create_new(claimed, "third picture");
        });
        ASSERT_EQ(status, 0);
        EXPECT_EQ(read_text(fresh), "new picture");
        EXPECT_EQ(read_text(existing), "the first picture");
        EXPECT_EQ(read_text(claimed), "third picture");
        EXPECT_EQ(names_in(dir.path()),
                  (std::vector<std::string>{"bg-1.png", "bg-2.png", "bg-3.png"}));
    }
}

TEST(Files, ReadRegularRefusesWhatIsNotASmallRegularFileWithoutBlocking) {
    TempDir dir;
    write_text(dir.path() / "small", "12345");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir.path() / "folder");
    struct Case {
        fs::path path;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {dir.path() / "small", "12345"},
        {dir.path() / "fifo", std::nullopt},  // no writer: a blocking open would hang here
        {"/dev/zero", std::nullopt},
        {dir.path() / "folder", std::nullopt},
        {dir.path() / "missing", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files::read_regular(c.path, 5), c.expected) << c.path;
    }
    EXPECT_EQ(files::read_regular(dir.path() / "small", 4), std::nullopt);
}

TEST(Files, OnlyRegularFilesNamedAsOurTemporariesOfAnOwnedNameAreRemoved) {
    TempDir dir;
    struct Case {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
        {".settings.json.tmp-Ab12Cz", true},
        {".settings.json.tmp-000000", true},
        {".settings.json.tmp-Ab12C", false},    // five
        {".settings.json.tmp-Ab12Cz7", false},  // seven
        {".settings.json.tmp-Ab12C_", false},
        {".settings.json.tmp-Ab12C\xc3\xa4", false},
        {"settings.json.tmp-Ab12Cz", false},  // not hidden
        {".settings.json.Ab12Cz", false},
        {".notes.txt.tmp-Ab12Cz", false},  // a name not ours
        {"settings.json", false},
        {"settings.json.backup", false},
    };
    for (const Case& c : cases) {
        write_text(dir.path() / c.name, "x");
    }
    fs::create_directory(dir.path() / ".settings.json.tmp-Folder");
    fs::create_symlink(dir.path() / "settings.json", dir.path() / ".settings.json.tmp-Linked");

    files::remove_temporaries(dir.path(),
                              [](std::string_view name) { return name == "settings.json"; });

    for (const Case& c : cases) {
        EXPECT_EQ(!fs::exists(dir.path() / c.name), c.removed) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / ".settings.json.tmp-Folder"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / ".settings.json.tmp-Linked"));
}
