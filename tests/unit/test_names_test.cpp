// The names of the tests themselves: every parameterised case is named by a
// name generator (test_param_name in test_support.h, or a field of the case),
// so that a name says which case it is, stays the same from build to build,
// and `ctest -R` and the test history can follow it. GoogleTest itself
// refuses invalid and repeated names when the program starts.
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(TestNames, ParameterisedCasesAreNamed)
{
   const testing::UnitTest &all = *testing::UnitTest::GetInstance();
   int parameterised = 0;
   for (int s = 0; s < all.total_test_suite_count(); s++) {
      const testing::TestSuite &suite = *all.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count(); t++) {
         const testing::TestInfo &info = *suite.GetTestInfo(t);
         if (!info.value_param())
            continue;
         parameterised++;
         const std::string name = info.name();
         const std::string last = name.substr(name.rfind('/') + 1);
         EXPECT_FALSE(std::all_of(last.begin(), last.end(), [](char c) { return std::isdigit((unsigned char)c); }))
            << suite.name() << "." << name << " is named by its index: give its suite a name generator";
      }
   }
   EXPECT_GT(parameterised, 0);
}

} // namespace
