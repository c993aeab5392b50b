// Russian plural forms after a count.
#include "output/plural.h"

#include <gtest/gtest.h>

#include <string>

namespace zem {
namespace {

TEST(Plural, DivisionsAfterACount) {
    struct Row {
        long long count;
        const char* text;
    };
    // The last digit picks the form unless the last two digits are 11 to 14: 21 and 101 go with 1,
    // but 111 and 1011 go with 5. A negative count follows its magnitude.
    const Row rows[] = {
        {0, "0 делений"},      {1, "1 деление"},      {2, "2 деления"},     {4, "4 деления"},
        {5, "5 делений"},      {11, "11 делений"},    {12, "12 делений"},   {14, "14 делений"},
        {20, "20 делений"},    {21, "21 деление"},    {22, "22 деления"},   {24, "24 деления"},
        {84, "84 деления"},    {101, "101 деление"},  {111, "111 делений"}, {112, "112 делений"},
        {204, "204 деления"},  {1011, "1011 делений"}, {5760, "5760 делений"}, {-1, "-1 деление"},
    };
    for (const Row& r : rows) EXPECT_EQ(DivisionsText(r.count), r.text) << r.count;
}

TEST(Plural, SmallestCountDoesNotOverflow) {
    // Negating this minimum would overflow long long; its magnitude ends in 08, hence "many".
    EXPECT_STREQ(RussianPlural(-9223372036854775807LL - 1, "one", "few", "many"), "many");
}

}  // namespace
}  // namespace zem
