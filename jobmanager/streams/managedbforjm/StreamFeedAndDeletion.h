#pragma once
// Types of the stream-row operations.
enum KMJobType : int;  // 6 and 25 address a stream by both its sides
