#pragma once
// What a message holds, shared by its field accessors and its XML codec.
#include "platform/msg/WXMessageBase.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

// Alternatives in the order of WXFieldType, None left out.
using WXValue = std::variant<int, long long, unsigned long long, bool, double, std::string, WXMessageBase,
                             std::vector<WXMessageBase>, std::vector<long long>, std::vector<std::string>>;

struct WXMessageBase::Fields {
    std::map<int, WXValue> values;
};

inline WXFieldType typeOf(const WXValue& v) { return static_cast<WXFieldType>(v.index() + 1); }
