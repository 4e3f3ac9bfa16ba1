/*
 * Tests the autostart entry from its text to the file: the quoting of the Exec path, the reading
 * of an entry as on or off, and the enabling and disabling through XdgAutostart. parse_exec
 * reverses the quoting, so a path is checked both against the exact text and by its way back. The
 * file tests work below a temporary configuration folder and leave the user's own autostart alone.
 */
#include "platform/linux/xdg_autostart.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace tesmora::platform::linux_backend {
namespace {

namespace fs = std::filesystem;
using tesmora::test::TempDir;

// Reads an Exec value back as a desktop environment does: first the string
// escapes, then the argument quoting, then %% as a literal %.
std::vector<std::string> parse_exec(std::string_view value) {
  std::string unescaped;
  for (size_t i = 0; i < value.size(); ++i) {
    // The first layer: \\$ in the file becomes \$ here, and the quoting pass below turns that into
    // $. An unknown escape yields its second character, and a lone backslash at the end stays.
    if (value[i] == '\\' && i + 1 < value.size()) {
      char n = value[++i];
      unescaped += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n == 's' ? ' ' : n;
    } else {
      unescaped += value[i];
    }
  }
  std::vector<std::string> args;
  std::string current;
  // in_arg is kept apart from current so that "" counts as an empty argument while repeated spaces
  // add none.
  bool quoted = false, in_arg = false;
  for (size_t i = 0; i < unescaped.size(); ++i) {
    char c = unescaped[i];
    if (quoted) {
      if (c == '\\' && i + 1 < unescaped.size()) {
        current += unescaped[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      // A quote may also open in the middle of an argument; the closing one does not end it, only
      // a space or the end of the value does.
      quoted = in_arg = true;
    } else if (c == ' ') {
      if (in_arg) args.push_back(current);
      current.clear();
      in_arg = false;
    } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
      current += '%';
      ++i;
      in_arg = true;
    } else {
      current += c;
      in_arg = true;
    }
  }
  // The last argument has no space after it to push it.
  if (in_arg) args.push_back(current);
  return args;
}

TEST(DesktopExec, ArgumentsSurviveTheDesktopEntryRules) {
  struct Case {
    std::string path;
    std::string exec;
  };
  // Special characters pass two layers. The single backslash in back\slash is doubled by the
  // quoting and again by the string escapes, so four stand in the file. A newline needs only the
  // string escape and becomes \n.
  const std::vector<Case> cases = {
      {"/usr/bin/tesmora", "/usr/bin/tesmora"},
      {"/opt/My Apps/tesmora", "\"/opt/My Apps/tesmora\""},
      {"/opt/a\"b/t", "\"/opt/a\\\\\"b/t\""},
      {"/opt/$HOME/t", "\"/opt/\\\\$HOME/t\""},
      {"/opt/back\\slash/t", "\"/opt/back\\\\\\\\slash/t\""},
      {"/opt/100%/t", "/opt/100%%/t"},
      {"/opt/a;b&c|d/t", "\"/opt/a;b&c|d/t\""},
      {"/opt/new\nline/t", "\"/opt/new\\nline/t\""},
      {"/opt/`cmd`/t", "\"/opt/\\\\`cmd\\\\`/t\""},
  };
  for (const auto& c : cases) {
    const std::string exec = desktop_exec_argument(c.path);
    EXPECT_EQ(exec, c.exec) << c.path;
    // The path has to come back as exactly one argument, so a space that splits it fails here too.
    EXPECT_EQ(parse_exec(exec), std::vector<std::string>{c.path}) << exec;
    EXPECT_EQ(exec.find('\n'), std::string::npos) << "one line";
  }
}

TEST(AutostartEntry, SwitchedOnUnlessItTurnsItselfOff) {
  struct Case {
    std::string text;
    bool on;
  };
  // Either key alone can switch an entry off. Spaces around '=' and a trailing carriage return do
  // not matter, a comment or a key in another group has no effect, and an empty text counts as on.
  const std::vector<Case> cases = {
      {"[Desktop Entry]\nExec=x\n", true},
      {"[Desktop Entry]\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden = true\r\n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Entry]\n# Hidden=true\n", true},
      {"[Desktop Action x]\nHidden=true\n[Desktop Entry]\nExec=x\n", true},
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(autostart_entry_switched_on(c.text), c.on) << c.text;
}

// A file that cannot be opened reads as an empty string, so a check that some text is absent needs
// another one that the file exists.
std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The autostart folder is not created here, so enable() has to make it. The space in the program's
// path forces a quoted Exec value.
XdgAutostart autostart_in(const fs::path& config) {
  return XdgAutostart({config / "autostart" / "Tesmora.desktop", "", "Tesmora", "/opt/Tes mora/bin/tesmora"});
}

TEST(XdgAutostart, EnableWritesTheEntryAndDisableRemovesIt) {
  TempDir config;
  auto autostart = autostart_in(config.path());
  const fs::path entry = config / "autostart" / "Tesmora.desktop";
  // With neither folder nor file the answer is a plain "off", not an error.
  EXPECT_EQ(autostart.is_enabled().value(), false);
  EXPECT_TRUE(autostart.disable().ok()) << "an absent entry is already off";

  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_EQ(read_text(entry),
            "[Desktop Entry]\nType=Application\nName=Tesmora\nExec=\"/opt/Tes mora/bin/tesmora\"\nTerminal=false\n");
  EXPECT_EQ(autostart.is_enabled().value(), true);

  // The user switched it off in the desktop's settings: enabling writes it anew.
  std::ofstream(entry) << "[Desktop Entry]\nExec=x\nHidden=true\n";
  // The file still exists, so this shows that its content is read as well.
  EXPECT_EQ(autostart.is_enabled().value(), false);
  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_EQ(autostart.is_enabled().value(), true);
  EXPECT_EQ(read_text(entry).find("Hidden"), std::string::npos);

  ASSERT_TRUE(autostart.disable().ok());
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(autostart.is_enabled().value(), false);
  // Anything still in the folder fails the test, a temporary file left from writing included.
  for (const auto& leftover : fs::directory_iterator(config / "autostart")) ADD_FAILURE() << leftover.path();
}

TEST(XdgAutostart, FailuresHaveTexts) {
  TempDir config;
  // The autostart folder is a file: nothing can be written below it.
  std::ofstream(config / "autostart") << "";
  auto blocked = autostart_in(config.path());
  EXPECT_FALSE(blocked.enable().ok());
  // A blocked path must be reported as a failure and not pass for "off", unlike the merely absent
  // entry above.
  EXPECT_FALSE(blocked.is_enabled().ok());

  TempDir other;
  fs::create_directories(other / "autostart" / "Tesmora.desktop");  // a folder in the entry's place
  auto odd = autostart_in(other.path());
  EXPECT_FALSE(odd.is_enabled().ok());
  // The folder is empty, so a plain remove would delete it; disable() has to refuse because it is
  // not a file.
  EXPECT_FALSE(odd.disable().ok());

  // Without a path, each call hands back the given text unchanged as its error.
  XdgAutostart unknown({std::nullopt, "no configuration folder", "Tesmora", "/x"});
  EXPECT_EQ(unknown.is_enabled().error(), "no configuration folder");
  EXPECT_EQ(unknown.enable().error(), "no configuration folder");
  EXPECT_EQ(unknown.disable().error(), "no configuration folder");
}

}  // namespace
}  // namespace tesmora::platform::linux_backend
