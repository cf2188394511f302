// The keyboard and the console on a real pseudo-terminal: key decoding,
// the terminal mode of a run and its restoration on every way out, ESC and
// Ctrl-C during a run, the failure prompt, and the screen's column rule.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "convert/failure_locations.h"
#include "e2e/e2e_support.h"
#include "platform/keyboard.h"
#include "platform/posix_support.h"
#include "support/test_support.h"

namespace glyphray {
namespace {

using posix_test::fontFile;
using posix_test::readFile;
using posix_test::TempDir;
using posix_test::writeFile;

using e2e_test::countOf;
using e2e_test::kTitle;
using e2e_test::locationText;
constexpr std::string_view kPrompt = "Hit any key to return to system";

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// A new pseudo-terminal in the cooked mode a shell leaves, except that
// output is passed on unchanged so the program's bytes can be compared.
class Pty {
 public:
  Pty() {
    posix_test::check(::openpty(&master_, &slave_, nullptr, nullptr, nullptr) == 0, "openpty");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    termios mode = this->mode();
    mode.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(slave_, TCSANOW, &mode);
    before_ = this->mode();
  }
  ~Pty() {
    ::close(master_);
    ::close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  termios mode() const {
    termios mode{};
    ::tcgetattr(slave_, &mode);
    return mode;
  }
  const termios& before() const { return before_; }
  bool restored() const { return sameMode(mode(), before_); }
  // Whether the program has its run mode in force: keys without echo, line
  // editing or signals.
  bool inRunMode() const { return (mode().c_lflag & (ICANON | ECHO | ISIG)) == 0; }
  // Keys typed: bytes into the terminal's input.
  void type(std::string_view keys) const {
    posix_test::check(
        ::write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()), "type");
  }
  // Bytes typed but not yet read by anyone. Line editing counts only
  // complete lines, so it is switched off for the count.
  int waitingInput() const {
    const termios current = mode();
    termios raw = current;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    ::tcsetattr(slave_, TCSANOW, &raw);
    int count = 0;
    ::ioctl(slave_, FIONREAD, &count);
    ::tcsetattr(slave_, TCSANOW, &current);
    return count;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  termios before_{};
};

// A child process in a new session whose controlling terminal is `pty`,
// with standard output and error on it and standard input on it or on
// /dev/zero. `body` runs in the child and must not return.
pid_t spawnOn(const Pty& pty, bool inputFromTerminal, const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  posix_test::check(pid >= 0, "fork");
  if (pid != 0) return pid;
  ::setsid();
  ::ioctl(pty.slave(), TIOCSCTTY, 0);
  const int input = inputFromTerminal ? pty.slave() : ::open("/dev/zero", O_RDONLY);
  if (::dup2(input, 0) < 0 || ::dup2(pty.slave(), 1) < 0 || ::dup2(pty.slave(), 2) < 0) {
    ::_exit(120);
  }
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  ::alarm(60);
  body();
  ::_exit(121);
}

// A child on a pseudo-terminal, with everything it writes collected while
// the test waits for it.
class Session {
 public:
  Session(const Pty& pty, pid_t pid) : pty_(pty), pid_(pid) {}
  ~Session() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Collects output until `done` holds or `timeoutMs` has passed.
  bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10'000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      pump(10);
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
    }
  }
  bool waitForOutput(std::string_view text, int timeoutMs = 10'000) {
    return waitUntil([&] { return output_.find(text) != std::string::npos; }, timeoutMs);
  }
  // Collects output for `ms` milliseconds; false if the child ended meanwhile.
  bool staysRunning(int ms) {
    waitUntil([] { return false; }, ms);
    return running();
  }
  // The child's wait status once it has ended, -1 if it did not end in time.
  int waitExit(int timeoutMs = 20'000) {
    if (!waitUntil([&] { return !running(); }, timeoutMs)) return -1;
    pump(0);
    return status_;
  }
  bool running() {
    if (ended_) return false;
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return !ended_;
  }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

