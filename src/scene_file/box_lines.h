// The quick way through box face lines.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "scene_file/line_template.h"
#include "scene_file/scene_reader.h"

namespace glyphray {

// Box face lines are nearly all of a box-mode file (a full 255 x 8 font
// gives 2.6 million of them), so they have a quicker way through than the
// templates. A triangle of a face has one shape, so its first corner and
// its template tell all six corner fields; each field is the one text a
// field may show for its value. So a line is checked by its length, its
// literal bytes in six masked chunks, and its six fields against the
// texts of the values that its first corner and its shape give. A line
// that fails any of these goes the general way, which accepts it or says
// what is wrong with it. The tables are made from the templates, the field
// reader and unitSquareShape themselves, so this way accepts only lines
// the general one accepts, and tells the same facts of them.
class BoxLines {
 public:
  static constexpr std::size_t kLength = 88;  // without the line end
  // The line's bytes are compared sixteen at a time, the last chunk
  // overlapping the one before; the compiler uses the machine's vector
  // instructions for them where it has any.
  using Chunk = std::uint64_t __attribute__((vector_size(16)));
  static constexpr std::array<std::size_t, 6> kChunkAt = {0, 16, 32, 48, 64, kLength - 16};
  static constexpr std::size_t kCorners = 6;  // x and y of three corners
  static constexpr std::size_t kFieldWidth = 5;

  struct Template {
    std::array<Chunk, kChunkAt.size()> bytes{};
    std::array<Chunk, kChunkAt.size()> mask{};
    BoxFace face = BoxFace::kNone;
    bool second = false;
    bool planar = false;  // first or second by order, not by its z values
    // Whether corners 2 and 3 lie one unit on from corner 1 (else level
    // with it) in x and y (dx2, dy2, dx3, dy3), for a first triangle and
    // for a second; unitSquareShape allows no other offsets.
    std::array<std::array<std::uint8_t, 4>, 2> step{};
    // What the line is, for a first triangle and for a second.
    std::array<BoxFaceShape, 2> facts{};
  };

  // The one text of a corner field for a value: the field's five bytes as
  // a word with zero bytes after them (all bits set, which no field
  // matches, for a value no field can show), and the number it reads as
  // (its text in textBytes_, kPrimitiveTextReadable bytes readable).
  struct Text {
    std::uint64_t field = 0;
    SceneNumber number;
  };

  static const BoxLines& get() {
    static const BoxLines lines;
    return lines;
  }

  bool usable() const { return usable_; }
  // The template a line with `tag` ({F} ...) and `split` at kSplitAt can
  // only be, or null.
  const Template* pick(char tag, char split) const {
    const int i =
        index_[std::size_t{static_cast<unsigned char>(tag)} * 2 + (split == splitSecond_)];
    return i < 0 ? nullptr : &templates_[static_cast<std::size_t>(i)];
  }
  // Where the corner fields are (the constructor checks that the
  // templates have them there; as constants they cost no loads).
  static constexpr std::array<std::size_t, kCorners> kCornerAt = {20, 26, 39, 45, 58, 64};
  // The byte that tells the two triangles of a side, upper or lower face
  // apart: the sign of the last z.
  static constexpr std::size_t kSplitAt = 70;

  // The value in halves that a field "###.5" holds if it is well written
  // (checked against text() afterwards); in the range text() takes.
  int halves(const char* field) const {
    const auto byte = [&](int i) { return static_cast<unsigned char>(field[i]); };
    const int size = hundreds_[byte(0)] + tens_[byte(1)] + ones_[byte(2)] + 1;
    return byte(0) == '-' || byte(1) == '-' ? -size : size;
  }
  // The text of a value in halves, from -kMost - 4 to kMost + 4.
  const Text& text(int halves) const {
    return texts_[static_cast<std::size_t>(halves + kMost + 4)];
  }

  static std::uint64_t load(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }

  // The field's five bytes of the word load() gives at its start.
  std::uint64_t fieldMask() const { return fieldMask_; }

  static Chunk loadChunk(const char* at) {
    Chunk chunk;
    std::memcpy(&chunk, at, sizeof chunk);
    return chunk;
  }

  static bool literalMatch(const char* line, const Template& t) {
    Chunk differ = {0, 0};
    for (std::size_t i = 0; i < kChunkAt.size(); ++i) {
      differ |= (loadChunk(line + kChunkAt[i]) ^ t.bytes[i]) & t.mask[i];
    }
    return (differ[0] | differ[1]) == 0;
  }

 private:
  static constexpr int kMost = 1999;        // halves of 999.5, the widest field
  static constexpr std::size_t kTagAt = 5;  // "    {F}": the face's letter

