#include "font_import/freetype_reader.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

#include "base/tool_error.h"

namespace glyphray {
namespace {

// FreeType's own texts for its error codes (its error-string option is off
// in common builds), made from the list in its errors header.
struct FreetypeErrorText {
  int code;
  const char* text;
};
// clang-format off
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
constexpr FreetypeErrorText kFreetypeErrors[] =
#include FT_ERRORS_H

std::string freetypeError(FT_Error error) {
  for (const FreetypeErrorText& entry : kFreetypeErrors) {
    if (entry.text != nullptr && entry.code == error) return entry.text;
  }
  return "FreeType error " + std::to_string(error);
}
// clang-format on

class Library {
 public:
  Library() {
    if (FT_Init_FreeType(&library_) != 0) throw std::bad_alloc();
  }
  ~Library() { FT_Done_FreeType(library_); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  FT_Library get() const { return library_; }

 private:
  FT_Library library_ = nullptr;
};

class Face {
 public:
  // Opens face 0 of `bytes`, which must outlive the face; gives the
  // FreeType error in `error` (and no face) when it cannot.
  Face(const Library& library, std::string_view bytes, FT_Error& error) {
    error = FT_New_Memory_Face(library.get(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                               static_cast<FT_Long>(bytes.size()), 0, &face_);
    if (error != 0) face_ = nullptr;
  }
  ~Face() {
    if (face_ != nullptr) FT_Done_Face(face_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  FT_Face operator->() const { return face_; }
  FT_Face get() const { return face_; }

 private:
  FT_Face face_ = nullptr;
};

// Whole pixels of a 26.6 value: up for the ascender, down for the
// descender, so that the cell holds both.
long pixelsUp(FT_Pos value) {
  return static_cast<long>((value + 63) >> 6);
}
long pixelsDown(FT_Pos value) {
  return static_cast<long>(value >> 6);
}
long pixelsRounded(FT_Pos value) {
  return static_cast<long>((value + 32) >> 6);
}

constexpr FT_Int32 kMeasureFlags = FT_LOAD_TARGET_MONO;
constexpr FT_Int32 kRenderFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO;

// Sizes an outline font is tried at when looking for the largest that fits:
// past this no cell can (its height alone would pass the limit long before).
constexpr unsigned kLargestTriedSize = 1024;

class FreetypeImport {
 public:
  FreetypeImport(std::string_view bytes, const std::string& name, Charset charset,
                 std::optional<unsigned> size)
      : name_(name), charset_(charset), size_(size), face_(library_, bytes, openError_) {}

  ImportedFont run() {
    if (openError_ == FT_Err_Unknown_File_Format) fail("not a font (format not recognised)");
    // A driver that reads past the end of a file too short for its headers.
    if (openError_ == FT_Err_Invalid_Stream_Operation || openError_ == FT_Err_Invalid_Stream_Read ||
        openError_ == FT_Err_Invalid_Stream_Seek) {
      fail("not a font, or a truncated one (FreeType read past its end)");
    }
    if (openError_ != 0) fail("corrupt or unreadable font (" + freetypeError(openError_) + ")");
    chooseCharmap();
    chooseSize();
    mapCodes();
    const Cell cell = measure();
    if (const std::optional<std::string> problem = cellLimitProblem(cell.width, cell.height)) {
      refuseOverLimit(cell, *problem);
    }
    return render(cell);
  }

 private:
  struct Cell {
    unsigned long width = 0;
    unsigned long height = 0;
    long ascender = 0;
  };

  [[noreturn]] void fail(const std::string& cause) const { throw ToolError(name_ + ": " + cause); }

  std::string format() const {
    const char* format = FT_Get_Font_Format(face_.get());
    return format != nullptr ? format : "FreeType";
  }

  void chooseCharmap() {
    if (FT_Select_Charmap(face_.get(), FT_ENCODING_UNICODE) == 0) return;
    unicodeMapped_ = false;
    if (face_->num_charmaps > 0) FT_Set_Charmap(face_.get(), face_->charmaps[0]);
  }

  void chooseSize() {
    if (FT_IS_SCALABLE(face_.get())) {
      if (!size_) fail("an outline font (" + format() + "): give its pixel size with --size PX");
      const FT_Error error = FT_Set_Pixel_Sizes(face_.get(), 0, *size_);
      if (error != 0) {
        fail("cannot be set to " + std::to_string(*size_) + " px (" + freetypeError(error) + ")");
      }
      sizeText_ = std::to_string(*size_) + " px";
      return;
    }
    if (face_->num_fixed_sizes <= 0) fail("corrupt font (" + format() + " font with no size)");
    // A strike is named by its pixel height; its nominal pixel size (which
    // the font's name usually carries) is taken where no height matches.
    std::optional<int> strike;
    std::string sizes;
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < face_->num_fixed_sizes && !strike; ++i) {
        const FT_Bitmap_Size& available = face_->available_sizes[i];
        if (pass == 0) sizes += (i == 0 ? "" : ", ") + std::to_string(available.height);
        const long pixels = pass == 0 ? long{available.height} : pixelsRounded(available.y_ppem);
        if (!size_ || pixels == long{*size_}) strike = i;
      }
    }
    if (!strike)
      fail("no " + std::to_string(*size_) + " px strike (the font has " + sizes + " px)");
    const FT_Error error = FT_Select_Size(face_.get(), *strike);
    if (error != 0) {
      fail("corrupt font (strike " + std::to_string(*strike) + ": " + freetypeError(error) + ")");
    }
    sizeText_ = std::to_string(face_->available_sizes[*strike].height) + " px strike";
    if (face_->num_fixed_sizes > 1) sizeText_ += " of " + sizes;
  }

  void mapCodes() {
    for (unsigned code = 1; code < 256; ++code) {
      const auto byte = static_cast<std::uint8_t>(code);
      FT_UInt index = 0;
      if (unicodeMapped_) {
        index = FT_Get_Char_Index(face_.get(), unicodeOf(charset_, byte));
      } else if (face_->charmap != nullptr) {
        index = FT_Get_Char_Index(face_.get(), code);
        // Symbol fonts put their 256 codes at F000-F0FF.
        if (index == 0 && face_->charmap->encoding == FT_ENCODING_MS_SYMBOL) {
          index = FT_Get_Char_Index(face_.get(), 0xF000 + code);
        }
      } else if (code < static_cast<unsigned long>(face_->num_glyphs)) {
        index = code;
      }
      glyphIndex_[code] = index;
    }
  }

  void load(std::uint8_t code, FT_Int32 flags) {
    const FT_Error error = FT_Load_Glyph(face_.get(), glyphIndex_[code], flags);
    if (error != 0) {
      fail("the glyph for code " + std::to_string(code) + " cannot be " +
           ((flags & FT_LOAD_RENDER) != 0 ? "rendered" : "loaded") + " (" + freetypeError(error) +
           ")");
    }
  }

  Cell measure() {
    Cell cell;
    const FT_Size_Metrics& metrics = face_->size->metrics;
    cell.ascender = pixelsUp(metrics.ascender);
    const long height = cell.ascender - pixelsDown(metrics.descender);
    if (height <= 0) fail("corrupt font (ascender and descender give no height)");
    cell.height = static_cast<unsigned long>(height);
    bool anyGlyph = false;
    for (unsigned code = 1; code < 256; ++code) {
      if (glyphIndex_[code] == 0) continue;
      anyGlyph = true;
      load(static_cast<std::uint8_t>(code), kMeasureFlags);
      const long advance = pixelsRounded(face_->glyph->advance.x);
      if (advance > 0 && static_cast<unsigned long>(advance) > cell.width) {
        cell.width = static_cast<unsigned long>(advance);
      }
    }
    if (!anyGlyph) {
      fail(unicodeMapped_
               ? std::string("has no glyph for any character of ").append(charsetName(charset_))
               : "has no glyph for any code from 1 to 255");
    }
    if (cell.width == 0) fail("corrupt font (every glyph has an advance of 0)");
    return cell;
  }

  std::string cellText(const Cell& cell) const {
    return std::to_string(cell.width) + "x" + std::to_string(cell.height);
  }

  [[noreturn]] void refuseOverLimit(const Cell& cell, const std::string& problem) {
    std::string message = "at " + sizeText_ + " the cell is " + cellText(cell) + ": " + problem;
    if (FT_IS_SCALABLE(face_.get())) {
      const std::optional<unsigned> fits = largestFittingSize();
      message +=
          fits ? "; the largest --size that fits is " + std::to_string(*fits) : "; no --size fits";
    }
    fail(message);
  }

  bool fitsAt(unsigned size) {
    if (FT_Set_Pixel_Sizes(face_.get(), 0, size) != 0) return false;
    try {
      const Cell cell = measure();
      return !cellLimitProblem(cell.width, cell.height);
    } catch (const ToolError&) {
      return false;  // a size the font cannot be loaded at does not fit
    }
  }

  // Cells grow with the size, but hinting can make one size's cell a pixel
  // wider than the next one's: a binary search finds the boundary, and the
  // sizes just above it are tried as well.
  std::optional<unsigned> largestFittingSize() {
    unsigned low = 0;                                         // largest size known to fit (0: none)
    unsigned high = std::min(*size_, kLargestTriedSize + 1);  // a size known not to fit
    while (high - low > 1) {
      const unsigned middle = low + (high - low) / 2;
      (fitsAt(middle) ? low : high) = middle;
    }
    constexpr unsigned kBumpsTried = 4;
    for (unsigned above = high + kBumpsTried; above > low && above < *size_; --above) {
      if (above > high && fitsAt(above)) {
        low = above;
        break;
      }
    }
    if (low == 0) return std::nullopt;
    return low;
  }

  static bool pitchHoldsWidth(const FT_Bitmap& bitmap) {
    const unsigned long pitch =
        static_cast<unsigned long>(bitmap.pitch < 0 ? -long{bitmap.pitch} : long{bitmap.pitch});
    switch (bitmap.pixel_mode) {
      case FT_PIXEL_MODE_MONO:
        return pitch >= rowBytesFor(bitmap.width);
      case FT_PIXEL_MODE_GRAY:
        return pitch >= bitmap.width;
      case FT_PIXEL_MODE_BGRA:
        return pitch >= 4ul * bitmap.width;
      default:
        return true;  // read as no pixels
    }
  }

  // A pixel of the rendered glyph bitmap, top row 0.
  static bool bitmapPixel(const FT_Bitmap& bitmap, unsigned x, unsigned y) {
    const unsigned pitch = static_cast<unsigned>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    const unsigned row = bitmap.pitch < 0 ? bitmap.rows - 1 - y : y;
    const unsigned char* line = bitmap.buffer + std::size_t{row} * pitch;
    switch (bitmap.pixel_mode) {
      case FT_PIXEL_MODE_MONO:
        return (line[x / 8] & (0x80u >> (x % 8))) != 0;
      case FT_PIXEL_MODE_GRAY:
        return line[x] >= 128;
      case FT_PIXEL_MODE_BGRA:
        return line[std::size_t{x} * 4 + 3] >= 128;
      default:
        return false;
    }
  }

  ImportedFont render(const Cell& cell) {
    ImportedFont font;
    font.table = GlyphTable(static_cast<unsigned>(cell.width), static_cast<unsigned>(cell.height));
    font.unicodeMapped = unicodeMapped_;
    std::string family = face_->family_name != nullptr ? face_->family_name : "";
    if (face_->style_name != nullptr && std::string_view(face_->style_name) != "Regular") {
      family += std::string(family.empty() ? "" : " ") + face_->style_name;
    }
    // The name comes from the file: it must not break the summary's one
    // line or send control codes to the terminal.
    constexpr std::size_t kLongestName = 80;
    if (family.size() > kLongestName) family = family.substr(0, kLongestName) + "...";
    for (char& c : family) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    font.source = format() + " font" + (family.empty() ? "" : " \"" + family + "\"") + ", " +
                  sizeText_ + (unicodeMapped_ ? "" : ", no Unicode map");
    for (unsigned code = 1; code < 256; ++code) {
      const auto byte = static_cast<std::uint8_t>(code);
      if (glyphIndex_[code] == 0) {
        font.missingCodes.push_back(byte);
        continue;
      }
      load(byte, kRenderFlags);
      const FT_GlyphSlot slot = face_->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      // A damaged bitmap font can give a glyph its size but no rows.
      if (bitmap.buffer == nullptr || !pitchHoldsWidth(bitmap)) continue;
      for (unsigned y = 0; y < bitmap.rows; ++y) {
        for (unsigned x = 0; x < bitmap.width; ++x) {
          if (!bitmapPixel(bitmap, x, y)) continue;
          const long column = long{slot->bitmap_left} + x;
          const long row = cell.ascender - slot->bitmap_top + y;
          if (column < 0 || row < 0 || column >= static_cast<long>(cell.width) ||
              row >= static_cast<long>(cell.height)) {
            ++font.cutPixels;
            continue;
          }
          font.table.light(byte, static_cast<unsigned>(column), static_cast<unsigned>(row));
        }
      }
    }
    return font;
  }

  const std::string& name_;
  Charset charset_;
  std::optional<unsigned> size_;
  Library library_;
  FT_Error openError_ = 0;
  Face face_;
  bool unicodeMapped_ = true;
  std::string sizeText_;
  std::array<FT_UInt, 256> glyphIndex_{};
};

}  // namespace

ImportedFont readWithFreetype(std::string_view bytes, const std::string& name, Charset charset,
                              std::optional<unsigned> size) {
  return FreetypeImport(bytes, name, charset, size).run();
}

}  // namespace glyphray
