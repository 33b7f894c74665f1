#pragma once
// Number fields of messages the host fills: a writer may set a number as a
// 32-bit, 64-bit or unsigned value, and the readers here take any of them.
#include "platform/msg/WXMessageBase.h"

// The field as a signed 64-bit value; defaultValue when it holds no number.
inline long long jmNumberField(const WXMessageBase& message, int id, long long defaultValue = 0)
{
    switch (message.fieldType(id)) {
    case WXFieldType::Int32:
        return message.getInt(id);
    case WXFieldType::Int64:
        return message.getInt64(id);
    case WXFieldType::UInt64:
        return static_cast<long long>(message.getUInt64(id));
    default:
        return defaultValue;
    }
}

inline bool jmHasNumberField(const WXMessageBase& message, int id)
{
    const WXFieldType type = message.fieldType(id);
    return type == WXFieldType::Int32 || type == WXFieldType::Int64 || type == WXFieldType::UInt64;
}

// Sets a number field keeping the type it holds (64-bit when it holds none).
inline void jmSetNumberField(WXMessageBase& message, int id, long long value)
{
    if (message.fieldType(id) == WXFieldType::Int32)
        message.setInt(id, static_cast<int>(value));
    else if (message.fieldType(id) == WXFieldType::UInt64)
        message.setUInt64(id, static_cast<unsigned long long>(value));
    else
        message.setInt64(id, value);
}
