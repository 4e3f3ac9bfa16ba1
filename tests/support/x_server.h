#pragma once

#include <sys/types.h>

#include <string>

namespace tesmora::test {

// An X server (Xvfb) of the test's own, ended with it. It runs on a display
// number named to it, not one it picks itself: Xvfb servers that pick their
// own number side by side can announce one whose sockets another server,
// starting or ending, has just removed.
class XServer {
 public:
  explicit XServer(const std::string& screen = "1920x1080x24");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& name() const { return name_; }  // ":<number>"

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace tesmora::test
