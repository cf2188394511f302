// Small fakes and helpers shared by the unit tests: an in-memory console, a
// keyboard that plays back a script of polls, and CR LF line helpers.
#pragma once

#include <cstddef>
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

  void write(std::string_view bytes) override { text_ += bytes; }
  bool isScreen() const override { return screen_; }

  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  bool screen_;
  std::string text_;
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
  void waitForKey() override { ++waits_; }

  int polls() const { return polls_; }
  int waits() const { return waits_; }

 private:
  std::vector<KeyPoll> script_;
  std::size_t next_ = 0;
  KeyPoll afterScript_;
  bool interactive_;
  int polls_ = 0;
  int waits_ = 0;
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
