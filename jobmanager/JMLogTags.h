#pragma once
// The tag of the facades' database log lines, ten columns wide as the job
// manager's log readers expect.
inline constexpr const char kDbTag[] = "Database  ";
