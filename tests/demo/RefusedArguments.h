#pragma once

namespace demo_test {

// Arguments the demo cannot take, with what it says about them. scripts/demo.sh refuses the same
// ones in the same words before it sets up and builds; the demo refuses them when run by itself.
struct RefusedArguments {
  const char* arguments;
  const char* says;
};

inline constexpr RefusedArguments kRefusedArguments[] = {
    {"--pages 1", "--pages 1 is out of range: the camera session shows 2 to 8 pages"},
    {"--pages 9", "--pages 9 is out of range: the camera session shows 2 to 8 pages"},
    {"--pages 123456789012345678901234567890", "--pages 123456789012345678901234567890 is out of range"},
    {"--pages three", "--pages takes a number of pages, 2 to 8, not \"three\""},
    {"--pages -3", "--pages takes a number of pages, 2 to 8, not \"-3\""},
    {"--pages", "--pages needs a number of pages, 2 to 8"},
    {"--pages 2 --pages 3", "--pages is given twice (2, then 3)"},
    {"--pages 04 out --pages 5", "--pages is given twice (4, then 5)"},
    {"--page 3", "unknown option --page"},
    {"out photos more", "more than two folders"},
};

}  // namespace demo_test
