// The console and keyboard fakes shared by the tests and the fuzz targets
// (an in-memory console, a keyboard that plays back a script of polls), and
// CR LF line helpers.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace glyphray {

// A console that keeps every byte written to it.
class FakeConsole : public ConsoleDevice {
 public:
  // `screen`: whether it acts as a terminal (rows wrap at 80) or as a
  // redirected standard output.
  explicit FakeConsole(bool screen = false) : screen_(screen) {}

  void write(std::string_view bytes) override {
    if (text_.empty() && beforeFirstByte_) beforeFirstByte_();
    text_ += bytes;
  }
  bool isScreen() const override { return screen_; }

  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

  // Runs `probe` before the first byte is kept, so that a test can see what
  // had happened by the time the output began.
  void beforeFirstByte(std::function<void()> probe) { beforeFirstByte_ = std::move(probe); }

 private:
  bool screen_;
  std::string text_;
  std::function<void()> beforeFirstByte_;
};

// A keyboard that answers the polls from a script, then `afterScript` for
// every further poll.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::vector<KeyPoll> script = {}, KeyPoll afterScript = KeyPoll::kNone,
                            bool interactive = false)
      : script_(std::move(script)), afterScript_(afterScript), interactive_(interactive) {}

  KeyPoll poll() override {
    ++polls_;
    return next_ < script_.size() ? script_[next_++] : afterScript_;
  }
  bool interactive() const override { return interactive_; }
  void waitForKey() override {
    ++waits_;
    if (onWait_) onWait_();
  }

  // Runs `probe` when the keyboard is waited on, so that a test can see the
  // state the wait found.
  void onWait(std::function<void()> probe) { onWait_ = std::move(probe); }

  int polls() const { return polls_; }
  int waits() const { return waits_; }

 private:
  std::vector<KeyPoll> script_;
  std::size_t next_ = 0;
  KeyPoll afterScript_;
  bool interactive_;
  int polls_ = 0;
  int waits_ = 0;
  std::function<void()> onWait_;
};

// The lines, each followed by CR LF.
std::string crlfLines(std::initializer_list<std::string_view> lines);
std::string crlfLines(const std::vector<std::string>& lines);

// `text` cut at every CR LF. A last piece without its line end is kept as
// the last element; text ending in CR LF gives no empty last element.
std::vector<std::string> splitCrlfLines(std::string_view text);

// Bytes from a list of byte values (font files in tests).
std::string bytesOf(std::initializer_list<int> values);

}  // namespace glyphray
