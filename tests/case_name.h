#pragma once

#include <gtest/gtest.h>

#include <string>

// Names each case of a table test after its `name` field.
template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}
