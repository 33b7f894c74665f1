#pragma once
// Operation and agent types that topics of several subsystems test.

// Operation types.
inline constexpr int kSynthFullOpType = 14;
inline constexpr int kSnapOpType = 59;
inline constexpr int kMovedSnapOpType = 60;

// The virtual-server agent type.
inline constexpr int kVirtualServer = 106;
