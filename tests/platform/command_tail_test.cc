#include "platform/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glyphray {
namespace {

TEST(CommandTailTest, JoinsTheArgumentsWithOneBlankEach) {
  struct Case {
    std::vector<std::string> args;  // after the program's name
    std::string tail;
  };
  const Case cases[] = {
      {{}, ""},
      {{"roman"}, "roman"},
      {{"-3", "ROMAN"}, "-3 ROMAN"},
      {{"-1", ""}, "-1 "},                               // an empty argument keeps its blank
      {{"a b", "c"}, "a b c"},                           // blanks inside an argument stay
      {{"", "", "x"}, "  x"},                            // leading blanks are the run's to skip
      {{std::string(200, 'N')}, std::string(200, 'N')},  // no cut at 126 characters
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"glyphray"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    EXPECT_EQ(commandTail(static_cast<int>(argv.size()), argv.data()), c.tail);
  }
}

}  // namespace
}  // namespace glyphray
