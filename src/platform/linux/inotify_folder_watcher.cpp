#include "platform/linux/inotify_folder_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>
#include <thread>

namespace tesmora::platform::linux_backend {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                           IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

std::string errno_text(int code) { return std::error_code(code, std::generic_category()).message(); }

// File systems whose every change is made through this kernel, so that
// inotify tells of all of them. On a network or FUSE file system another
// machine's writes pass by unseen, and only a look can tell.
bool changes_all_seen_here(const fs::path& folder) {
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<uint64_t>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0xCA451A4E:  // bcachefs
    case 0x794C7630:  // overlay
    case 0x4D44:      // vfat
    case 0x2011BAB0:  // exfat
    case 0x7366746E:  // ntfs3
      return true;
    default: return false;
  }
}

bool is_real_dir(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class InotifyWatch final : public FolderWatch {
 public:
  InotifyWatch(int fd, int stop, std::function<void(const FolderEvent&)> on_event)
      : fd_(fd), stop_(stop), on_event_(std::move(on_event)) {}

  ~InotifyWatch() override {
    const uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    ::close(stop_);
  }

  // Watches `folder` and the folders below it. With `report`, what is found
  // below is reported as new (it arrived before its folder was watched).
  Status add_tree(const fs::path& folder, bool report) {
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), kMask);
    if (wd < 0) {
      // A folder left unwatched (the watch limit reached): changes there
      // are not told, so the watch never counts as settled again.
      blind_.store(true);
      return err("cannot watch " + folder.string() + ": " + errno_text(errno));
    }
    folders_[wd] = folder;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path entry = it->path();
      if (report) on_event_({{entry}, std::nullopt});
      if (is_real_dir(entry)) {
        if (auto added = add_tree(entry, report); !added.ok() && report) on_event_({{entry}, added.error()});
      }
    }
    return {};
  }

  void start() {
    thread_ = std::thread([this] { run(); });
  }
  void never_settled() { blind_.store(true); }

  bool settled() const override {
    // In this order: an event read off the queue is being handed over
    // (busy) until on_event has seen it.
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0 || waiting != 0) return false;
    return !busy_.load() && !blind_.load();
  }

 private:
  void run() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        blind_.store(true);
        on_event_({{}, "poll failed: " + errno_text(errno)});
        return;
      }
      if (fds[1].revents) return;
      busy_.store(true);
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0) {
        busy_.store(false);
        if (errno == EINTR || errno == EAGAIN) continue;
        blind_.store(true);
        on_event_({{}, "read failed: " + errno_text(errno)});
        return;
      }
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        handle(*event);
      }
      busy_.store(false);
    }
  }

  void handle(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
      // What was lost is not known; what is told from here on is.
      on_event_({{}, "queue overflow: notifications were lost"});
      return;
    }
    auto folder = folders_.find(event.wd);
    if (folder == folders_.end()) return;
    if (event.mask & IN_IGNORED) {
      folders_.erase(folder);
      return;
    }
    const fs::path path = event.len > 0 ? folder->second / event.name : folder->second;
    on_event_({{path}, std::nullopt});
    if ((event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO)) && is_real_dir(path)) {
      if (auto added = add_tree(path, /*report=*/true); !added.ok()) on_event_({{path}, added.error()});
    }
  }

  int fd_;
  int stop_;
  std::function<void(const FolderEvent&)> on_event_;
  // Watch descriptor -> folder; touched by the constructor's caller before
  // the thread starts, then by the thread alone.
  std::map<int, fs::path> folders_;
  std::thread thread_;
  std::atomic<bool> busy_{false};
  std::atomic<bool> blind_{false};
};

class InotifyFolderWatcher final : public FolderWatcher {
 public:
  Result<std::unique_ptr<FolderWatch>> watch(const fs::path& folder,
                                             std::function<void(const FolderEvent&)> on_event) override {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return err(errno_text(errno) + ": " + folder.string());
    if (!S_ISDIR(st.st_mode)) return err(errno_text(ENOTDIR) + ": " + folder.string());
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) return err("inotify: " + errno_text(errno));
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    if (stop < 0) {
      ::close(fd);
      return err("eventfd: " + errno_text(errno));
    }
    auto watch = std::make_unique<InotifyWatch>(fd, stop, std::move(on_event));
    // The team folder itself may be a link the user chose; below it no link
    // is followed.
    std::error_code ec;
    fs::path root = fs::canonical(folder, ec);
    if (ec) root = folder;
    TRY(watch->add_tree(root, /*report=*/false));
    if (!changes_all_seen_here(root)) watch->never_settled();
    watch->start();
    return std::unique_ptr<FolderWatch>(std::move(watch));
  }
};

}  // namespace

std::shared_ptr<FolderWatcher> make_inotify_folder_watcher() { return std::make_shared<InotifyFolderWatcher>(); }

}  // namespace tesmora::platform::linux_backend
