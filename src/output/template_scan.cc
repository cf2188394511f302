/*
 * Splits a template into literal text and fields, one field per call, with `pos` as the cursor the
 * caller carries from call to call. scanToField() appends characters to `literal` until a field
 * begins. It reads string fields itself and hands numeric ones to scanNumericField() once
 * numericFieldStartsAt() has confirmed the opening characters. A numeric field takes as much text
 * as it can, and its length is judged only at the end.
 */
#include "output/template_scan.h"

#include "output/line_room.h"

namespace glyphray {
namespace {

// Where the characters of a numeric field are going once its prefix is read.
enum class FieldState : std::uint8_t { kIntegerPart, kFractionPart, kSuffix };

// `i` may lie past the end, since the "+" case asks about the character after it. A lone ".", "$"
// or "*" starts nothing and stays literal.
bool numericFieldStartsAt(std::string_view t, std::size_t i) {
  if (i >= t.size()) return false;
  const bool hasNext = i + 1 < t.size();
  switch (t[i]) {
    case '#':
      return true;
    case '.':
      return hasNext && t[i + 1] == '#';
    case '$':
      return hasNext && t[i + 1] == '$';
    case '*':
      return hasNext && t[i + 1] == '*';
    default:
      return false;
  }
}

// Reads the numeric field that starts at `pos` (numericFieldStartsAt() is
// true there), leaving `pos` after it.
ScanResult scanNumericField(std::string_view t, std::size_t& pos, bool leadingPlus,
                            TemplateField& field) {
  field = TemplateField{};
  field.leadingPlus = leadingPlus;
  int positions = leadingPlus ? 1 : 0;
  int fraction = 0;
  FieldState state = FieldState::kIntegerPart;
  switch (t[pos]) {
    case '#':
      positions += 1;
      pos += 1;
      break;
    case '.':
      field.hasPoint = true;
      state = FieldState::kFractionPart;
      pos += 1;
      break;
    case '$':
      field.dollar = true;
      positions += 2;
      pos += 2;
      break;
    case '*':
      field.asteriskFill = true;
      positions += 2;
      pos += 2;
      if (pos < t.size() && t[pos] == '$') {
        field.dollar = true;
        positions += 1;
        pos += 1;
      }
      break;
    default:
      break;
  }
  // Leaving a part changes the state without consuming the character, so the suffix checks below
  // see it. A comma after the point ends the field: "#.#,#" stops before the comma.
  while (state != FieldState::kSuffix && pos < t.size()) {
    const char ch = t[pos];
    if (state == FieldState::kIntegerPart) {
      switch (ch) {
        case ',':
          field.thousands = true;
          [[fallthrough]];
        case '#':
          // A comma counts as a position too: "#,###" gives 5.
          ++positions;
          ++pos;
          continue;
        case '.':
          field.hasPoint = true;
          state = FieldState::kFractionPart;
          ++pos;
          continue;
        default:
          state = FieldState::kSuffix;
          continue;
      }
    }
    if (ch == '#') {
      ++fraction;
      ++pos;
    } else {
      state = FieldState::kSuffix;
    }
  }
  // Five carets must be tried first, or the four-caret test would match them and leave the fifth
  // as literal text.
  if (t.compare(pos, 5, "^^^^^") == 0) {
    field.exponentDigits = 3;
    pos += 5;
  } else if (t.compare(pos, 4, "^^^^") == 0) {
    field.exponentDigits = 2;
    pos += 4;
  }
  // After a leading plus, a sign here is left for the literal text: "+##-" is a field of 3
  // positions followed by "-".
  if (!leadingPlus && pos < t.size() && (t[pos] == '-' || t[pos] == '+')) {
    field.trailingSign =
        t[pos] == '-' ? TemplateField::TrailingSign::kMinus : TemplateField::TrailingSign::kPlus;
    ++pos;
  }
  // Checked while the counts are still ints: 260 "#" narrowed to eight bits would pass as 4.
  if (positions + (field.hasPoint ? 1 : 0) + fraction > static_cast<int>(kMaxNumericFieldLength)) {
    return ScanResult::kFieldTooLong;
  }
  field.positions = static_cast<std::uint8_t>(positions);
  field.fractionDigits = static_cast<std::uint8_t>(fraction);
  return ScanResult::kField;
}

}  // namespace

ScanResult scanToField(std::string_view t, std::size_t& pos, std::string& literal,
                       TemplateField& field) {
  while (pos < t.size()) {
    const char ch = t[pos];
    // The last character starts nothing but a one-character field.
    if (pos + 1 == t.size() && ch != '#' && ch != '!' && ch != '&') {
      // Handling the last character here lets the "_" case read t[pos + 1]; a final "_" is itself
      // literal.
      literal += ch;
      ++pos;
      break;
    }
    switch (ch) {
      case '#':
      case '.':
      case '$':
      case '*':
        if (numericFieldStartsAt(t, pos)) {
          const std::size_t start = pos;
          const ScanResult result = scanNumericField(t, pos, false, field);
          // Back in front of the field, so another call with this `pos` reports the same result
          // and adds no text.
          if (result == ScanResult::kFieldTooLong) pos = start;
          return result;
        }
        break;
      case '+':
        if (numericFieldStartsAt(t, pos + 1)) {
          const std::size_t start = pos;
          ++pos;
          const ScanResult result = scanNumericField(t, pos, true, field);
          if (result == ScanResult::kFieldTooLong) pos = start;
          return result;
        }
        break;
      case '!':
      case '&':
        field = TemplateField{};
        field.kind = TemplateField::Kind::kString;
        field.width = ch == '!' ? 1 : TemplateField::kWholeText;
        ++pos;
        return ScanResult::kField;
      case '\\': {
        std::size_t close = pos + 1;
        while (close < t.size() && t[close] == ' ') ++close;
        if (close < t.size() && t[close] == '\\') {
          field = TemplateField{};
          field.kind = TemplateField::Kind::kString;
          // Both backslashes count: with two blanks between them, close - pos is 3 and the width
          // 4.
          field.width = static_cast<int>(close - pos + 1);
          pos = close + 1;
          return ScanResult::kField;
        }
        // With no closing backslash `pos` has not moved, so the opening one becomes literal and
        // the blanks follow in later rounds.
        break;
      }
      case '_':
        // Never the last character here, so there is one to take.
        literal += t[pos + 1];
        pos += 2;
        continue;
      default:
        break;
    }
    literal += ch;
    ++pos;
  }
  return ScanResult::kEnd;
}

}  // namespace glyphray