  BoxLines() {
    index_.fill(-1);
    bool split = false;
    const auto& general = boxTemplates();
    // The templates' shared layout: one length, corner fields at the same
    // places, and the byte that tells the two triangles of a side, upper
    // or lower face apart.
    for (std::size_t t = 0; t < general.size(); ++t) {
      const BoxTemplate& box = general[t];
      const std::string_view pattern = box.line.pattern();
      if (pattern.size() != kLength || box.line.fieldCount() != kCorners) return;
      std::string mask(kLength, '\xFF');
      for (std::size_t i = 0; i < kCorners; ++i) {
        const std::size_t at = box.line.fieldOffset(i);
        if (at != kCornerAt[i] || pattern.substr(at, kFieldWidth) != "###.#") return;
        mask.replace(at, kFieldWidth, kFieldWidth, '\0');
      }
      Template& fast = templates_[t];
      for (std::size_t i = 0; i < kChunkAt.size(); ++i) {
        fast.bytes[i] = loadChunk(pattern.data() + kChunkAt[i]);
        fast.mask[i] = loadChunk(mask.data() + kChunkAt[i]);
      }
      fast.face = box.face;
      fast.second = box.second;
      fast.planar = box.face == BoxFace::kFront || box.face == BoxFace::kBack;
      fast.facts[0] = {box.face, false, box.z};
      fast.facts[1] = {box.face, true, box.z};
      for (int second = 0; second < 2; ++second) {
        if (!stepsOf(box.face, second != 0, fast.step[static_cast<std::size_t>(second)])) return;
      }
      const std::size_t tag = static_cast<unsigned char>(pattern[kTagAt]);
      if (!box.second) {
        index_[tag * 2] = static_cast<int>(t);
        index_[tag * 2 + 1] = static_cast<int>(t);
        continue;
      }
      // A second triangle follows its first template and differs from it
      // in one byte.
      const std::string_view before = general[t - 1].line.pattern();
      std::size_t differ = kLength;
      for (std::size_t i = 0; i < kLength; ++i) {
        if (before[i] == pattern[i]) continue;
        if (differ != kLength || before[kTagAt] != pattern[kTagAt]) return;
        differ = i;
      }
      if (differ != kSplitAt || (split && splitSecond_ != pattern[differ])) return;
      split = true;
      splitSecond_ = pattern[differ];
      index_[tag * 2 + 1] = static_cast<int>(t);
    }
    if (!split) return;

    for (int c = '0'; c <= '9'; ++c) {
      hundreds_[static_cast<std::size_t>(c)] = (c - '0') * 200;
      tens_[static_cast<std::size_t>(c)] = (c - '0') * 20;
      ones_[static_cast<std::size_t>(c)] = (c - '0') * 2;
    }
    fieldMask_ = load("\xFF\xFF\xFF\xFF\xFF\0\0");
    // Each value's text, kept only where the field reader takes it back as
    // that value; a value without one keeps a text no field matches.
    for (int h = -kMost - 4; h <= kMost + 4; ++h) {
      Text& text = texts_[static_cast<std::size_t>(h + kMost + 4)];
      text.field = ~std::uint64_t{0};
      if ((h & 1) == 0 || h < -kMost || h > kMost) continue;
      const std::string number = (h < 0 ? "-" : "") + std::to_string((h < 0 ? -h : h) / 2) + ".5";
      if (number.size() > kFieldWidth) continue;
      const std::string written = std::string(kFieldWidth - number.size(), ' ') + number;
      SceneNumber read;
      if (!LineTemplate::parseField(written, 1, read) || read.value != h * 0.5 ||
          read.text != number) {
        continue;
      }
      char word[8] = {};
      std::memcpy(word, written.data(), kFieldWidth);
      text.field = load(word);
      char* const bytes = textBytes_[static_cast<std::size_t>(h + kMost + 4)].data();
      std::memcpy(bytes, number.data(), number.size());
      text.number = {std::string_view(bytes, number.size()), read.value};
    }
    usable_ = true;
  }

  // The one offset of corners 2 and 3 that unitSquareShape takes for the
  // triangle, as steps; false when there is not exactly one, or it is not
  // made of steps of a unit.
  static bool stepsOf(BoxFace face, bool second, std::array<std::uint8_t, 4>& steps) {
    int found = 0;
    for (int i = 0; i < 625; ++i) {
      const int h[6] = {0, 0, i % 5 - 2, i / 5 % 5 - 2, i / 25 % 5 - 2, i / 125 - 2};
      if (!unitSquareShape(face, second, h)) continue;
      for (std::size_t k = 0; k < 4; ++k) {
        if (h[k + 2] != 0 && h[k + 2] != 2) return false;
        steps[k] = h[k + 2] == 2;
      }
      ++found;
    }
    return found == 1;
  }

  std::array<Template, 8> templates_{};
  std::array<int, 512> index_{};
  char splitSecond_ = 0;
  std::array<int, 256> hundreds_{};  // a digit's share of a field's halves
  std::array<int, 256> tens_{};
  std::array<int, 256> ones_{};
  std::array<Text, 2 * kMost + 9> texts_{};
  std::array<std::array<char, kPrimitiveTextReadable>, 2 * kMost + 9> textBytes_{};
  std::uint64_t fieldMask_ = 0;
  bool usable_ = false;
};

}  // namespace glyphray
