// A small JSON reader for the tests that look inside the files we write
// (glTF's JSON chunk): objects, arrays, strings without escapes other than
// \" and \\, numbers, true, false and null.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace glyphray::json_test {

// One struct serves every kind: only the field that belongs to kind is filled, and the rest keep
// their defaults. Reading number from a string therefore gives 0.
struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  double number = 0;
  bool boolean = false;
  std::string text;
  std::vector<Value> items;
  std::map<std::string, Value> members;

  // Throws with the member's name when it is missing, so optional members are asked for through
  // has() first.
  const Value& operator[](const std::string& name) const {
    auto found = members.find(name);
    if (found == members.end()) throw std::runtime_error("no member " + name);
    return found->second;
  }
  const Value& operator[](std::size_t index) const { return items.at(index); }
  bool has(const std::string& name) const { return members.count(name) != 0; }
  // Strings, numbers, booleans and null have no members and so give 0.
  std::size_t size() const { return kind == Kind::kArray ? items.size() : members.size(); }
  std::size_t index() const { return static_cast<std::size_t>(number); }
};

// A recursive descent over the text. Every helper works on the shared position at_ and leaves it
// just after what it took. The text is only viewed, so it must outlive the Reader.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  Value read() {
    Value value = readValue();
    skipBlanks();
    // Blanks after the value are skipped first, so space padding at the end of a glTF JSON chunk
    // is accepted.
    if (at_ != text_.size()) fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("JSON at " + std::to_string(at_) + ": " + what);
  }
  void skipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  void expect(char c) {
    skipBlanks();
    if (at_ >= text_.size() || text_[at_] != c) fail(std::string("expected ") + c);
    ++at_;
  }
  // Moves on only when c is there, which suits optional commas and empty brackets; expect() throws
  // instead.
  bool next(char c) {
    skipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  std::string readString() {
    expect('"');
    std::string out;
    while (at_ < text_.size() && text_[at_] != '"') {
      // The backslash is dropped and the next character taken as it stands, so an escaped quote
      // does not end the string.
      if (text_[at_] == '\\') ++at_;
      if (at_ < text_.size()) out += text_[at_++];
    }
    expect('"');
    return out;
  }
  Value readValue() {
    skipBlanks();
    if (at_ >= text_.size()) fail("value expected");
    Value value;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      value.kind = Value::Kind::kObject;
      // The loop below reads a member before it looks for a comma, so an empty object has to be
      // caught here.
      if (next('}')) return value;
      do {
        skipBlanks();
        std::string name = readString();
        expect(':');
        value.members[name] = readValue();
      } while (next(','));
      expect('}');
    } else if (c == '[') {
      ++at_;
      value.kind = Value::Kind::kArray;
      if (next(']')) return value;
      do {
        value.items.push_back(readValue());
      } while (next(','));
      expect(']');
    } else if (c == '"') {
      value.kind = Value::Kind::kString;
      value.text = readString();
    } else if (text_.substr(at_, 4) == "true" || text_.substr(at_, 5) == "false") {
      value.kind = Value::Kind::kBool;
      value.boolean = c == 't';
      at_ += value.boolean ? 4 : 5;
    } else if (text_.substr(at_, 4) == "null") {
      at_ += 4;
    } else {
      // strtod needs terminated text, which a view does not promise, hence the copy. The distance
      // to end moves at_: "12," advances it by 2.
      const std::string rest(text_.substr(at_, 40));
      char* end = nullptr;
      value.kind = Value::Kind::kNumber;
      value.number = std::strtod(rest.c_str(), &end);
      if (end == rest.c_str()) fail("number expected");
      at_ += static_cast<std::size_t>(end - rest.c_str());
    }
    return value;
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

// The result owns copies of its strings, so a temporary may be passed as the text.
inline Value parse(std::string_view text) {
  return Reader(text).read();
}

}  // namespace glyphray::json_test