 private:
  void pump(int ms) {
    pollfd in{pty_.master(), POLLIN, 0};
    while (::poll(&in, 1, ms) > 0 && (in.revents & POLLIN) != 0) {
      char bytes[4096];
      const ssize_t n = ::read(pty_.master(), bytes, sizeof bytes);
      if (n <= 0) break;
      output_.append(bytes, static_cast<std::size_t>(n));
      ms = 0;
    }
  }

  const Pty& pty_;
  pid_t pid_;
  int status_ = 0;
  bool ended_ = false;
  std::string output_;
};

bool exitedWith(int status, int code) {
  return WIFEXITED(status) && WEXITSTATUS(status) == code;
}
bool killedBy(int status, int signal) {
  return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

std::string describe(int status) {
  if (status == -1) return "still running";
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// ---------------------------------------------------------------------------
// PosixKeyboard in a child process on a pseudo-terminal.

char letterOf(KeyPoll key) {
  switch (key) {
    case KeyPoll::kNone:
      return 'n';
    case KeyPoll::kEscape:
      return 'e';
    case KeyPoll::kOther:
      return 'o';
    case KeyPoll::kEndOfInput:
      return 'x';
  }
  return '?';
}

// Two pipes between the test and a keyboard in a child: the child reports
// letters, the test sends go-ahead bytes.
struct Channel {
  Channel() { posix_test::check(::pipe(toTest) == 0 && ::pipe(toChild) == 0, "pipe"); }
  ~Channel() {
    for (int fd : {toTest[0], toTest[1], toChild[0], toChild[1]}) ::close(fd);
  }
  // In the child.
  void report(char letter) const { (void)!::write(toTest[1], &letter, 1); }
  char awaitGoAhead() const {
    char byte = 0;
    (void)!::read(toChild[0], &byte, 1);
    return byte;
  }
  // In the test.
  void goAhead(char byte = 'g') const { (void)!::write(toChild[1], &byte, 1); }
  // The next letter from the child within `timeoutMs`, or 0.
  char next(int timeoutMs = 5'000) const {
    pollfd in{toTest[0], POLLIN, 0};
    if (::poll(&in, 1, timeoutMs) <= 0) return 0;
    char letter = 0;
    return ::read(toTest[0], &letter, 1) == 1 ? letter : 0;
  }

  int toTest[2] = {-1, -1};
  int toChild[2] = {-1, -1};
};

TEST(PosixKeyboardTest, TakesOneKeyPerPollWithExtendedKeysAsOne) {
  struct Case {
    const char* what;
    std::string typed;
    std::string polls;  // one letter per poll, up to the first that finds nothing
  };
  const Case cases[] = {
      {"nothing typed", "", "n"},
      {"two plain keys", "ab", "oon"},
      {"a lone ESC", "\x1b", "en"},
      {"an arrow", "\x1b[A", "on"},
      {"a key with an SS3 sequence", "\x1bOP", "on"},
      {"a function key with parameters", "\x1b[15~", "on"},
      {"a modified arrow", "\x1b[1;5C", "on"},
      {"a Linux console function key", "\x1b[[A", "on"},
      {"ESC twice", std::string("\x1b\x1b"), "een"},
      {"an arrow, then ESC", "\x1b[A\x1b", "oen"},
      {"a key, then ESC", "x\x1b", "oen"},
      {"an Alt key (ESC and a key at once)", "\x1bx", "on"},
      {"Ctrl-C", "\x03", "on"},
      {"a break as Ctrl-Break gives it", std::string(1, '\0'), "on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    Channel channel;
    const pid_t pid = spawnOn(pty, true, [&] {
      {
        PosixKeyboard keyboard;
        channel.report(keyboard.interactive() ? 'i' : '-');
        channel.awaitGoAhead();
        for (int i = 0; i < 8; ++i) {
          const KeyPoll key = keyboard.poll();
          channel.report(letterOf(key));
          if (key == KeyPoll::kNone) break;
        }
      }
      ::_exit(0);
    });
    Session session(pty, pid);
    ASSERT_EQ(channel.next(), 'i');
    ASSERT_TRUE(pty.inRunMode());
    pty.type(c.typed);
    ::usleep(50'000);
    channel.goAhead();
    std::string polls;
    while (polls.size() < 9) {
      const char letter = channel.next();
      if (letter == 0) break;
      polls += letter;
      if (letter == 'n') break;
    }
    EXPECT_EQ(polls, c.polls);
    EXPECT_TRUE(exitedWith(session.waitExit(), 0));
    EXPECT_EQ(session.output(), "") << "nothing is echoed";
    EXPECT_TRUE(pty.restored());
  }
}

TEST(PosixKeyboardTest, ARedirectedInputGivesOneByteAPollAndItsEnd) {
  Channel channel;
  const int input = posix_test::memoryFile(std::string("a\x1b\x03", 3));
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(input, 0);
    PosixKeyboard keyboard;
    channel.report(keyboard.interactive() ? 'i' : '-');
    // Ctrl-C has no key check to reach here, and must not end the run.
    ::raise(SIGINT);
    for (int i = 0; i < 5; ++i) channel.report(letterOf(keyboard.poll()));
    ::_exit(0);
  }
  ::close(input);
  std::string letters;
  while (letters.size() < 6) {
    const char letter = channel.next();
    if (letter == 0) break;
    letters += letter;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(letters, "-oeoxx");
  EXPECT_TRUE(exitedWith(status, 0)) << describe(status);
}

TEST(PosixKeyboardTest, AClosedInputHasNoByteLeft) {
  Channel channel;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(0);
    PosixKeyboard keyboard;
    channel.report(letterOf(keyboard.poll()));
    ::_exit(0);
  }
  EXPECT_EQ(channel.next(), 'x');
  ::waitpid(pid, nullptr, 0);
}

TEST(PosixKeyboardTest, WaitForKeyDiscardsKeysTypedBeforeAndTheRestOfAnExtendedKey) {
  Pty pty;
  Channel channel;
  const pid_t pid = spawnOn(pty, true, [&] {
    {
      PosixKeyboard keyboard;
      channel.report('r');
      channel.awaitGoAhead();
      keyboard.waitForKey();
      channel.report('w');
      channel.report(letterOf(keyboard.poll()));
    }
    ::_exit(0);
  });
  Session session(pty, pid);
  ASSERT_EQ(channel.next(), 'r');
  pty.type("abc");  // typed ahead of the prompt
  ::usleep(50'000);
  channel.goAhead();
  EXPECT_EQ(channel.next(700), 0) << "a key typed ahead ended the wait";
  // On a slow machine the key may still fall into the discarding: repeat it.
  char letter = 0;
  for (int attempt = 0; attempt < 5 && letter == 0; ++attempt) {
    pty.type("\x1b[A");
    letter = channel.next(1'000);
  }
  EXPECT_EQ(letter, 'w');
  EXPECT_EQ(channel.next(), 'n') << "the rest of the arrow is discarded";
  EXPECT_TRUE(exitedWith(session.waitExit(), 0));
  EXPECT_EQ(session.output(), "") << "the key is not echoed";
  EXPECT_TRUE(pty.restored());
  EXPECT_EQ(pty.waitingInput(), 0);
}

TEST(PosixKeyboardTest, TheTerminalModeComesBackOnEveryWayOut) {
  struct Case {
    const char* what;
    char action;  // 'd' destroy, 'x' exit() with the keyboard alive, 0 a signal
    int signal;
  };
  const Case cases[] = {
      {"destruction", 'd', 0}, {"exit()", 'x', 0},      {"SIGTERM", 0, SIGTERM},
      {"SIGHUP", 0, SIGHUP},   {"SIGQUIT", 0, SIGQUIT}, {"SIGINT", 0, SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    Channel channel;
    const pid_t pid = spawnOn(pty, true, [&] {
      auto* keyboard = new PosixKeyboard;
      channel.report('r');
      const char action = channel.awaitGoAhead();
      if (action == 'd') {
        delete keyboard;
        ::_exit(0);
      }
      ::exit(0);
    });
    Session session(pty, pid);
    ASSERT_EQ(channel.next(), 'r');
    EXPECT_TRUE(pty.inRunMode());
    EXPECT_FALSE(pty.restored());
    if (c.signal != 0) {
      ::kill(pid, c.signal);
    } else {
      channel.goAhead(c.action);
    }
    const int status = session.waitExit();
    if (c.signal != 0) {
      EXPECT_TRUE(killedBy(status, c.signal)) << describe(status);
    } else {
      EXPECT_TRUE(exitedWith(status, 0)) << describe(status);
    }
    EXPECT_TRUE(pty.restored());
  }
}

// ---------------------------------------------------------------------------
// The glyphray program on a pseudo-terminal.

// The declared objects a scene file holds in full.
std::size_t blocksIn(const std::string& scene) {
  return countOf(scene, "   END_OBJECT\r\n");
}

// Starts glyphray in `directory` on `pty`.
pid_t startProgram(const Pty& pty, const std::string& directory, std::vector<std::string> args,
                   bool inputFromTerminal = true) {
  // Made before the fork: the child only changes folder and runs it.
  const posix_test::ArgumentVector argv(GLYPHRAY_BINARY, args);
  return spawnOn(pty, inputFromTerminal, [&] {
    if (::chdir(directory.c_str()) != 0) ::_exit(122);
    ::execv(argv.pointers[0], argv.pointers.data());
    ::_exit(123);
  });
}

// The scene file "ROMAN.dat" as a FIFO: a run stops at its opening (after
// the terminal mode is set, before the first key check) until the test
// starts reading it, so keys can be typed at a known point of the run.
class HeldScene {
 public:
  explicit HeldScene(const TempDir& dir) : path_(dir / "ROMAN.dat") {
    posix_test::check(::mkfifo(path_.c_str(), 0666) == 0, "mkfifo");
  }
  ~HeldScene() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldScene(const HeldScene&) = delete;
  HeldScene& operator=(const HeldScene&) = delete;

  // Lets the run go on.
  void release() {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    posix_test::check(fd_ >= 0, "open fifo");
  }
  // What the run wrote, once it has ended.
  std::string contents() const {
    std::string bytes;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

class ProgramOnTerminalTest : public ::testing::Test {
 protected:
  // Five characters, 8 by 2, every row lit at both ends.
  const std::string font_ = fontFile(5, 65, 8, 2, 2, std::string(10, '\x81'));

  pid_t start(std::vector<std::string> args, bool inputFromTerminal = true) {
    return startProgram(pty_, dir_.path(), std::move(args), inputFromTerminal);
  }

  TempDir dir_;
  Pty pty_;
};

TEST_F(ProgramOnTerminalTest, KeysTypedAheadAreTakenOneACharacterAndOnlyALoneEscStops) {
  struct Case {
    const char* what;
    std::string typed;
    std::size_t blocks;
  };
  const Case cases[] = {
      {"no key", "", 5},
      {"ESC", "\x1b", 0},
      {"a key, then ESC", "x\x1b", 1},
      {"an arrow", "\x1b[A", 5},
      {"an arrow, then ESC", "\x1b[A\x1b", 1},
      {"two extended keys, then ESC", "\x1bOP\x1b[15~\x1b", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Pty pty;
    writeFile(dir / "ROMAN.fnt", font_);
    pty.type(c.typed);  // before the program has started
    Session session(pty, startProgram(pty, dir.path(), {"ROMAN"}));
    const int status = session.waitExit();
    EXPECT_TRUE(exitedWith(status, 0)) << describe(status);
    const std::string scene = readFile(dir / "ROMAN.dat").value_or("");
    EXPECT_EQ(blocksIn(scene), c.blocks);
    EXPECT_TRUE(scene.ends_with(c.blocks == 0 ? " bytes/char }\r\n" : "   END_OBJECT\r\n"));
    const std::string preview = readFile(dir / "ROMAN.deb").value_or("");
    EXPECT_EQ(preview.size(),
              c.blocks * std::string("{A}\r\n#      #\r\n#      #\r\n--------\r\n").size());
    EXPECT_EQ(session.output().find("Hit any key"), std::string::npos);
    EXPECT_TRUE(pty.restored());
  }
}

TEST_F(ProgramOnTerminalTest, CtrlCDuringTheRunIsAnOrdinaryKey) {
  struct Case {
    const char* what;
    std::string typed;
    std::size_t blocks;
  };
  const Case cases[] = {
      {"Ctrl-C", "\x03", 5},
      {"Ctrl-C, then ESC", "\x03\x1b", 1},  // Ctrl-C took the first key check
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Pty pty;
    writeFile(dir / "ROMAN.fnt", font_);
    HeldScene scene(dir);
    Session session(pty, startProgram(pty, dir.path(), {"ROMAN"}));
    ASSERT_TRUE(session.waitUntil([&] { return pty.inRunMode(); }));
    pty.type(c.typed);
    ::usleep(100'000);
    scene.release();
    const int status = session.waitExit();
    EXPECT_TRUE(exitedWith(status, 0)) << describe(status);
    EXPECT_EQ(blocksIn(scene.contents()), c.blocks);
    EXPECT_TRUE(pty.restored());
  }
}

TEST_F(ProgramOnTerminalTest, CtrlCOnTheTerminalDoesNotStopARunWithRedirectedInput) {
  writeFile(dir_ / "ROMAN.fnt", font_);
  HeldScene scene(dir_);
  Session session(pty_, start({"ROMAN"}, false));
  ASSERT_TRUE(session.waitForOutput("Generating Spheres\r\n"));
  EXPECT_FALSE(pty_.inRunMode()) << "the terminal is not the keyboard here";
  pty_.type("\x03");  // the terminal turns it into SIGINT
  ::usleep(100'000);
  scene.release();
  const int status = session.waitExit();
  EXPECT_TRUE(exitedWith(status, 0)) << describe(status);
  EXPECT_EQ(blocksIn(scene.contents()), 5u);
  EXPECT_TRUE(pty_.restored());
}

TEST_F(ProgramOnTerminalTest, AFailurePromptsAndWaitsForOneKey) {
  writeFile(dir_ / "ROMAN.fnt", fontFile(1, 65, 8, 0, 8, ""));
  HeldScene scene(dir_);
  Session session(pty_, start({"ROMAN"}));
  ASSERT_TRUE(session.waitUntil([&] { return pty_.inRunMode(); }));
  pty_.type("abc");  // typed during the run, before the failure
  ::usleep(100'000);
  scene.release();
  ASSERT_TRUE(session.waitForOutput(kPrompt));
  EXPECT_TRUE(session.staysRunning(800)) << "the keys typed before the prompt ended the wait";
  const std::string expected =
      crlfLines({kTitle, "Generating Spheres",
                 "'ROMAN.fnt' is     7 bytes long,   1 characters, starting  @  65",
                 "                     X-size=  8 , Y-size=  0 ,   8 bytes/char", "",
                 "Division by zero in line No line number in module GLYPHRAY at address " +
                     locationText(location::kScale),
                 ""}) +
      std::string(kPrompt);
  EXPECT_EQ(session.output(), expected);

  // On a slow machine the key may still fall into the discarding: repeat it.
  int status = -1;
  for (int attempt = 0; attempt < 5 && status == -1; ++attempt) {
    pty_.type("\x1b[B");
    status = session.waitExit(1'000);
  }
  EXPECT_TRUE(exitedWith(status, 255)) << describe(status);
  EXPECT_EQ(session.output(), expected + "\r\n");
  EXPECT_TRUE(pty_.restored());
  EXPECT_EQ(pty_.waitingInput(), 0) << "the rest of the extended key was discarded";
}

TEST_F(ProgramOnTerminalTest, RedirectedInputShowsTheReportWithoutAPrompt) {
  writeFile(dir_ / "ROMAN.fnt", fontFile(1, 65, 8, 0, 8, ""));
  Session session(pty_, start({"ROMAN"}, false));
  const int status = session.waitExit();
  EXPECT_TRUE(exitedWith(status, 255)) << describe(status);
  EXPECT_TRUE(session.output().ends_with(
      "\r\n\r\nDivision by zero in line No line number in module GLYPHRAY at address " +
      locationText(location::kScale) + "\r\n"));
  EXPECT_EQ(session.output().find("Hit any key"), std::string::npos);
}

TEST_F(ProgramOnTerminalTest, SigtermEndsTheRunWithTheTerminalRestored) {
  struct Case {
    const char* when;
    bool atPrompt;
  };
  for (const Case& c :
       {Case{"while the run waits for the font", false}, Case{"at the failure prompt", true}}) {
    SCOPED_TRACE(c.when);
    TempDir dir;
    Pty pty;
    const std::string path = dir / "ROMAN.fnt";
    if (c.atPrompt) {
      writeFile(path, fontFile(1, 65, 8, 0, 8, ""));
    } else {
      ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    }
    Session session(pty, startProgram(pty, dir.path(), {"ROMAN"}));
    if (c.atPrompt) {
      ASSERT_TRUE(session.waitForOutput(kPrompt));
    } else {
      ASSERT_TRUE(session.waitForOutput("Generating Spheres\r\n"));
    }
    ASSERT_TRUE(pty.inRunMode());
    ::kill(session.pid(), SIGTERM);
    const int status = session.waitExit();
    EXPECT_TRUE(killedBy(status, SIGTERM)) << describe(status);
    EXPECT_TRUE(pty.restored());
  }
}

TEST_F(ProgramOnTerminalTest, AStopSignalDuringTheRunEndsItInOrderAtTheNextKeyCheck) {
  // On the terminal the keys send no signals, so any of the three is a
  // deliberate stop, SIGINT included.
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    Pty pty;
    writeFile(dir / "ROMAN.fnt", font_);
    HeldScene scene(dir);
    Session session(pty, startProgram(pty, dir.path(), {"ROMAN"}));
    ASSERT_TRUE(session.waitUntil([&] { return pty.inRunMode(); }));
    ::usleep(50'000);  // into the scene file's open
    ::kill(session.pid(), signal);
    ::usleep(50'000);
    scene.release();
    const int status = session.waitExit();
    EXPECT_TRUE(killedBy(status, signal)) << describe(status);
    const std::string written = scene.contents();
    EXPECT_EQ(blocksIn(written), 0u);
    EXPECT_TRUE(written.ends_with(" bytes/char }\r\n")) << "the header lines, written out";
    EXPECT_EQ(readFile(dir / "ROMAN.deb"), "");
    EXPECT_EQ(session.output().find("line No line number"), std::string::npos);
    EXPECT_TRUE(pty.restored());
  }
}

TEST_F(ProgramOnTerminalTest, ALongReportItemWrapsOnTheScreenButBreaksWhenRedirected) {
  // The font file does not exist: it is made empty and the run then fails
  // with a Y-size of 0, after the report.
  const std::string base(100, 'W');
  const std::string tail = " is     0 bytes long, 256 characters, starting  @   0";
  const std::string sizes = "                     X-size=  0 , Y-size=  0 ,   0 bytes/char";

  Session session(pty_, start({base}, false));
  const int status = session.waitExit();
  EXPECT_TRUE(exitedWith(status, 255)) << describe(status);
  // On the screen the name starts a new row, fills it and 20 columns of the
  // next; the extension still fits there.
  const std::string onScreen =
      crlfLines({kTitle, "Generating Spheres", "'", base + ".fnt'" + tail, sizes});
  EXPECT_TRUE(session.output().starts_with(onScreen)) << session.output();

  TempDir other;
  posix_test::RunOptions redirected;
  redirected.directory = other.path();
  redirected.args = {base};
  const posix_test::RunResult result = posix_test::runGlyphray(redirected);
  EXPECT_EQ(result.status, 255);
  const std::string inFile =
      crlfLines({kTitle, "Generating Spheres", "'", base, ".fnt'" + tail, sizes});
  EXPECT_TRUE(result.output.starts_with(inFile)) << result.output;
}

}  // namespace
}  // namespace glyphray
