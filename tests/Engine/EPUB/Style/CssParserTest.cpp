#include "Engine/EPUB/Style/CssParser.h"

#include <gtest/gtest.h>

#include <string>

#include "StyleFixture.h"

namespace {

using CssParser = StyleTest;

TEST_F(CssParser, Probe)
{
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook(), &status);
    ASSERT_EQ(status, 0);
    std::printf("%s", StyleText::DescribeStore(package->RuleStore(), true).c_str());
    std::printf("%s", ParseSheet(L"p{color:red}/*x*/ @media print { h1 {margin:1px} h2{margin:2px}} div{float:left}", true).c_str());
}

} // namespace
